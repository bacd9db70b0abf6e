/*
 * Runs a stage's whole work inside one message handler, so Cancel is heard only while that work
 * pumps messages.
 */
#include "package/long_stage.h"

#include "package/lzh_unpack.h"
#include "ui/exit_question.h"

INT_PTR LongStageMessage(HWND dialog, UINT message, WPARAM wParam, MeterSlot slot, LongStageWork work) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Please Stand By...");
      MeterAttach(dialog, slot);
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      // Posted rather than called, so WM_INITDIALOG returns before the work begins.
      PostMessageA(dialog, StartWork, 0, 0);
      return 0;
    case StartWork: {
      {
        const ScopedMeter meter({dialog, slot});
        work(dialog);
      }
      // The flag's value is taken here, before WM_DESTROY sets it to 0.
      EndDialog(dialog, ContinueFlag);
      return 1;
    }
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == IDCANCEL && UserConfirmsExit()) ContinueFlag = 0;
      return 0;
    case WM_DESTROY:
      ContinueFlag = 0;
      return 0;
  }
  return 0;
}
