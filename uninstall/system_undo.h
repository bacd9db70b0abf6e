// The system changes of an installation taken back, each only where it is
// still the product's: the Windows shell, the Task Manager (the NT family's
// Winlogon value, or the 95 family's file), the NT driver
// file and the registry script in the Windows folder. They compare with the
// product's files in DestinationDir, so they run before those are removed.
#pragma once

#include "uninstall/report.h"

// The system's shell entry back to the value the installation found before
// it (the record's PreviousShell), or to "Explorer.exe" without one, where
// it names the
// product's main executable as the installation wrote it (NtShellCommand or
// IniShellCommand, compared without regard to case or quotes), or names a
// Quelmr.Exe that is gone (another installation's folder deleted by hand):
// the Winlogon "Shell" value on the NT family, SYSTEM.INI's [boot] shell= on
// the 95 family (by OsVersion, which must be filled). Sets
// report.shellRestored.
void UndoShell(UninstallReport& report);

// When TaskMan.Exe in WindowsDir holds the bytes of the product's
// TaskMan.Exe in DestinationDir: the backup TaskMang.Exe takes its place by
// a rename (PlaceFile: at once, or, when TaskMan.Exe is in use, as a
// stand-in renamed onto it at the next start of Windows), or, without a
// backup (there was no Task Manager of that name to keep), it is removed.
// A backup without a TaskMan.Exe (a removal stopped halfway through the
// rename on the 95 family) takes the name the same way; a product's
// TaskMan.Exe that a pending rename replaces already is left to it. When it
// is not the product's: a backup with the same bytes is removed, any other
// stays with TaskMan.Exe (report.leftAlone).
void UndoTaskManager(UninstallReport& report);

// On the NT family, when the Winlogon value "Taskman" names the product's
// TaskMan.Exe in DestinationDir (NtTaskmanCommand, compared as UndoShell
// compares), or names a TaskMan.Exe that is gone: the value back to the one the installation found before it
// (the record's PreviousTaskman), or deleted without one. Nothing on the 95
// family, or when the value is another's.
void UndoNtTaskman(UninstallReport& report);

// CTRLQM.SYS in the system's driver folder and Quelmr.Reg in WindowsDir are
// removed when they hold the bytes of the product's files in DestinationDir
// (for Quelmr.Reg, of Quelmr.Reg or of its copy Quelmr1.Reg); otherwise
// they stay (report.leftAlone).
void UndoSystemFiles(UninstallReport& report);
