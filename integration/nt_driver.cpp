#include <vector>

#include "integration/completion_steps.h"
#include "platform/rtl.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "ui/destination.h"

namespace {

// Makes the driver folder and the missing folders above it (MakeDirectories,
// which counts each as this run's) and records each one made in the
// installation's record, outermost first, so that the removal takes it away.
void MakeDriverFolder() {
  const std::string folder = JoinPath(WindowsDir, DriverFolder);
  std::vector<std::string> missing;  // innermost first
  for (std::string dir = WithoutTrailingBackslash(folder); dir.size() > 3 && !DirectoryExists(dir);) {
    missing.push_back(dir);
    const std::string parent = FolderOf(dir);
    if (parent.size() >= dir.size()) break;
    dir = parent;
  }
  if (missing.empty()) return;
  MakeDirectories(folder);
  for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir) {
    if (DirectoryExists(*dir)) RecordCreatedFolder(DestinationDir, *dir);
  }
}

}  // namespace

void CopyNtDriver(StepFailures& failed) {
  const std::string source = ProductCopyPath(DriverName);
  if (!FileExists(source)) return;
  MakeDriverFolder();
  const std::string target = DriverTargetPath();
  if (!PutProductCopy(source, target)) failed.push_back("The driver " + target + " could not be installed.");
}
