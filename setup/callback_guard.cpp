#include "setup/callback_guard.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "platform/exception.h"

namespace {

// The guarded dialogs now open, innermost last. Reserved once, so that
// keeping track of a dialog never allocates while an error is handled.
std::vector<HWND>& OpenDialogs() {
  static std::vector<HWND> dialogs = [] {
    std::vector<HWND> v;
    v.reserve(16);
    return v;
  }();
  return dialogs;
}

}  // namespace

namespace callback_guard {

void DialogEntered(HWND dialog, UINT message) {
  auto& open = OpenDialogs();
  if (message == WM_INITDIALOG && std::find(open.begin(), open.end(), dialog) == open.end()) open.push_back(dialog);
}

INT_PTR DialogLeft(HWND dialog, UINT message, INT_PTR result) {
  auto& open = OpenDialogs();
  if (message == WM_DESTROY) open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
  if (!ErrorEscaped()) return result;
  // Ending a dialog whose loop is not the innermost takes effect when the
  // loops inside it have ended.
  for (HWND d : open) EndDialog(d, 0);
  return message == StartWork ? 1 : 0;
}

#if __cpp_exceptions
void KeepEscapedError() noexcept {
  try {
    throw;
  } catch (const EInOutError& e) {
    Raise(e);
  } catch (const Exception& e) {
    Raise(e);
  } catch (const std::bad_alloc&) {
    RaiseNamed("EOutOfMemory", "Out of memory");
  } catch (const std::exception& e) {
    RaiseNamed("Exception", e.what());
  } catch (...) {
    RaiseNamed("Exception", "Unknown error");
  }
}
#endif

}  // namespace callback_guard

void ForgetEscapedError() {
  ForgetRaisedError();
  OpenDialogs().clear();
}
