/*
 * Turns a Yes to the exit question into ContinueFlag 0, which stops the decoder before its next
 * symbol.
 */
#include "package/confirm_exit.h"

#include "package/lzh_unpack.h"
#include "platform/win.h"
#include "setup/config.h"

void ConfirmExit() {
  const std::string caption = "Exit " + SetupConfig.ProductName;
  if (MessageBoxA(nullptr, SetupConfig.MsgConfirmExit.c_str(), caption.c_str(), MB_YESNO) == IDYES) ContinueFlag = 0;
}
