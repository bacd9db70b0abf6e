#include "integration/completion_steps.h"
#include "platform/rtl.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/state.h"

namespace {

void Copy(const std::string& source, const std::string& target, bool failIfExists) {
  CopyFileA(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE);
}

}  // namespace

void ReplaceTaskManagerApplet() {
  const std::string systemTaskManager = JoinPath(WindowsDir, TaskManagerName);
  const std::string backup = JoinPath(WindowsDir, TaskManagerBackupName);
  if (!FileExists(backup)) Copy(systemTaskManager, backup, false);

  Copy(JoinPath(DestinationDir, TaskManagerName), systemTaskManager, false);

  // The registry script cannot be put into the Windows directory now; a copy
  // waits at the destination and the rename list moves it there at the next
  // start of Windows.
  const std::string script = JoinPath(DestinationDir, RegistryScriptName);
  const std::string scriptCopy = JoinPath(DestinationDir, RegistryScriptCopyName);
  Copy(script, scriptCopy, true);
  AddRename(JoinPath(WindowsDir, RegistryScriptName), ShortPathOr(scriptCopy, script));
}
