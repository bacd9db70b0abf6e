/*
 * Asks the closing yes-or-no questions and acts on the answers. A Yes to either run question
 * starts the product, while a declined restart goes on to the run prompt. Texts, caption and
 * program name come from SetupConfig and the folder from DestinationDir, so both must be settled
 * before a prompt is shown.
 */
#include "setup/completion.h"

#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/state.h"

// MsgInstalled supplies the start of the question, so the initial settings end it with "Do you
// wish to run Quelmar!?".
std::string ShortCompletionText() { return SetupConfig.MsgInstalled + SetupConfig.ProductName + "?"; }

std::string RestartPromptText() {
  // The name is used twice, so a long one counts double towards the 255 characters kept, and the
  // closing question is the first part lost.
  const std::string& name = SetupConfig.ProductName;
  // The prompt goes through a 256-byte buffer.
  return (name + " had been successfully installed" + "\r\n\r\n" + "The system should be rebooted for the " + name +
          " changes to take effect." + "\r\n\r\n" + "Reboot Windows?")
      .substr(0, 255);
}

std::string RunPromptText() { return "Do you wish to run " + SetupConfig.ProductName + "?"; }

static bool AskYesNo(const std::string& text) {
  return MessageBoxA(nullptr, text.c_str(), SetupConfig.ProductName.c_str(), MB_YESNO) == IDYES;
}

void ShortCompletionPrompt() {
  if (AskYesNo(ShortCompletionText())) RunProduct();
}

void RestartPrompt() {
  if (AskYesNo(RestartPromptText())) {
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
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    const ScopedHandle owner(token);
    TOKEN_PRIVILEGES privileges{};
    LookupPrivilegeValueA("", SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  // Requested whether or not the privilege was obtained: the 95 family has no process tokens and
  // needs none.
  ExitWindowsEx(EWX_REBOOT, 0);
}

void RunProduct() {
  // The new name is stored back in SetupConfig: "Quelmr.$$$" becomes "Quelmr.Exe", and repeating
  // the step changes nothing.
  SetupConfig.MainExeName = ChangeExtension(SetupConfig.MainExeName, ".Exe");
  const std::string path = JoinPath(DestinationDir, SetupConfig.MainExeName);
  const std::string& dir = DestinationDir;
  ShellExecuteA(BackgroundWindow, nullptr, path.c_str(), nullptr, dir.c_str(), SW_SHOW);
}
