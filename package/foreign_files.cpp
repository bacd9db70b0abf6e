#include "package/foreign_files.h"

#include <algorithm>
#include <optional>

#include "integration/completion_steps.h"
#include "integration/uninstall_entry.h"
#include "package/catalog.h"
#include "package/destination_paths.h"
#include "package/file_check.h"
#include "package/split_image.h"
#include "platform/regini.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/install_record.h"
#include "setup/pending_deletions.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

bool Holds(const std::vector<std::string>& paths, const std::string& path) {
  const std::string key = UpperCase(path);
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return UpperCase(p) == key; });
}

// The catalogued files, each target once: added to `judged`, and to
// `foreign` when one is there that is not the catalogued file. Those in
// DestinationDir always; those in the folders that every installation
// shares (the Help folder, the Windows folder) only when `sharedToo`.
void JudgeCatalogued(bool sharedToo, std::vector<std::string>& judged, std::vector<std::string>& foreign) {
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    const std::string name = EntryName(*entry);
    if (IsUserDataName(name)) continue;
    const std::string target = EntryTargetPath(name);
    const bool inDestination = UpperCase(target) == UpperCase(JoinPath(DestinationDir, name));
    if ((!inDestination && !sharedToo) || Holds(judged, target)) continue;
    judged.push_back(target);
    if (FileExists(target) && !FileIsEntry(target, *entry) && !DeletionPending(target)) foreign.push_back(target);
  }
}

// True when an uninstall entry of the product exists, whichever folder it
// names: the files in the shared folders may be an earlier installation's.
bool AnyInstallation() {
  const std::optional<std::string> command =
      ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallEntryKey(), "UnInstallString");
  return command && !command->empty();
}

}  // namespace

std::vector<std::string> ForeignFilesInDestination() {
  std::vector<std::string> foreign;
  if (UninstallEntryNames(JoinPath(DestinationDir, UninstallerName))) return foreign;
  std::vector<std::string> judged;
  JudgeCatalogued(!AnyInstallation(), judged, foreign);
  // A fixed name that is also catalogued was judged by its bytes above. The
  // archive beside a record of this installer is what a run that was
  // stopped while it joined the volumes left; the volume stage empties it.
  const bool recordHere = IsInstallRecord(DestinationDir);
  for (const std::string& name : FixedDestinationNames()) {
    const std::string path = JoinPath(DestinationDir, name);
    const bool stoppedRunsArchive = recordHere && UpperCase(name) == UpperCase(SetupConfig.ArchiveName);
    if (!Holds(judged, path) && FileExists(path) && !DeletionPending(path) && !stoppedRunsArchive &&
        !FileIsRecordedMainExecutable(DestinationDir, path)) {
      judged.push_back(path);
      foreign.push_back(path);
    }
  }
  const std::string record = InstallRecordPath(DestinationDir);
  if (!Holds(judged, record) && FileExists(record) && !IsInstallRecord(DestinationDir)) foreign.push_back(record);
  return foreign;
}
