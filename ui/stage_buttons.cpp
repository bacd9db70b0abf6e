#include "ui/stage_buttons.h"

#include "ui/exit_question.h"

void AnswerStageButtons(HWND dialog, UINT message, WPARAM wParam, const StageButtons& buttons) {
  if (message == WM_DESTROY) {
    EndDialog(dialog, 0);
    return;
  }
  if (message != WM_COMMAND && message != WM_SYSCOMMAND) return;
  const int control = LOWORD(wParam);
  if (control == buttons.proceedId) {
    buttons.proceed(dialog);
  } else if (control == buttons.stopId) {
    if (!buttons.confirmStop || UserConfirmsExit()) EndDialog(dialog, 0);
  } else if (buttons.browseId != 0 && control == buttons.browseId) {
    buttons.browse(dialog);
  }
}
