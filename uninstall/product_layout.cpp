/*
 * Works out which paths belong to the product and whether an installation is present.
 * LayoutFromCatalog builds two lists: catalogued files, whose contents can be compared, and a
 * wider set of folder and name pairs, by which paths are recognised. IsProductPath and
 * FindLeftFiles search by the pairs, and the latter uses the catalogued entries to confirm
 * contents. DestinationDir must be set before a layout is built, as names are placed in it.
 */
#include "uninstall/product_layout.h"

#include <algorithm>
#include <set>

#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "integration/uninstall_entry.h"
#include "package/catalog.h"
#include "package/file_check.h"
#include "package/destination_paths.h"
#include "package/split_image.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/delayed_moves.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/pending_deletions.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/stand_ins.h"
#include "setup/state.h"
#include "uninstall/registry_values.h"

namespace {

}  // namespace

ProductLayout LayoutFromCatalog() {
  ProductLayout layout;
  const auto add = [&layout](const std::string& folder, const std::string& name) {
    layout.names.push_back({WithoutTrailingBackslash(folder), name});
  };
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    const std::string name = EntryName(*entry);
    const std::string path = EntryTargetPath(name);
    ProductFile file{name, path, *entry};
    // The copy must not keep a link into FileCatalog's list.
    file.entry.next = nullptr;
    layout.catalogued.push_back(file);
    add(ExtractFilePath(path), name);
    // A file that belongs in another folder is also looked for under DestinationDir. When both
    // paths are the same, one pair is enough.
    if (UpperCase(path) != UpperCase(JoinPath(DestinationDir, name))) add(DestinationDir, name);
  }
  for (const std::string& name : FixedDestinationNames()) add(DestinationDir, name);
  add(WindowsDir, RegistryScriptName);
  return layout;
}

// The pointer leads into layout.catalogued, so it holds only while that layout lives unchanged.
// The result is null for names outside the catalogue, such as those added from
// FixedDestinationNames alone.
const ProductFile* CataloguedFile(const ProductLayout& layout, const std::string& name) {
  for (const ProductFile& file : layout.catalogued) {
    if (UpperCase(file.name) == UpperCase(name)) return &file;
  }
  return nullptr;
}

ProductLayout InFolderOnly(const ProductLayout& layout, const std::string& folder) {
  ProductLayout own;
  for (const ProductFile& file : layout.catalogued) {
    if (SamePlace(FolderOf(file.path), folder)) own.catalogued.push_back(file);
  }
  for (const ProductName& name : layout.names) {
    if (SamePlace(name.folder, folder)) own.names.push_back(name);
  }
  return own;
}

bool IsProductPath(const ProductLayout& layout, const std::string& path) {
  const std::string folder = FolderOf(path);
  // ExtractFilePath keeps the final backslash, so its length is where the name starts: for
  // "C:\DIR\A.EXE" it is 7, leaving "A.EXE".
  const std::string fileName = path.substr(ExtractFilePath(path).size());
  for (const ProductName& known : layout.names) {
    if (!SamePlace(folder, known.folder)) continue;
    if (UpperCase(fileName) == UpperCase(known.name) || IsStandInNameFor(fileName, known.name)) return true;
    // Catches a file name spelt differently from the known one when SamePlace takes both paths for
    // the same file.
    if (SamePlace(path, JoinPath(known.folder, known.name))) return true;
  }
  return false;
}

std::vector<std::string> FindLeftFiles(const ProductLayout& layout, const std::vector<std::string>& pendingSources) {
  std::vector<std::string> found;
  std::set<std::string> seen;
  std::set<std::string> folders;
  const auto named = [&pendingSources](const std::string& path) {
    return std::any_of(pendingSources.begin(), pendingSources.end(),
                       [&](const std::string& source) { return SamePlace(source, path); });
  };
  for (const ProductName& known : layout.names) {
    // A stand-in holds the bytes of the file it stands in for; Quelmr1.Reg's
    // are Quelmr.Reg's.
    const bool isScriptCopy = UpperCase(known.name) == UpperCase(RegistryScriptCopyName);
    const ProductFile* file = CataloguedFile(layout, isScriptCopy ? std::string(RegistryScriptName) : known.name);
    WIN32_FIND_DATAA data{};
    const std::string pattern = JoinPath(known.folder, StandInSearchPattern(known.name));
    const ScopedFindHandle search(FindFirstFileA(pattern.c_str(), &data));
    if (search) {
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The search also matches short 8.3 names, so each hit's long name is checked again.
        if (!IsStandInNameFor(data.cFileName, known.name)) continue;
        const std::string path = JoinPath(known.folder, data.cFileName);
        // A matching name is not enough: the path must be among the pending sources or hold the
        // catalogued bytes. Without a catalogued file, only the pending sources can vouch for it.
        if (!named(path) && !(file && FileIsEntry(path, file->entry))) continue;  // a look-alike: not ours
        if (seen.insert(UpperCase(path)).second) found.push_back(path);
      } while (FindNextFileA(search.get(), &data));
    }
    // Upper case makes folders that differ only in case count once, so LeftTemporaries runs once
    // for each.
    folders.insert(UpperCase(known.folder));
  }
  for (const std::string& folder : folders) {
    for (const std::string& path : LeftTemporaries(folder)) {
      if (seen.insert(UpperCase(path)).second) found.push_back(path);
    }
  }
  return found;
}

std::optional<std::string> EntrysOtherInstallation(const std::string& ownPath) {
  const auto command = ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallEntryKey(), "UnInstallString");
  // No command, a command without a program, or one that names ownPath all mean that no other
  // installation holds the entry.
  if (!command || CommandProgram(*command).empty() || CommandNames(*command, ownPath)) return std::nullopt;
  if (!FileExists(CommandProgram(*command))) return std::nullopt;  // a stale entry: nobody's any more
  return FolderOf(CommandProgram(*command));
}

// Tries three signs in turn, and the first that holds is enough: the uninstall entry, the main
// program, then a removal already begun.
bool InstalledHere(const std::string& ownPath) {
  if (UninstallEntryNames(ownPath)) return true;
  const std::string mainExe = JoinPath(DestinationDir, SetupConfig.MainExeName);
  // A main program that only waits for its deletion does not count as installed.
  if (FileExists(mainExe) && !DeletionPending(mainExe)) return true;
  const std::string record = InstallRecordPath(DestinationDir);
  // A removal that was begun still counts as an installation, until its record is itself waiting
  // for deletion.
  return RemovalBegun(DestinationDir) && !DeletionPending(record);
}
