// Stand-in for the extraction pass until it is written: ends with 1 at once.
#include "package/extract.h"

#include "ui/centre.h"

INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Please Stand By...");
      CentreOnScreen(dialog);
      PostMessageA(dialog, StartWork, 0, 0);
      return 0;
    case StartWork:
      EndDialog(dialog, 1);
      return 1;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == 2) EndDialog(dialog, 0);
      return 0;
  }
  return 0;
}
