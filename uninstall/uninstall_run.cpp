#include "uninstall/uninstall_run.h"

#include <algorithm>

#include "integration/completion_steps.h"
#include "package/catalog.h"
#include "package/file_check.h"
#include "package/split_image.h"
#include "platform/dll_search.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/completion.h"
#include "setup/config.h"
#include "setup/exit_codes.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/single_run.h"
#include "setup/state.h"
#include "uninstall/file_removal.h"
#include "uninstall/folder_undo.h"
#include "uninstall/group_undo.h"
#include "uninstall/kept_undo.h"
#include "uninstall/pending_undo.h"
#include "uninstall/product_layout.h"
#include "uninstall/report.h"
#include "uninstall/system_undo.h"

namespace {

// WindowsDir is read through a buffer of this size: at most 255 characters.
constexpr UINT WindowsDirBufferSize = 256;

void Tell(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
}

bool Ask(const std::string& text) {
  return MessageBoxA(nullptr, text.c_str(), SetupConfig.ProductName.c_str(), MB_YESNO) == IDYES;
}

// Every file the installation put in place but the user's own; those are
// named in report.kept. A catalogued file, in the destination or outside it
// (the shared Windows and Help folders), goes only while it holds the
// installation's bytes (FileIsEntry), and so does Quelmr1.Reg, the copy of
// Quelmr.Reg; any other file under such a name stays and is named
// (report.leftAlone). The main executable goes while it holds bytes the
// installation's record states (FileIsRecordedMainExecutable), the archive
// by its name. Then what earlier runs left (FindLeftFiles
// with `pendingSources`). The other programs' files in `kept` whose copies
// are gone are back in their places and are not named. The uninstaller itself is not in `layout`
// (WithoutOwnFile): it goes last.
void RemoveProductFiles(const ProductLayout& layout, const std::vector<std::string>& pendingSources,
                        const std::vector<KeptFile>& kept, UninstallReport& report) {
  // Another program's file that a removal stopped before its end has put
  // back already (its copy is gone) is no change of the user's.
  const auto putBack = [&kept](const std::string& path) {
    return std::any_of(kept.begin(), kept.end(), [&](const KeptFile& file) {
      return SamePlace(file.target, path) && !FileExists(file.copy);
    });
  };
  const auto removeIfOurs = [&](const std::string& path, const CatalogEntry& entry) {
    if (!FileExists(path)) return;
    if (FileIsEntry(path, entry)) {
      RemoveFile(path, report);
    } else if (!putBack(path)) {
      report.leftAlone.push_back(path);
    }
  };
  for (const ProductFile& file : layout.catalogued) {
    if (IsUserDataName(file.name)) {
      if (FileExists(file.path)) report.kept.push_back(file.name);
      continue;
    }
    removeIfOurs(file.path, file.entry);
  }
  if (const ProductFile* script = CataloguedFile(layout, RegistryScriptName)) {
    removeIfOurs(JoinPath(DestinationDir, RegistryScriptCopyName), script->entry);
  }
  // The main executable, whose bytes no CRC of the catalogue states, goes
  // while it holds bytes the installation recorded; the archive, a name no
  // user picks that only a stopped run leaves, by its name.
  const std::string mainExe = JoinPath(DestinationDir, SetupConfig.MainExeName);
  if (FileIsRecordedMainExecutable(DestinationDir, mainExe)) {
    RemoveFile(mainExe, report);
  } else if (FileExists(mainExe) && !putBack(mainExe)) {
    report.leftAlone.push_back(mainExe);
  }
  RemoveFile(JoinPath(DestinationDir, SetupConfig.ArchiveName), report);
  for (const std::string& left : FindLeftFiles(layout, pendingSources)) RemoveFile(left, report);
}

// The layout without the uninstaller's own file, which goes last
// (RemoveUninstaller).
ProductLayout WithoutOwnFile(ProductLayout layout, const std::string& ownPath) {
  auto& files = layout.catalogued;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const ProductFile& file) { return SamePlace(file.path, ownPath); }),
              files.end());
  return layout;
}

