// The system changes that follow the REPLACE stage: the uninstall entry, the
// product's driver file on the NT family, and on request the replacement of
// the Task Manager and the product as the Windows shell. SetupRun calls them
// in that order; none stops the installation. Every file they write goes
// through a temporary name and a rename, as the extracted files do; what a
// step could not do is named in the final box.
//
// The files they name are fixed by the product description, not by
// MainExeName: UnInstal.Exe, DriverName, TaskManagerName,
// RegistryScriptName and ShellProgramName in DestinationDir (product_files.h),
// and the system's Task Manager SystemTaskManagerName in WindowsDir.
#pragma once

#include <string>
#include <vector>

#include "integration/product_files.h"
#include "platform/win.h"

// The fixed names the steps use besides the product's files (the
// uninstaller undoes them by the same).
constexpr const char* UninstallKey = "Software\\microsoft\\windows\\currentversion\\uninstall";
constexpr const char* DriverFolder = "System32\\Drivers";  // below WindowsDir
// The system's Task Manager, the file in WindowsDir that the 95 family
// starts: the Task Manager option puts the product's (TaskManagerName in the
// destination) in its place, whatever the product calls its own.
constexpr const char* SystemTaskManagerName = "TaskMan.Exe";
constexpr const char* TaskManagerBackupName = QM_TaskManagerBackupName;
constexpr const char* RegistryScriptCopyName = QM_RegistryScriptCopyName;

// The version record filled by QueryOsVersion; zero until then.
extern OSVERSIONINFOA OsVersion;

// Fills OsVersion (FillOsVersion). True on the NT family (IsNtFamily).
bool QueryOsVersion();

// The uninstall entry's values besides its two names, in the order
// RegisterUninstall writes them after "DisplayName" and "UnInstallString":
// the strings "DisplayIcon", "DisplayVersion", "Publisher" and
// "InstallLocation", then the numbers "EstimatedSize", "NoModify" and
// "NoRepair". The removal takes them back by the same names.
constexpr const char* UninstallEntryDetails[] = {"DisplayIcon",   "DisplayVersion", "Publisher", "InstallLocation",
                                                 "EstimatedSize", "NoModify",       "NoRepair"};

// JoinPath(DestinationDir, "UnInstal.Exe").
std::string UninstallerPath();

// The kilobytes the product's files take once installed: TotalUnpackedSize
// (the catalogue's whole length) divided by 1024, rounded up; 0 when unknown.
DWORD EstimatedSizeKb();

// Writes the uninstall entry, the subkey ProductName of the uninstall key
// under HKEY_LOCAL_MACHINE, in the program's own view (on 64-bit Windows,
// where a 32-bit program's entry belongs):
// - "DisplayName" = ProductName; "UnInstallString" = the command line naming
//   UninstallerPath() (quoted when it holds a blank);
// - "DisplayIcon" = UninstallerPath() (which carries the product's icon),
//   "DisplayVersion" = SetupConfig.Version, "Publisher" =
//   SetupConfig.Publisher, "InstallLocation" = DestinationDir (strings);
// - "EstimatedSize" = EstimatedSizeKb(), "NoModify" = 1 and "NoRepair" = 1
//   (REG_DWORD): the removal is the one action the entry offers.
// Registry errors are dropped: what the system refuses is simply missing.
void RegisterUninstall();

// What the steps below could not do, one line each, for the final box.
using StepFailures = std::vector<std::string>;

// Where the steps put their files: the driver JoinPath(JoinPath(WindowsDir,
// DriverFolder), DriverName), the system's Task Manager
// (SystemTaskManagerName) and its backup (TaskManagerBackupName) in
// WindowsDir, and the registry script's place in WindowsDir.
std::string DriverTargetPath();
std::string TaskManagerPath();
std::string TaskManagerBackupPath();
std::string RegistryScriptTarget();

// The product's newest copy of its file `name`: the stand-in that replaces
// JoinPath(DestinationDir, name) at the next start of Windows
// (PendingSourceFor), or else that path itself.
std::string ProductCopyPath(const std::string& name);

// Puts a copy of the product's file `source` at `target` (PlaceCopy):
// through a temporary beside it and a rename, replacing whatever is there,
// or, when `target` is in use, as a stand-in scheduled for the next start of
// Windows. A target that holds the bytes of `source` already (SameContent)
// is left as it is, and nothing that waits for the restart replaces or
// deletes it any more (WithdrawRenamesFor). True when `target` holds the
// bytes of `source` now or will at the next start; false, leaving `target`
// as it was, when the copy could not be made (a full disk).
bool PutProductCopy(const std::string& source, const std::string& target);

// A file the steps may write, for the free-space check, whatever the REPLACE
// stage will say: `target`, a copy of the product's file `entryName` (from
// the catalogue) or, when that is "", of the file at `source`; `replaces`:
// the file at `target` goes once the copy is whole (else it stays until the
// next start of Windows).
struct CompletionWrite {
  std::string target;
  std::string entryName;
  std::string source;
  bool replaces = true;
};
// In the order the steps write them: the driver (NT family only), on the 95
// family the Task Manager's backup (when none exists and the system has a
// Task Manager) and the Task Manager, and the registry script's copy (in DestinationDir, or
// beside its target on another drive).
std::vector<CompletionWrite> CompletionWrites();

