// The buttons of the short stage dialogs (destination, licence, program
// group, Windows interface): one button goes on, one stops, and a third may
// open a browser. The long stages answer theirs in LongStageMessage.
#pragma once

#include "platform/win.h"

using StageAction = void (*)(HWND dialog);

struct StageButtons {
  int proceedId;           // the button that goes on,
  StageAction proceed;     // and what it does (it ends the dialog with 1 when it goes on)
  int stopId;              // the button that stops the run,
  bool confirmStop;        // after UserConfirmsExit says Yes (else at once)
  int browseId = 0;        // a third button, none when 0,
  StageAction browse = nullptr;  // and what it does
};

// Answers a short stage dialog's WM_COMMAND and WM_SYSCOMMAND by the control
// in the low word of wParam, as `buttons` says (a stop ends the dialog with
// 0), and its WM_DESTROY with EndDialog(dialog, 0). Any other message or
// control: nothing. The dialog procedure then returns 0.
void AnswerStageButtons(HWND dialog, UINT message, WPARAM wParam, const StageButtons& buttons);
