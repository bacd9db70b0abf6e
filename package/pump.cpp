#include "package/pump.h"

namespace {

DWORD LastPump = 0;

}  // namespace

void PumpMessages() {
  // Every kind of message that can wait, spelt out: the system headers'
  // QS_ALLINPUT takes in QS_RAWINPUT, which the systems before XP refuse.
  // QS_ALLPOSTMESSAGE stays set while any posted message is left, whatever
  // filtered look came before.
  constexpr UINT anyMessage = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER | QS_PAINT |
                              QS_SENDMESSAGE | QS_HOTKEY | QS_ALLPOSTMESSAGE;
  SetLastError(0);
  if (HIWORD(GetQueueStatus(anyMessage)) == 0 && GetLastError() == 0) return;
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void StartPumpClock() { LastPump = GetTickCount(); }

void ResetPumpClock() { LastPump = 0; }

void PumpMessagesWhenDue() {
  const DWORD now = GetTickCount();
  if (now - LastPump < PumpIntervalMs) return;  // unsigned: right across the clock's wrap
  LastPump = now;
  PumpMessages();
}
