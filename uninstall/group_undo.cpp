#include "uninstall/group_undo.h"

#include "integration/completion_steps.h"
#include "integration/group.h"
#include "integration/uninstall_entry.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "ui/destination.h"
#include "uninstall/file_removal.h"
#include "uninstall/product_layout.h"
#include "uninstall/registry_values.h"

namespace {


// True when `inner` lies below `outer` (compared without regard to case).
bool Below(const std::string& inner, const std::string& outer) {
  std::string prefix = UpperCase(WithoutTrailingBackslash(outer));
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  return !outer.empty() && UpperCase(inner).rfind(prefix, 0) == 0;
}

}  // namespace

void UndoProgramGroup(UninstallReport& report) {
  const std::string groupKey = JoinPath(MakerRegistryKey, SetupConfig.ShortcutName);
  const std::string group = WithoutTrailingBackslash(ReadRegistryString(HKEY_CURRENT_USER, groupKey, GroupFolderValue)
                                                         .value_or(""));
  if (!group.empty()) {
    const std::string shortcut = JoinPath(group, SetupConfig.ShortcutName) + ".LNK";
    if (RemoveFile(shortcut, report, false)) report.undone.push_back("the shortcut");
    const auto programs =
        ReadRegistryString(HKEY_CURRENT_USER, JoinPath(ExplorerKey, ShellFoldersSection), ProgramsValue);
    // A folder already gone (a removal stopped after it) does not stop the
    // walk: its parents may still wait.
    bool removedFolder = false;
    for (std::string folder = group;;) {
      if (DirectoryExists(folder)) {
        if (!RemoveFolderIfEmpty(folder)) break;
        removedFolder = true;
      }
      const std::string parent = FolderOf(folder);
      if (parent.size() >= folder.size() || !programs || !Below(parent, *programs)) break;
      folder = parent;
    }
    if (removedFolder) report.undone.push_back("the program group");
  }
  DeleteRegistryValue(HKEY_CURRENT_USER, groupKey, GroupFolderValue);
  DeleteRegistryKeyIfEmpty(HKEY_CURRENT_USER, groupKey);
  DeleteRegistryKeyIfEmpty(HKEY_CURRENT_USER, JoinPath(MakerRegistryKey, DestinationSubkey));
  DeleteRegistryKeyIfEmpty(HKEY_CURRENT_USER, MakerRegistryKey);
}

void RemoveUninstallEntry(const std::string& ownPath, UninstallReport& report) {
  const std::string entryKey = UninstallEntryKey();
  const auto deleteDetails = [&entryKey] {
    bool gone = true;
    for (const char* name : UninstallEntryDetails) gone = DeleteRegistryValue(HKEY_LOCAL_MACHINE, entryKey, name) && gone;
    return gone;
  };
  const auto command = ReadRegistryString(HKEY_LOCAL_MACHINE, entryKey, "UnInstallString");
  if (command) {
    // Another installation's entry, unless the program it names is gone.
    if (!CommandNames(*command, ownPath) && FileExists(CommandProgram(*command))) return;
  } else if (!ReadRegistryString(HKEY_LOCAL_MACHINE, entryKey, "DisplayName")) {
    // What a stopped removal left of it.
    deleteDetails();
    DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, entryKey);
    return;
  }
  // The name first: an entry without it is no longer listed, while its
  // command still runs this uninstaller should the removal stop here; the
  // command last.
  const bool gone = DeleteRegistryValue(HKEY_LOCAL_MACHINE, entryKey, "DisplayName") && deleteDetails() &&
                    DeleteRegistryValue(HKEY_LOCAL_MACHINE, entryKey, "UnInstallString");
  DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, entryKey);
  if (gone) {
    report.undone.push_back("the uninstall entry");
  } else {
    report.failed.push_back("the uninstall entry (HKEY_LOCAL_MACHINE\\" + entryKey + ")");
  }
}

void UndoRememberedDestination() {
  const std::string key = JoinPath(MakerRegistryKey, DestinationSubkey);
  const auto remembered = ReadRegistryString(HKEY_CURRENT_USER, key, RememberedDestinationValue);
  if (!remembered) return;
  const std::string folder = WithoutTrailingBackslash(*remembered);
  if (SamePlace(folder, DestinationDir) || !DirectoryExists(folder)) {
    DeleteRegistryValue(HKEY_CURRENT_USER, key, RememberedDestinationValue);
  }
}
