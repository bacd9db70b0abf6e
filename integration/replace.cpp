/*
 * Asks for the two optional Windows changes and stores the answers in shared setup flags; it makes
 * no system change itself.
 */
#include "integration/replace.h"

#include "setup/state.h"
#include "ui/centre.h"

INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Windows Interface");
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Both flags are assigned on every OK, so an unchecked box also clears a flag that was set
        // earlier.
        ReplaceTaskManager = IsDlgButtonChecked(dialog, ReplaceTaskManagerBox) == BST_CHECKED;
        MakeActiveDesktop = IsDlgButtonChecked(dialog, ActiveDesktopBox) == BST_CHECKED;
        EndDialog(dialog, 1);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      break;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      break;
  }
  return 0;
}