// Puts the product's driver DriverName (ProductCopyPath) at
// DriverTargetPath() (PutProductCopy), making the driver folder, and any
// missing folder above it, when it is missing (a 64-bit system's
// SysWOW64\Drivers): each folder made counts as this run's
// (NoteFolderCreated) and is recorded in the installation's record
// (RecordCreatedFolder). A driver that holds the product's bytes already is
// left alone; any other one (an earlier version, a file cut short) is
// replaced. Nothing when the product has no driver. Called on the NT family
// only; a driver that cannot be put in place is named in `failed`.
void CopyNtDriver(StepFailures& failed);

// Makes the product's Task Manager (TaskManagerName in DestinationDir) the
// Task Manager and schedules this run's registry script RegistryScriptName
// to become RegistryScriptTarget() at the next start of Windows.
// On the NT family, which starts no Task Manager of the Windows folder, the
// Winlogon value "Taskman" (ReadWinlogonValue) becomes NtTaskmanCommand(),
// once the product's Task Manager is in the destination or waits for the
// next start there; a value found that names no file called TaskManagerName
// (the system's or the user's choice) is kept in the installation's record
// first (RecordPreviousValue, PreviousTaskman). Nothing is copied into the
// Windows folder.
// On the 95 family the system's Task Manager TaskManagerPath() is kept as
// TaskManagerBackupPath() and the product's put over it under the system's
// name, whatever the product calls its own:
// - the backup is made (PutProductCopy) only when none exists, the system
//   has a Task Manager, and that is not the product's (SameContent with the
//   product's copy): a backup is always of the system's own Task Manager,
//   and a second installation keeps the first one's;
// - the product's Task Manager replaces the system's (PutProductCopy; in
//   use: at the next start), but only once the backup is there: a backup
//   that cannot be made leaves the system's Task Manager as it is.
// On both, the script: on the Windows directory's drive through the copy
// RegistryScriptCopyName in DestinationDir (renewed on every run), from
// another drive through the copy that the rename list makes beside the
// target (no RegistryScriptCopyName then).
// Files the product lacks are skipped silently; each step that fails
// otherwise (a value the system refused) is named in `failed`.
void ReplaceTaskManagerApplet(StepFailures& failed);

// The "Taskman" value as ReplaceTaskManagerApplet writes it on the NT family:
// the command line naming JoinPath(DestinationDir, TaskManagerName) (long
// path, quoted when it holds a blank).
std::string NtTaskmanCommand();

// The program that the shell entries name, by the fixed names of the two
// entries: JoinPath(DestinationDir, ShellProgramName) (NT family) or the
// same name with its extension in capitals (95 family, by OsVersion).
std::string ShellProgramPath();

// Makes the product the Windows shell from the next start on. NT family: the
// Winlogon value "Shell" under HKEY_LOCAL_MACHINE, in the registry's native
// view (the one Windows reads, also for a 32-bit installer on 64-bit
// Windows) = the command line naming
// JoinPath(DestinationDir, ShellProgramName) (long path, quoted when it
// holds a blank). 95 family (by OsVersion): shell= in section [boot] of SYSTEM.INI in
// WindowsDir = the short path of ShellProgramPath(), or
// that long path when it has no short form. Registry and INI errors are
// dropped. Only when that program (ShellProgramPath) is in place or waits
// for the next start of Windows (PendingSourceFor): else the shell stays as
// it was, and the step is named in `failed`.
void InstallShell(StepFailures& failed);

// The Winlogon "Shell" value as InstallShell writes it on the NT family, and
// the [boot] shell= entry of SYSTEM.INI as it writes it on the 95 family
// (both for the current DestinationDir).
std::string NtShellCommand();
std::string IniShellCommand();

// The value `name` of the Winlogon key under HKEY_LOCAL_MACHINE
// (Software\microsoft\windows nt\currentversion\Winlogon), in the
// registry's native view, which Windows reads: its text ("" when missing or
// not a string); its replacement by `value` (errors dropped, the key made
// when missing); its deletion (no key is made; true when it is gone
// afterwards, also when it was never there).
std::string ReadWinlogonValue(const std::string& name);
void WriteWinlogonValue(const std::string& name, const std::string& value);
bool DeleteWinlogonValue(const std::string& name);

// The Winlogon "Shell" value ("" when missing), and its replacement by
// `value` (errors dropped).
std::string ReadNtShell();
void WriteNtShell(const std::string& value);
// shell= in section [boot] of SYSTEM.INI in WindowsDir ("" when missing), and
// its replacement by `value`, made on a temporary copy (ClaimTemporary) that
// then takes the file's place (ChangeIniWhole): false, with SYSTEM.INI as it
// was, when that cannot be done (a full Windows drive).
std::string ReadIniShell();
bool WriteIniShell(const std::string& value);
// JoinPath(WindowsDir, "SYSTEM.INI").
std::string SystemIniPath();
