// The boundary between the system and the installer's window and dialog
// procedures. Every window and dialog procedure handles its messages through
// GuardDialog or GuardWindow. When the handling raised an error
// (platform/raise.h: the first error of the run is kept for the run to
// report, the long stages are told to stop), every guarded dialog still open
// is ended with 0, so that control comes back to the run, which reports the
// error (a failed operation on a named file by that file and what happened,
// anything else in an "Application Error" box), then terminates and cleans up.
//
// The shipped programs are built without C++ exceptions. Where the compiler
// has them (the native build over the simulated platform), the guards also
// catch everything that is thrown in the handling and keep it as a raised
// error, since no exception may cross the system's own message handling;
// only the simulation's test aborts pass.
#pragma once

#include <optional>
#include <string>

#include "platform/raise.h"
#include "platform/win.h"

namespace callback_guard {
void DialogEntered(HWND dialog, UINT message);
INT_PTR DialogLeft(HWND dialog, UINT message, INT_PTR result);
#if __cpp_exceptions
// Keeps the exception being handled as a raised error.
void KeepEscapedError() noexcept;
#endif
}  // namespace callback_guard

// Runs `handle()` (returning INT_PTR) for `message` of the dialog procedure
// of `dialog` and returns its result. A dialog counts as open from its
// WM_INITDIALOG to its WM_DESTROY. Once an error has been raised, in
// `handle` or in a procedure that ran within it (a nested dialog, a message
// box's loop), or thrown out of `handle`, every open guarded dialog is ended
// with 0, this one included, and the result is 1 for StartWork (which the
// long stages answer with 1), else 0.
template <class Handler>
INT_PTR GuardDialog(HWND dialog, UINT message, Handler&& handle) {
  callback_guard::DialogEntered(dialog, message);
  INT_PTR result = 0;
#if __cpp_exceptions
  try {
    result = handle();
  } catch (const SimulationAbort&) {
    throw;
  } catch (...) {
    callback_guard::KeepEscapedError();
  }
#else
  result = handle();
#endif
  return callback_guard::DialogLeft(dialog, message, result);
}

// Runs `handle()` (returning LRESULT) for `message` of the window procedure
// of `window` and returns its result. When it raised the run's first error,
// or threw, every open guarded dialog is ended as above, and the message
// gets the system's default handling instead (DefWindowProcA), so that a
// paint that failed is not asked for again and again.
template <class Handler>
LRESULT GuardWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Handler&& handle) {
  const bool escapedBefore = ErrorEscaped();
  LRESULT result = 0;
  bool failed = false;
#if __cpp_exceptions
  try {
    result = handle();
  } catch (const SimulationAbort&) {
    throw;
  } catch (...) {
    callback_guard::KeepEscapedError();
    failed = true;
  }
#else
  result = handle();
#endif
  if (!failed && (escapedBefore || !ErrorEscaped())) return result;
  callback_guard::DialogLeft(nullptr, message, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Forgets the raised error and the open dialogs (the start of a run).
void ForgetEscapedError();
