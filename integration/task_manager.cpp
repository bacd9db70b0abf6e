#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "package/file_check.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/state.h"

namespace {

const char TaskmanValue[] = "Taskman";

// The system's own Task Manager kept as the backup, unless it is kept
// already, there is none, or the file there is the product's: true when the
// system's Task Manager may be replaced now.
bool KeepSystemTaskManager(const std::string& productCopy, StepFailures& failed) {
  const std::string systemTaskManager = TaskManagerPath(), backup = TaskManagerBackupPath();
  if (FileExists(backup) || !FileExists(systemTaskManager) || SameContent(systemTaskManager, productCopy)) {
    return true;
  }
  if (PutProductCopy(systemTaskManager, backup)) return true;
  failed.push_back("The backup " + backup + " of the Task Manager could not be made, so the Task Manager " +
                   systemTaskManager + " was not replaced.");
  return false;
}

// The NT family starts the Task Manager that Winlogon's "Taskman" names.
void RegisterNtTaskman(StepFailures& failed) {
  const std::string command = NtTaskmanCommand();
  const std::string found = ReadWinlogonValue(TaskmanValue);
  if (!found.empty() && !CommandNamesFileCalled(found, TaskManagerName)) {
    RecordPreviousValue(DestinationDir, PreviousTaskman, found);
  }
  WriteWinlogonValue(TaskmanValue, command);
  // Without the rights to write there, the Task Manager stays the system's.
  if (ReadWinlogonValue(TaskmanValue) != command) {
    failed.push_back("The Task Manager was not replaced, because the system refused the change.");
  }
}

// The registry script cannot be put into the Windows directory now; this
// run's script waits for the next start of Windows. On the drive of the
// Windows directory a copy at the destination is renamed there; from
// another drive, where no rename reaches, the rename list copies it beside
// its target itself, and a copy at the destination would serve nothing.
void ScheduleRegistryScript(StepFailures& failed) {
  const std::string script = ProductCopyPath(RegistryScriptName);
  if (!FileExists(script)) return;  // no line names a missing file
  const std::string target = RegistryScriptTarget();
  bool scheduled = false;
  if (OnAnotherDrive(DestinationDir, WindowsDir)) {
    scheduled = AddRename(target, ShortForm(script));
  } else {
    const std::string scriptCopy = JoinPath(DestinationDir, RegistryScriptCopyName);
    scheduled = PutProductCopy(script, scriptCopy) && AddRename(target, ShortPathOr(scriptCopy, script));
  }
  if (!scheduled) failed.push_back("The registry script " + target + " could not be scheduled.");
}

}  // namespace

std::string NtTaskmanCommand() { return CommandLineNaming(JoinPath(DestinationDir, TaskManagerName)); }

void ReplaceTaskManagerApplet(StepFailures& failed) {
  const std::string productCopy = ProductCopyPath(TaskManagerName);
  if (FileExists(productCopy) && IsNtFamily(OsVersion)) {
    RegisterNtTaskman(failed);
  } else if (FileExists(productCopy)) {
    const std::string systemTaskManager = TaskManagerPath();
    if (KeepSystemTaskManager(productCopy, failed) && !PutProductCopy(productCopy, systemTaskManager)) {
      failed.push_back("The Task Manager " + systemTaskManager + " could not be replaced.");
    }
  }
  ScheduleRegistryScript(failed);
}
