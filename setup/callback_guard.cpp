#include "setup/callback_guard.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "package/lzh_unpack.h"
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

// The first escaped error, kept without allocating: the report must work
// also when memory ran out.
bool Escaped = false;
char EscapedText[512] = {};
// A failed operation on a named file (EInOutError with a path): its file and
// code, kept beside the text. A name longer than the buffer is not kept.
char EscapedPath[1024] = {};
int EscapedCode = 0;

// Adds `text` to the end of the text in `out` (a buffer of `size` bytes), as
// much of it as fits; allocates nothing.
void Append(char* out, size_t size, const char* text) {
  size_t used = std::strlen(out);
  while (*text != '\0' && used + 1 < size) out[used++] = *text++;
  out[used] = '\0';
}

void Keep(const char* className, const char* message) {
  EscapedText[0] = '\0';
  Append(EscapedText, sizeof EscapedText, className);
  Append(EscapedText, sizeof EscapedText, ": ");
  Append(EscapedText, sizeof EscapedText, message);
  Escaped = true;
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
  if (!Escaped) return result;
  // Ending a dialog whose loop is not the innermost takes effect when the
  // loops inside it have ended.
  for (HWND d : open) EndDialog(d, 0);
  return message == StartWork ? 1 : 0;
}

void KeepEscapedError() noexcept {
  ContinueFlag = 0;
  if (Escaped) return;
  try {
    throw;
  } catch (const EInOutError& e) {
    Keep(e.ClassName(), e.Message().c_str());
    if (!e.Path().empty() && e.Path().size() < sizeof EscapedPath) {
      EscapedPath[0] = '\0';
      Append(EscapedPath, sizeof EscapedPath, e.Path().c_str());
      EscapedCode = e.Code();
    }
  } catch (const Exception& e) {
    Keep(e.ClassName(), e.Message().c_str());
  } catch (const std::bad_alloc&) {
    Keep("EOutOfMemory", "Out of memory");
  } catch (const std::exception& e) {
    Keep("Exception", e.what());
  } catch (...) {
    Keep("Exception", "Unknown error");
  }
}

}  // namespace callback_guard

bool ErrorEscaped() { return Escaped; }

std::string EscapedErrorText() { return Escaped ? EscapedText : ""; }

std::optional<EscapedFileError> EscapedFileFailure() {
  if (!Escaped || EscapedPath[0] == 0) return std::nullopt;
  return EscapedFileError{EscapedPath, EscapedCode};
}

void ForgetEscapedError() {
  Escaped = false;
  EscapedText[0] = 0;
  EscapedPath[0] = 0;
  EscapedCode = 0;
  OpenDialogs().clear();
}
