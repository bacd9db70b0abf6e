#include "ui/exit_question.h"

#include <string>

#include "platform/win.h"
#include "setup/config.h"
#include "setup/state.h"

bool UserConfirmsExit() {
  const std::string caption = "Exit " + SetupConfig.ProductName;
  if (MessageBoxA(nullptr, SetupConfig.MsgConfirmExit.c_str(), caption.c_str(), MB_YESNO) != IDYES) return false;
  UserStoppedRun = true;
  return true;
}