// The end of a removal, in the order that lets a run stopped at any point
// be finished: the uninstall entry, while the uninstaller is still there to
// run; then the uninstaller itself (in use while it runs: deleted at the
// next start of Windows); then, on the NT family, the folders that hold
// nothing else any more, registered for deletion after their files; then
// the installation's record, whose mark (RecordRemovalBegun) lets the
// uninstaller finish the removal until here even without the entry; and
// last the folders that are empty now. `folders` are the destination and
// the folders the installation recorded. The other programs' files that
// the installation kept (`kept`) come back once the uninstaller is gone, and
// a record of another program that ours replaced once ours is.
void RemoveUninstaller(const std::string& ownPath, const std::vector<std::string>& folders,
                       const ProductLayout& layout, const std::vector<KeptFile>& kept, UninstallReport& report) {
  RemoveUninstallEntry(ownPath, report);
  RemoveFile(ownPath, report);
  const std::string record = InstallRecordPath(DestinationDir);
  std::vector<KeptFile> keptRecord, keptFiles;
  for (const KeptFile& file : kept) (SamePlace(file.target, record) ? keptRecord : keptFiles).push_back(file);
  RestoreKeptFiles(layout, keptFiles, report);
  ScheduleFolderDeletions(folders, {record}, report);
  // Told while the record is there: a copy cut short is known by its bytes.
  const std::string leftChange = LeftRecordChange(DestinationDir);
  RemoveFile(record, report, false);
  if (!leftChange.empty()) RemoveFile(leftChange, report, false);
  RestoreKeptFiles(layout, keptRecord, report);
  RemoveEmptyFolders(folders, report);
}

}  // namespace

int UninstallRun() {
  // First of all, before any window call can make the system load a
  // library: none may come from the folder the program was started from.
  RestrictDllSearch();
  // Then, before anything is read or written: no removal while an
  // installation, or another removal, runs.
  const SingleRun single = ClaimSingleRemoval();
  if (single.otherRunning) {
    Tell(single.refusal);
    return UninstallCouldNotStart;
  }
  Instance = GetModuleHandleA(nullptr);
  const std::string ownPath = ModuleFileName();
  DestinationDir = FolderOf(ownPath);
  char windowsDir[WindowsDirBufferSize] = {};
  if (!GetWindowsDirectoryA(windowsDir, WindowsDirBufferSize)) windowsDir[0] = 0;
  WindowsDir = windowsDir;
  QueryOsVersion();

  const CatalogStatus status = ReadCatalog();
  if (!status.Ok() || FileCatalog.head == nullptr) {
    Tell(DamagedListText(ownPath, status.Ok() ? "it names no file" : status.reason));
    ReleaseCatalog();
    return UninstallCouldNotStart;
  }
  const ProductLayout layout = LayoutFromCatalog();
  ReleaseCatalog();
  if (!InstalledHere(ownPath)) {
    Tell(NotInstalledText(DestinationDir));
    return UninstallNotInstalled;
  }
  if (!Ask(ConfirmText())) return UninstallCancelled;

  // From here on a run that is stopped can be finished by the next one.
  RecordRemovalBegun(DestinationDir);
  std::vector<std::string> folders = CreatedFolders(DestinationDir);
  folders.push_back(DestinationDir);
  std::vector<KeptFile> kept = KeptFiles(DestinationDir);

  UninstallReport report;
  // An older installation in another folder than the one the entry names
  // takes away only its own folder's part: what the two share outside it
  // is the newer one's now, and so are the other programs' files kept
  // there. Its shell entry and the NT family's Task Manager value, which
  // name its own programs, go all the same, and so does the remembered
  // destination where it names this folder.
  const std::optional<std::string> newer = EntrysOtherInstallation(ownPath);
  if (newer) kept = HandOverSharedKeptFiles(kept, DestinationDir, *newer);
  const ProductLayout removed = newer ? InFolderOnly(layout, DestinationDir) : layout;
  const std::vector<std::string> pendingSources = WithdrawEarlierReplacements(removed);
  UndoShell(report);
  UndoNtTaskman(report);
  UndoRememberedDestination();
  if (newer) {
    report.sharedStayWith = *newer;
  } else {
    UndoTaskManager(report);
    UndoSystemFiles(report);
    UndoProgramGroup(report);
  }
  RemoveProductFiles(WithoutOwnFile(removed, ownPath), pendingSources, kept, report);
  RemoveUninstaller(ownPath, folders, removed, kept, report);
  CloseRenameList();

  Tell(FinalText(report, DestinationDir));
  if (report.RestartNeeded() && Ask(RestartQuestionText())) RebootSystem();
  return report.failed.empty() && report.leftAlone.empty() ? UninstallRemoved : UninstallFilesLeft;
}
