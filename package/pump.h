// Message pumping for the two long stages, which do their work inside their
// own dialog procedure and keep the dialog alive by emptying the thread's
// queue themselves.
#pragma once

#include "platform/win.h"

// Removes every message waiting in the thread's queue, one after another,
// without waiting. Each one but WM_QUIT is translated and dispatched straight
// to its window (no dialog keyboard handling: clicks reach the Cancel button,
// Tab does not move the focus). A WM_QUIT is dropped.
void PumpMessages();

// The longest time between two pumps of the decoder's read side.
constexpr DWORD PumpIntervalMs = 10;

// Starts the clock of PumpMessagesWhenDue: its first pump comes once
// PumpIntervalMs have passed.
void StartPumpClock();

// Puts the clock back as at process start (the tests' reset).
void ResetPumpClock();

// PumpMessages, but only once PumpIntervalMs or more have passed on
// GetTickCount since the last pump (or since StartPumpClock). Meant to be
// called for every compressed byte: reading the clock costs next to nothing,
// while one look into the queue costs tens of microseconds on some systems;
// a Cancel click is still heard within a few milliseconds.
void PumpMessagesWhenDue();
