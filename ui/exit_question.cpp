/*
 * Builds the caption afresh on each call and reports whether the user pressed Yes.
 */
#include "ui/exit_question.h"

#include <string>

#include "platform/win.h"
#include "setup/config.h"

bool UserConfirmsExit() {
  const std::string caption = "Exit " + SetupConfig.ProductName;
  return MessageBoxA(nullptr, SetupConfig.MsgConfirmExit.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}
