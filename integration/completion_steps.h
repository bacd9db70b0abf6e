// The system changes that follow the REPLACE stage: the uninstall entry, the
// product's driver file on the NT family, and on request the replacement of
// the Task Manager and the product as the Windows shell. SetupRun calls them
// in that order; none reports a failure, none stops the installation.
//
// The files they name are fixed: UnInstal.Exe, CTRLQM.SYS, TaskMan.Exe,
// Quelmr.Reg and Quelmr.Exe in DestinationDir; they do not follow
// MainExeName.
#pragma once

#include <string>

#include "integration/product_files.h"
#include "platform/win.h"

// The fixed names the steps use besides the product's files (the
// uninstaller undoes them by the same).
constexpr const char* UninstallKey = "Software\\microsoft\\windows\\currentversion\\uninstall";
constexpr const char* DriverFolder = "System32\\Drivers";  // below WindowsDir
constexpr const char* TaskManagerBackupName = "TaskMang.Exe";
constexpr const char* RegistryScriptCopyName = "Quelmr1.Reg";

// The version record filled by QueryOsVersion; zero until then.
extern OSVERSIONINFOA OsVersion;

// Fills OsVersion (FillOsVersion). True on the NT family (IsNtFamily).
bool QueryOsVersion();

// Writes "DisplayName" = ProductName and "UnInstallString" = the command line
// naming JoinPath(DestinationDir, "UnInstal.Exe") (quoted when it holds a
// blank) in the subkey ProductName of the uninstall key under
// HKEY_LOCAL_MACHINE, in the program's own view (on 64-bit Windows, where a
// 32-bit program's entry belongs). Registry errors are dropped: what the
// system refuses is simply missing.
void RegisterUninstall();

// Copies CTRLQM.SYS from DestinationDir (named by its short path when it has
// one) to System32\Drivers below WindowsDir. An existing driver file is never
// overwritten. Called on the NT family only; the result is ignored.
void CopyNtDriver();

// Keeps the system's Task Manager as TaskMang.Exe in WindowsDir (only when no
// such backup exists yet, so a second installation keeps the first backup),
// copies the product's TaskMan.Exe over the system's, and schedules this
// run's Quelmr.Reg to become JoinPath(WindowsDir, "Quelmr.Reg") at the next
// start of Windows through the rename list: on the Windows directory's
// drive through the copy Quelmr1.Reg in DestinationDir (renewed on every
// run), from another drive through the copy that the rename list makes
// beside the target (no Quelmr1.Reg then). Every copy goes through a
// temporary (CopyInPlace), so a file is either as it was or whole; copy
// results are ignored.
void ReplaceTaskManagerApplet();

// Makes the product the Windows shell from the next start on. NT family: the
// Winlogon value "Shell" under HKEY_LOCAL_MACHINE, in the registry's native
// view (the one Windows reads, also for a 32-bit installer on 64-bit
// Windows) = the command line naming
// JoinPath(DestinationDir, "Quelmr.Exe") (long path, quoted when it holds a
// blank). 95 family (by OsVersion): shell= in section [boot] of SYSTEM.INI in
// WindowsDir = the short path of JoinPath(DestinationDir, "Quelmr.EXE"), or
// that long path when it has no short form. Errors are dropped.
void InstallShell();

// The Winlogon "Shell" value as InstallShell writes it on the NT family, and
// the [boot] shell= entry of SYSTEM.INI as it writes it on the 95 family
// (both for the current DestinationDir).
std::string NtShellCommand();
std::string IniShellCommand();

// The Winlogon "Shell" value under HKEY_LOCAL_MACHINE ("" when missing), and
// its replacement by `value` (errors dropped).
std::string ReadNtShell();
void WriteNtShell(const std::string& value);
// shell= in section [boot] of SYSTEM.INI in WindowsDir ("" when missing), and
// its replacement by `value`.
std::string ReadIniShell();
void WriteIniShell(const std::string& value);
