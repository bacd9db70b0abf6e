/*
 * Builds the message box texts as plain strings; showing them is left to the caller. The question
 * and refusal texts are fixed sentences around the product name, a folder or a reason. The final
 * text is put together from the report: each list that has entries adds a paragraph, an empty one
 * adds nothing, and the restart sentence closes it.
 */
#include "uninstall/report.h"

#include "setup/config.h"

namespace {

const std::string Paragraph = "\r\n\r\n";

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 adds ", " and i = 2, the last, adds " and "; a single item gets
    // neither.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// One line per path, for lists that are read item by item.
std::string Lines(const std::vector<std::string>& items) {
  // Each item brings its own line break in front, so the result can follow a heading's colon
  // directly.
  std::string text;
  for (const std::string& item : items) text += "\r\n    " + item;
  return text;
}

}  // namespace

std::string ConfirmText() {
  const std::string& name = SetupConfig.ProductName;
  return "This will remove " + name + " and restore the Windows desktop." + Paragraph + "Do you wish to remove " +
         name + "?";
}

std::string NotInstalledText(const std::string& folder) {
  return SetupConfig.ProductName + " is not installed in " + folder + "." + Paragraph + "Nothing has been changed.";
}

// `reason` comes without a full stop, since one is added after it.
std::string DamagedListText(const std::string& path, const std::string& reason) {
  return "The list of the " + SetupConfig.ProductName + " files in " + path + " cannot be read: " + reason + "." +
         Paragraph + "Nothing has been changed.";
}

std::string FinalText(const UninstallReport& report, const std::string& destination) {
  const std::string& name = SetupConfig.ProductName;
  // Only failures change this headline; files left alone or waiting for the restart do not.
  std::string text = report.failed.empty() ? name + " has been removed."
                                           : name + " has been removed, except for what is named below.";
  std::vector<std::string> removed;
  if (report.filesRemoved > 0) {
    removed.push_back(std::to_string(report.filesRemoved) + (report.filesRemoved == 1 ? " file" : " files") +
                      " of " + name);
  }
  // The file count and the undone phrases form one sentence: 3 files and "the shortcut" end in "3
  // files of ... and the shortcut."
  removed.insert(removed.end(), report.undone.begin(), report.undone.end());
  if (!removed.empty()) text += Paragraph + "Removed: " + Listed(removed) + ".";
  if (!report.sharedStayWith.empty()) {
    text += Paragraph + "Only the files in " + destination + " were removed. The installation of " + name + " in " +
            report.sharedStayWith +
            ", which Windows lists for removal, keeps the files the two share (the help files, the file in the "
            "Windows folder, the driver and the registry script), the Windows shell and Task Manager, the program "
            "group with its shortcut and the uninstall entry.";
  }
  if (!report.kept.empty()) {
    text += Paragraph + "Your own files stay in " + destination + ": " + Listed(report.kept) + ".";
  }
  if (!report.leftAlone.empty()) {
    text += Paragraph + "Left as they are, because they were changed after the installation:" +
            Lines(report.leftAlone);
  }
  if (!report.failed.empty()) text += Paragraph + "Could not be removed:" + Lines(report.failed);
  if (!report.atRestart.empty()) {
    text += Paragraph + "In use now, removed or restored when Windows starts next:" + Lines(report.atRestart);
  }
  // A restored shell alone also needs the restart, so this can ask for one with no list of waiting
  // paths above it.
  text += Paragraph + (report.RestartNeeded() ? "Windows must be restarted to complete the removal."
                                              : "No restart of Windows is needed.");
  return text;
}

std::string RestartQuestionText() {
  return "The system should be rebooted for the removal of " + SetupConfig.ProductName + " to take effect." +
         std::string(Paragraph) + "Reboot Windows?";
}
