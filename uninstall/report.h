// What an uninstallation did, and the texts of its message boxes.
#pragma once

#include <string>
#include <vector>

struct UninstallReport {
  int filesRemoved = 0;                // product files removed, at once or at the next start of Windows
  std::vector<std::string> undone;     // system changes taken back, as phrases ("the shortcut")
  std::vector<std::string> atRestart;  // paths removed or restored at the next start of Windows
  std::vector<std::string> kept;       // the user's own files that stay, by name
  std::vector<std::string> leftAlone;  // changed since the installation and left as they are
  std::vector<std::string> failed;     // paths that could not be removed
  bool shellRestored = false;          // the Windows desktop returns at the next start
  std::string sharedStayWith;          // the folder of the installation the entry names, when another's
  // True when the removal is complete only after the next start of Windows.
  bool RestartNeeded() const { return shellRestored || !atRestart.empty(); }
};

// The first question (Yes/No): what the program is about to do.
std::string ConfirmText();
// Started from `folder`, where Quelmar! is not installed (also after a
// completed removal): nothing is changed.
std::string NotInstalledText(const std::string& folder);
// The list of the product's files carried by the uninstaller at `path`
// cannot be read (`reason`, one line): nothing is changed.
std::string DamagedListText(const std::string& path, const std::string& reason);
// The last box: what was removed, what stays (and where; with
// sharedStayWith, that the installation there keeps what the two share),
// what could not be removed, and whether Windows must be restarted.
std::string FinalText(const UninstallReport& report, const std::string& destination);
// The restart question (Yes/No), asked when RestartNeeded.
std::string RestartQuestionText();
