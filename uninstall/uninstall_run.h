// UnInstal.Exe's top level: the removal of the Quelmar! installation in the
// program's own folder.
#pragma once

// Runs one removal from start to end. First the DLL search is restricted to
// the system folder (RestrictDllSearch); then, while an installation or
// another removal runs (ClaimSingleRemoval), a box says so and nothing is
// changed. DestinationDir is the program's own folder, and the product's
// files are those of the catalogue carried at the end of the program's own
// file (ReadCatalog), placed by the installer's target rules. When that
// catalogue cannot be read, or Quelmar! is not installed in that folder
// (InstalledHere; also after a completed removal), a box says so and
// nothing is changed. Otherwise, after a Yes to the first question
// (ConfirmText): the record is marked (RecordRemovalBegun); the
// replacements that earlier installations left pending are withdrawn; the
// shell (to the value the record keeps), the Task Manager (on the NT family
// Winlogon's value), the remembered destination, the driver file and the
// registry script are taken back where they are still the product's; the
// program group; every
// catalogued file but the user's own (.LIB, .DTP) and the uninstaller, the
// main executable, Quelmr1.Reg, the archive and any stand-ins. When the
// uninstall entry names the uninstaller of another folder (a later
// installation), only this folder's files and pending replacements go, and
// the shell where it names this folder's program: the Task Manager, the
// driver, the registry script, the help files, the Windows folder's file and
// the group stay that installation's (report.sharedStayWith). Then the
// uninstall entry, the uninstaller itself, the record, and the destination
// with the folders the installation recorded, where empty. Files in use are
// removed (the Task Manager restored) at the next start of Windows through
// the rename list, and so are, on the NT family, the folders that hold
// nothing else. Every step leaves what it changes whole, and finds what an
// earlier run stopped halfway left, so that a run killed at any point is
// finished by the next one (started by the entry's command, or, once the
// entry is gone, from the folder). A final box (FinalText) tells what was
// done; when a restart is needed, Yes to the restart question restarts
// Windows (RebootSystem). The result is the process exit code
// (setup/exit_codes.h): UninstallCouldNotStart, UninstallNotInstalled or
// UninstallCancelled when nothing was changed; after the removal
// UninstallFilesLeft when the report names files that could not be removed
// or that changed since the installation (report.failed, report.leftAlone),
// else UninstallRemoved.
int UninstallRun();
