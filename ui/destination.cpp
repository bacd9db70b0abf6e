#include "ui/destination.h"

#include <algorithm>
#include <optional>

#include "package/destination_paths.h"
#include "package/foreign_files.h"
#include "platform/regini.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/install_record.h"
#include "setup/kept_files.h"
#include "setup/paths.h"
#include "setup/run_files.h"
#include "setup/state.h"
#include "setup/system_folders.h"
#include "ui/centre.h"
#include "ui/entry_text.h"
#include "ui/stage_buttons.h"
#include "ui/unit1.h"
#include "qm_product.h"

namespace {

void Initialise(HWND dialog) {
  DestinationDir = ExtractFilePath(ModuleFileName());
  SetWindowTextA(dialog, "Destination Directory");
  SetupConfig.DefaultDestination = ReadDefaultDestination();
  SetEntryText(dialog, IdDestinationEntry, SetupConfig.DefaultDestination);
  CentreOnScreen(dialog);
  SetFocus(GetDlgItem(dialog, IdDestinationEntry));
}

void Refuse(HWND dialog, const std::string& text) {
  MessageBoxA(dialog, text.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
}

void Accept(HWND dialog) {
  DestinationDir = ReadEntryText(dialog, IdDestinationEntry);
  if (!IsWellFormedDestination(DestinationDir)) return;
  // "C:ABC", "C:" and entries with "." or ".." stand for a full path: every
  // later stage, and what the installation records, is given that.
  DestinationDir = FullPathName(DestinationDir);
  const std::string systemFolder = SystemFolderHolding(DestinationDir);
  if (!systemFolder.empty()) return Refuse(dialog, SystemFolderText(systemFolder));
  const std::string longest = LongestPathUnder(DestinationDir);
  if (longest.size() > MaxSystemPathChars) return Refuse(dialog, DestinationTooLongText(longest));
  const std::string unreachable = UnreachableDestinationText(DestinationDir);
  if (!unreachable.empty()) return Refuse(dialog, unreachable);
  const std::vector<std::string> foreign = ForeignFilesInDestination();
  if (!foreign.empty()) {
    const std::string question = ForeignFilesText(DestinationDir, foreign);
    if (MessageBoxA(nullptr, question.c_str(), SetupConfig.ProductName.c_str(), MB_YESNO) != IDYES) return;
    const std::string notKept = FileThatCannotBeKept(foreign);
    if (!notKept.empty()) return Refuse(dialog, CannotKeepText(notKept));
  }
  // The folders, the record and the copies wait for the copying stage
  // (PrepareDestination): a run that ends before it leaves nothing.
  PlanKeptFiles(foreign);
  EndDialog(dialog, 1);
}

void Browse(HWND dialog) {
  const std::optional<std::string> chosen = BrowseDirectory(ReadEntryText(dialog, IdDestinationEntry));
  // Joined with the proposed default, not with the entry's present text, so browsing repeatedly
  // does not pile up components.
  if (chosen) SetEntryText(dialog, IdDestinationEntry, BrowseJoin(*chosen, SetupConfig.DefaultDestination));
}

}  // namespace

std::string DestinationTooLongText(const std::string& longest) {
  return "The destination directory is too long.\r\n\r\nThe path " + longest + " would have " +
         std::to_string(longest.size()) + " characters; at most " + std::to_string(MaxSystemPathChars) +
         " can be used. Please choose a shorter directory.";
}

std::string UnreachableDestinationText(const std::string& dir) {
  const std::string choose = " Please choose another directory.";
  for (std::string path = WithoutTrailingBackslash(dir);;) {
    if (DirectoryExists(path)) return "";
    const std::string folder = FolderOf(path);
    if (folder.size() >= path.size()) {
      // Only the drive is left, and it cannot be read.
      return "The destination directory " + dir + " cannot be created: the drive " + DriveOf(path) +
             " is not there or holds no disk." + choose;
    }
    if (FileExists(path)) {
      return "The destination directory " + dir + " cannot be created: " + path + " is a file, not a folder." +
             choose;
    }
    path = folder;
  }
}

std::string UncreatedDestinationText(const std::string& dir) {
  return "The destination directory " + dir +
         " cannot be created. The installation stops here; nothing has been written there.";
}

std::string SystemFolderText(const std::string& folder) {
  return "The destination directory is a folder of Windows.\r\n\r\n" + SetupConfig.ProductName +
         " cannot be installed in " + folder +
         " or in any folder inside it, where its files would replace those of Windows. Please choose another "
         "directory.";
}

std::string ForeignFilesText(const std::string& dir, const std::vector<std::string>& files) {
  std::string names;
  bool allInDir = true;
  for (size_t k = 0; k < files.size() && k < MaxFilesNamed; ++k) {
    const std::string folder = ExtractFilePath(files[k]);
    const bool inDir = UpperCase(folder) == UpperCase(JoinPath(dir, ""));
    allInDir = allInDir && inDir;
    names += (inDir ? files[k].substr(folder.size()) : files[k]) + "\r\n";
  }
  if (files.size() > MaxFilesNamed) names += "and " + std::to_string(files.size() - MaxFilesNamed) + " more\r\n";
  const std::string& product = SetupConfig.ProductName;
  const std::string opening =
      allInDir ? "The directory " + dir + " holds files of another program, which the installation would replace:"
               : "The installation into " + dir + " would replace files of another program:";
  return opening + "\r\n\r\n" + names + "\r\nEach of them will be kept as a copy beside it and put back when " + product +
         " is removed.\r\n\r\nDo you want to install " + product + " into this directory anyway?";
}

namespace {

std::string CannotBeKept(const std::string& path) {
  return "The file " + path + " cannot be kept.\r\n\r\nNo copy of it can be made beside it, so the installation " +
         "would replace it for good.";
}

}  // namespace

std::string CannotKeepText(const std::string& path) {
  return CannotBeKept(path) + " Please choose another directory.";
}

std::string KeptFailedText(const std::string& path) {
  return CannotBeKept(path) + " The installation stops here; nothing has been replaced.";
}

std::string PrepareDestination() {
  const size_t foldersBefore = RunCreatedFolders().size();
  // The record of the kept files lies in the destination, which a file of
  // the shared folders does not make. Another program's record there is
  // kept before ours is first written.
  MakeDirectories(DestinationDir);
  // A folder this user may not write in, or a drive that went away since
  // the destination was taken.
  if (!DirectoryExists(DestinationDir)) return UncreatedDestinationText(DestinationDir);
  const std::string notKept = KeepPlannedFiles();
  if (!notKept.empty()) return KeptFailedText(notKept);
  // The folders made go into the installation's record at once, so that
  // the removal takes them back even after a run that was killed and then
  // run again, which finds them there and makes none.
  const std::vector<std::string>& made = RunCreatedFolders();
  for (size_t k = foldersBefore; k < made.size(); ++k) RecordCreatedFolder(DestinationDir, made[k]);
  return "";
}

std::string ReadDefaultDestination() {
  // Plain reads: the destination stage creates no key, so a run that ends
  // before the copying leaves the registry as it was.
  std::string destination =
      ReadRegistryString(HKEY_CURRENT_USER, std::string(MakerRegistryKey) + "\\" + DestinationSubkey,
                         RememberedDestinationValue)
          .value_or("");
  if (destination.empty()) {
    // DefaultDestination's own folders, under this system's Program Files.
    destination = JoinPath(ReadRegistryString(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\CurrentVersion",
                                              "ProgramFilesDir")
                               .value_or("C:\\Program Files"),
                           DefaultDestinationFolders);
  }
  return destination;
}

void RememberDestination() {
  TRegIniFile maker(MakerRegistryKey);
  maker.WriteString(DestinationSubkey, RememberedDestinationValue, DestinationDir);
}

bool IsWellFormedDestination(const std::string& entry) {
  // The size test comes first because it guards both index accesses.
  return entry.size() >= 2 && entry[0] >= 'A' && entry[0] <= 'Z' && entry[1] == ':';
}

std::string BrowseJoin(const std::string& chosen, const std::string& defaultDestination) {
  std::string base = defaultDestination;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  // The product's own folders when the default ends in them (a maker's
  // folder above the product's stays with it), else the last folder.
  const std::string folders = DefaultDestinationFolders;
  const size_t start = base.size() - std::min(base.size(), folders.size());
  if (base.size() >= folders.size() && UpperCase(base.substr(start)) == UpperCase(folders) &&
      (start == 0 || base[start - 1] == '\\' || base[start - 1] == ':')) {
    return JoinPath(chosen, base.substr(start));
  }
  const size_t cut = base.find_last_of("\\:");
  return JoinPath(chosen, cut == std::string::npos ? base : base.substr(cut + 1));
}

bool MakeDirectories(const std::string& path) {
  std::string dir = path;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (dir.size() < 3 || DirectoryExists(dir)) return true;
  // The parent is shorter, or it is the same text still ending in a
  // backslash ("C:\A\\"), which the next level removes. A text that ends in
  // a colon after the one removed ("C::") would not shrink: it is only tried
  // as it is.
  const std::string parent = ExtractFilePath(dir);
  if (parent.size() < dir.size() || dir.back() == '\\') MakeDirectories(parent);
  if (CreateDirectoryA(dir.c_str(), nullptr)) NoteFolderCreated(dir);
  return true;
}

INT_PTR CALLBACK DestinationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog);
      break;
    default:
      AnswerStageButtons(dialog, message, wParam, {IDOK, Accept, IDCANCEL, true, IdDestinationBrowse, Browse});
      break;
  }
  return 0;
}
