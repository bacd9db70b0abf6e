#include <optional>

#include "integration/completion_steps.h"
#include "package/catalog.h"
#include "package/file_check.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"
#include "setup/state.h"

std::string DriverTargetPath() { return JoinPath(JoinPath(WindowsDir, DriverFolder), DriverName); }
std::string TaskManagerPath() { return JoinPath(WindowsDir, SystemTaskManagerName); }
std::string TaskManagerBackupPath() { return JoinPath(WindowsDir, TaskManagerBackupName); }
std::string RegistryScriptTarget() { return JoinPath(WindowsDir, RegistryScriptName); }

std::string ProductCopyPath(const std::string& name) {
  const std::string path = JoinPath(DestinationDir, name);
  const std::optional<std::string> pending = PendingSourceFor(path);
  return pending && FileExists(*pending) ? *pending : path;
}

bool PutProductCopy(const std::string& source, const std::string& target) {
  if (SameContent(target, source)) {
    // Whatever an earlier run left waiting for the restart would replace or
    // delete the right file.
    WithdrawRenamesFor(target);
    return true;
  }
  const Placed placed = PlaceCopy(source, target);
  return placed.how == Placed::InPlace || (placed.how == Placed::StandIn && placed.scheduled);
}

std::vector<CompletionWrite> CompletionWrites() {
  std::vector<CompletionWrite> writes;
  if (IsNtFamily()) {
    writes.push_back({DriverTargetPath(), DriverName, "", true});
  } else {
    const std::string systemTaskManager = TaskManagerPath();
    if (!FileExists(TaskManagerBackupPath()) && FileExists(systemTaskManager)) {
      writes.push_back({TaskManagerBackupPath(), "", systemTaskManager, true});
    }
    writes.push_back({systemTaskManager, TaskManagerName, "", true});
  }
  if (OnAnotherDrive(DestinationDir, WindowsDir)) {
    // The rename list copies the script beside its target, which stays
    // until the restart.
    writes.push_back({RegistryScriptTarget(), RegistryScriptName, "", false});
  } else {
    writes.push_back({JoinPath(DestinationDir, RegistryScriptCopyName), RegistryScriptName, "", true});
  }
  return writes;
}
