#include "integration/replace.h"

#include "setup/state.h"
#include "ui/centre.h"
#include "ui/stage_buttons.h"

namespace {

// OK: the two choices as the boxes show them, and the stage goes on.
void TakeChoices(HWND dialog) {
  ReplaceTaskManager = IsDlgButtonChecked(dialog, ReplaceTaskManagerBox) == BST_CHECKED;
  MakeActiveDesktop = IsDlgButtonChecked(dialog, ActiveDesktopBox) == BST_CHECKED;
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Windows Interface");
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      break;
    default:
      AnswerStageButtons(dialog, message, wParam, {IDOK, TakeChoices, IDCANCEL, false});
      break;
  }
  return 0;
}
