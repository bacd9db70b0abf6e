/*
 * Collects the names an installation uses from SetupConfig and the catalogue list, and measures
 * the paths they give under a destination.
 */
#include "package/destination_paths.h"

#include "integration/completion_steps.h"
#include "package/catalog.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/stand_ins.h"

namespace {

// On equal lengths the earlier path stays.
void KeepLonger(std::string& longest, const std::string& candidate) {
  if (candidate.size() > longest.size()) longest = candidate;
}

}  // namespace

std::string LongestPathUnder(const std::string& destination) {
  std::string longest;
  for (const std::string& name : {SetupConfig.ArchiveName, SetupConfig.MainExeName}) {
    KeepLonger(longest, JoinPath(destination, name));
    KeepLonger(longest, JoinPath(destination, StandInName(name)));
  }
  // An empty catalogue adds nothing, so the result then rests on the two configured names.
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    const std::string name = EntryName(*entry);
    KeepLonger(longest, JoinPath(destination, name));
    KeepLonger(longest, JoinPath(destination, StandInName(name)));
  }
  return longest;
}

std::vector<std::string> FixedDestinationNames() {
  return {SetupConfig.MainExeName, SetupConfig.ArchiveName, RegistryScriptCopyName, UninstallerName};
}
