#include "ui/license.h"

#include "setup/state.h"
#include "ui/centre.h"
#include "ui/stage_buttons.h"

namespace {

// The licence box, in pixels of the dialog's client area.
constexpr int BoxLeft = 10, BoxTop = 10;
constexpr int BoxWidthMargin = 20;   // client width less this
constexpr int BoxHeightMargin = 90;  // client height less this: room for the labels and buttons
constexpr int BoxId = 0;
constexpr DWORD BoxStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE;

void Initialise(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  // A client area of 400 by 300 gives a box of 380 by 210.
  CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", LicenseText, BoxStyle, BoxLeft, BoxTop,
                  client.right - client.left - BoxWidthMargin, client.bottom - client.top - BoxHeightMargin, dialog,
                  reinterpret_cast<HMENU>(static_cast<intptr_t>(BoxId)), Instance, nullptr);
  CentreOnScreen(dialog);
  SetFocus(GetDlgItem(dialog, IdLicenseAgree));
}

}  // namespace

INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog);
      break;
    default:
      AnswerStageButtons(dialog, message, wParam,
                         {IdLicenseAgree, [](HWND agreed) { EndDialog(agreed, 1); }, IdLicenseExit, true});
      break;
  }
  return 0;
}
