// The boundary between the system and the installer's window and dialog
// procedures. The system calls them from inside its own message handling,
// which no C++ exception may cross (on i686 it cannot be unwound through the
// system's frames). Every window and dialog procedure therefore handles its
// messages through GuardDialog or GuardWindow, which catch everything there:
// the first error of the run is kept for the run to report, the long stages
// are told to stop (ContinueFlag set to 0), and every guarded dialog still open
// is ended with 0, so that control comes back to the run, which reports the
// error (a failed operation on a named file by that file and what happened,
// anything else in an "Application Error" box), then terminates and cleans up.
#pragma once

#include <optional>
#include <string>

#include "platform/win.h"

namespace callback_guard {
void DialogEntered(HWND dialog, UINT message);
INT_PTR DialogLeft(HWND dialog, UINT message, INT_PTR result);
void KeepEscapedError() noexcept;
}  // namespace callback_guard

// Runs `handle()` (returning INT_PTR) for `message` of the dialog procedure
// of `dialog` and returns its result. A dialog counts as open from its
// WM_INITDIALOG to its WM_DESTROY. When `handle` throws, or an error escaped
// a procedure that ran within it (a nested dialog, a message box's loop),
// every open guarded dialog is ended with 0, this one included, and the
// result is 1 for StartWork (which the long stages answer with 1), else 0.
// Only the simulation's own test aborts pass.
template <class Handler>
INT_PTR GuardDialog(HWND dialog, UINT message, Handler&& handle) {
  callback_guard::DialogEntered(dialog, message);
  INT_PTR result = 0;
  try {
    result = handle();
  } catch (const SimulationAbort&) {
    throw;
  } catch (...) {
    callback_guard::KeepEscapedError();
  }
  return callback_guard::DialogLeft(dialog, message, result);
}

// Runs `handle()` (returning LRESULT) for `message` of the window procedure
// of `window` and returns its result. When it throws, the error is kept and
// every open guarded dialog ended as above, and the message gets the
// system's default handling instead (DefWindowProcA), so that a paint that
// failed is not asked for again and again.
template <class Handler>
LRESULT GuardWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Handler&& handle) {
  try {
    return handle();
  } catch (const SimulationAbort&) {
    throw;
  } catch (...) {
    callback_guard::KeepEscapedError();
  }
  callback_guard::DialogLeft(nullptr, message, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// True once an error has escaped a guarded procedure in this run.
bool ErrorEscaped();
// The first such error as the report names it: "<class>: <message>", the
// class being the installer's own exception class, "EOutOfMemory" for a
// failed allocation, "Exception" for anything else.
std::string EscapedErrorText();
// A failed operation on a named file.
struct EscapedFileError {
  std::string path;
  int code = 0;  // the system's error code, or the runtime's own
};
// The file and code of the first escaped error when it was an EInOutError
// that names its file; nothing for any other error.
std::optional<EscapedFileError> EscapedFileFailure();
// Forgets the error (the start of a run).
void ForgetEscapedError();
