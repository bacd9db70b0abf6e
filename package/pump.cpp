/*
 * Drains the thread's message queue, either at once or rate-limited by one shared tick stamp.
 */
#include "package/pump.h"

namespace {

DWORD LastPump = 0;

}  // namespace

void PumpMessages() {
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
  // Stamped before pumping, so time spent in the handlers counts toward the next interval.
  LastPump = now;
  PumpMessages();
}
