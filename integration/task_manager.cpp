#include "integration/completion_steps.h"
#include "platform/rtl.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"
#include "setup/state.h"

void ReplaceTaskManagerApplet() {
  const std::string systemTaskManager = JoinPath(WindowsDir, TaskManagerName);
  const std::string backup = JoinPath(WindowsDir, TaskManagerBackupName);
  if (!FileExists(backup)) CopyInPlace(systemTaskManager, backup);

  CopyInPlace(JoinPath(DestinationDir, TaskManagerName), systemTaskManager);

  // The registry script cannot be put into the Windows directory now; this
  // run's script waits for the next start of Windows. On the drive of the
  // Windows directory a copy at the destination is renamed there; from
  // another drive, where no rename reaches, the rename list copies it beside
  // its target itself, and a copy at the destination would serve nothing.
  const std::string script = JoinPath(DestinationDir, RegistryScriptName);
  const std::string target = JoinPath(WindowsDir, RegistryScriptName);
  const std::string destinationDrive = DriveOf(DestinationDir), windowsDrive = DriveOf(WindowsDir);
  if (!destinationDrive.empty() && !windowsDrive.empty() && destinationDrive != windowsDrive) {
    AddRename(target, ShortForm(script));
    return;
  }
  const std::string scriptCopy = JoinPath(DestinationDir, RegistryScriptCopyName);
  CopyInPlace(script, scriptCopy);
  AddRename(target, ShortPathOr(scriptCopy, script));
}
