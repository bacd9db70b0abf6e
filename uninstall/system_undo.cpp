#include "uninstall/system_undo.h"

#include "integration/completion_steps.h"
#include "qm_product.h"
#include "integration/path_forms.h"
#include "package/file_check.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"
#include "setup/state.h"
#include "uninstall/file_removal.h"
#include "uninstall/product_layout.h"

namespace {

// The shell of the Windows desktop on both families, for an installation
// that recorded none.
const char WindowsShell[] = "Explorer.exe";
const char TaskmanValue[] = "Taskman";

// Quotes, outer blanks and case drop out, so a quoted "C:\Q\A.EXE" equals c:\q\a.exe. Short and
// long spellings of one path still differ here.
std::string Normalised(const std::string& command) { return UpperCase(CommandProgram(command)); }

bool SameCommand(const std::string& a, const std::string& b) { return Normalised(a) == Normalised(b); }

// True when `command` names the product's shell program (by its file name)
// in a folder where it is no more: an installation whose folder was deleted
// by hand, which would leave Windows without a desktop.
bool NamesAGoneShellProgram(const std::string& command) {
  return CommandNamesFileCalled(command, ShellProgramName) && !FileExists(CommandProgram(command));
}

// The shell the installation found, as its record keeps it, or else the
// Windows desktop's.
std::string ShellBefore() { return PreviousValue(DestinationDir, PreviousShell).value_or(WindowsShell); }

// True when a line of WININIT.INI replaces the file at `path` with another.
bool ReplacedAtTheRestart(const std::string& path) {
  for (const RenameLine& line : PendingRenameLines()) {
    if (UpperCase(line.target) != "NUL" && SamePlace(line.target, path)) return true;
  }
  return false;
}

}  // namespace

void UndoShell(UninstallReport& report) {
  if (IsNtFamily(OsVersion)) {
    const std::string shell = ReadNtShell();
    if (!SameCommand(shell, NtShellCommand()) && !NamesAGoneShellProgram(shell)) return;
    WriteNtShell(ShellBefore());
  } else {
    const std::string shell = ReadIniShell();
    const std::string exe = ShellProgramPath();
    if (!SameCommand(shell, IniShellCommand()) && !SameCommand(shell, exe) && !NamesAGoneShellProgram(shell)) return;
    if (!WriteIniShell(ShellBefore())) {
      report.failed.push_back(SystemIniPath());
      return;
    }
  }
  report.shellRestored = true;
  report.undone.push_back(QM_ProductName " as the Windows shell (the Windows desktop returns when Windows starts next)");
}

void UndoNtTaskman(UninstallReport& report) {
  if (!IsNtFamily(OsVersion)) return;
  const std::string taskman = ReadWinlogonValue(TaskmanValue);
  // Also a TaskMan.Exe that is gone (another installation's folder deleted
  // by hand): Windows would find no Task Manager.
  const bool goneProgram = CommandNamesFileCalled(taskman, TaskManagerName) && !FileExists(CommandProgram(taskman));
  if (!SameCommand(taskman, NtTaskmanCommand()) && !goneProgram) return;
  const std::optional<std::string> before = PreviousValue(DestinationDir, PreviousTaskman);
  if (before) {
    WriteWinlogonValue(TaskmanValue, *before);
  } else if (!DeleteWinlogonValue(TaskmanValue)) {
    report.failed.push_back("the Winlogon value Taskman (the " QM_ProductName " Task Manager)");
    return;
  }
  report.undone.push_back("the " QM_ProductName " Task Manager");
}

void UndoTaskManager(UninstallReport& report) {
  const std::string system = TaskManagerPath();
  const std::string backup = TaskManagerBackupPath();
  const std::string product = JoinPath(DestinationDir, TaskManagerName);
  const bool ours = SameContent(system, product);
  // A removal stopped while the backup took the place of the product's Task
  // Manager on the 95 family (which deletes the old file first) left the
  // backup without a Task Manager: the restore is finished below.
  const bool halfRestored = !FileExists(system) && FileExists(backup);
  if (!ours && !halfRestored) {
    if (!FileExists(backup)) return;
    if (SameContent(system, backup)) {
      RemoveFile(backup, report, false);  // the system's own copy, not a file of the product
      return;
    }
    report.leftAlone.push_back(system + " (not the " QM_ProductName " Task Manager; its backup " + backup + " stays too)");
    return;
  }
  if (ours && ReplacedAtTheRestart(system)) {
    // The backup waits, under a stand-in name, to take its place at the next
    // start of Windows (a removal stopped after it had scheduled that).
    report.atRestart.push_back(system);
    report.undone.push_back("the " QM_ProductName " Task Manager (the system's own is back)");
    return;
  }
  if (!FileExists(backup)) {
    RemoveFile(system, report);
    report.undone.push_back("the " QM_ProductName " Task Manager");
    return;
  }
  // The backup itself takes the system's name by a rename, so that the
  // system's Task Manager is at every moment whole: the product's or its own.
  UseRenameList();
  const Placed placed = PlaceFile(backup, system);
  if (placed.how == Placed::StandIn && placed.scheduled) {
    report.atRestart.push_back(system);
  } else if (placed.how != Placed::InPlace) {
    report.failed.push_back(system);
    return;
  }
  report.undone.push_back("the " QM_ProductName " Task Manager (the system's own is back)");
}

void UndoSystemFiles(UninstallReport& report) {
  const std::string driver = JoinPath(JoinPath(WindowsDir, DriverFolder), DriverName);
  if (SameContent(driver, JoinPath(DestinationDir, DriverName))) {
    RemoveFile(driver, report);
  } else if (FileExists(driver)) {
    report.leftAlone.push_back(driver);
  }
  const std::string script = JoinPath(WindowsDir, RegistryScriptName);
  if (SameContent(script, JoinPath(DestinationDir, RegistryScriptName)) ||
      SameContent(script, JoinPath(DestinationDir, RegistryScriptCopyName))) {
    RemoveFile(script, report);
  } else if (FileExists(script)) {
    report.leftAlone.push_back(script);
  }
}
