/*
 * Builds the closing questions of an installation and acts on the answers. One path asks whether
 * to run the product; the other asks for a reboot first and, when that is declined, goes on to the
 * run question. Steps that failed are listed in the first question of either path. SetupConfig and
 * DestinationDir must be filled in beforehand.
 */
#include "setup/completion.h"

#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/state.h"

namespace {

const char Paragraph[] = "\r\n\r\n";

// The failed steps, one line each, as a paragraph of their own.
std::string FailureLines(const std::vector<std::string>& failed) {
  std::string text;
  // The break goes before each line after the first, so "A" and "B" give "A\r\nB" with none
  // trailing.
  for (const std::string& line : failed) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

}  // namespace

std::string ShortCompletionText(const std::vector<std::string>& failed) {
  const std::string& name = SetupConfig.ProductName;
  if (failed.empty()) return SetupConfig.MsgInstalled + name + "?";
  return name + " has been installed, except for what is named below." + Paragraph + FailureLines(failed) +
         Paragraph + "Do you wish to run " + name + "?";
}

std::string RestartPromptText(const std::vector<std::string>& failed) {
  const std::string& name = SetupConfig.ProductName;
  const std::string reboot =
      std::string(Paragraph) + "The system should be rebooted for the " + name + " changes to take effect." +
      Paragraph + "Reboot Windows?";
  // Only the text without failures is cut. It takes 117 characters plus the name twice, so names
  // up to 69 characters fit in 255.
  if (!failed.empty()) {
    return name + " had been installed, except for what is named below" + Paragraph + FailureLines(failed) + reboot;
  }
  // The prompt goes through a 256-byte buffer.
  return (name + " had been successfully installed" + reboot).substr(0, 255);
}

std::string RunPromptText() { return "Do you wish to run " + SetupConfig.ProductName + "?"; }

static bool AskYesNo(const std::string& text) {
  // A box that cannot be shown returns 0, which counts as No.
  return MessageBoxA(nullptr, text.c_str(), SetupConfig.ProductName.c_str(), MB_YESNO) == IDYES;
}

void ShortCompletionPrompt(const std::vector<std::string>& failed) {
  if (AskYesNo(ShortCompletionText(failed))) RunProduct();
}

void RestartPrompt(const std::vector<std::string>& failed) {
  if (AskYesNo(RestartPromptText(failed))) {
    RebootSystem();
  } else {
    RunPrompt();
  }
}

void RunPrompt() {
  if (AskYesNo(RunPromptText())) RunProduct();
}

void RebootSystem() {
  CloseRenameList();
  HANDLE token = nullptr;
  // NT lets a process reboot only with the shutdown privilege enabled in its token. If the token
  // cannot be opened, the reboot is still requested.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    const ScopedHandle owner(token);
    TOKEN_PRIVILEGES privileges{};
    LookupPrivilegeValueA("", SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

void RunProduct() {
  // The new extension is stored back, so later readers of SetupConfig see it too.
  SetupConfig.MainExeName = ChangeExtension(SetupConfig.MainExeName, ".Exe");
  const std::string path = JoinPath(DestinationDir, SetupConfig.MainExeName);
  const std::string& dir = DestinationDir;
  ShellExecuteA(BackgroundWindow, nullptr, path.c_str(), nullptr, dir.c_str(), SW_SHOW);
}
