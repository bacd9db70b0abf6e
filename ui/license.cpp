// Stand-in for the licence stage until it is written.
#include "ui/license.h"

#include "ui/centre.h"

INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, 1));
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == 1) EndDialog(dialog, 1);
      if (LOWORD(wParam) == 2) EndDialog(dialog, 0);
      break;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      break;
  }
  return 0;
}
