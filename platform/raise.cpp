#include "platform/raise.h"

#include <cstring>

int32_t ContinueFlag = 1;

namespace {

// The first raised error, kept without allocating: the report must work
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
  while (text != nullptr && *text != '\0' && used + 1 < size) out[used++] = *text++;
  out[used] = '\0';
}

// Stops the long stages; true when the error is to be kept (the first).
bool Keeps() {
  ContinueFlag = 0;
  return !Escaped;
}

void Keep(const char* className, const char* message) {
  JoinErrorText(EscapedText, sizeof EscapedText, className, message);
  Escaped = true;
}

}  // namespace

void Raise(const Exception& error) {
  if (Keeps()) Keep(error.ClassName(), error.Message().c_str());
}

void Raise(const EInOutError& error) {
  if (!Keeps()) return;
  Keep(error.ClassName(), error.Message().c_str());
  if (!error.Path().empty() && error.Path().size() < sizeof EscapedPath) {
    EscapedPath[0] = '\0';
    Append(EscapedPath, sizeof EscapedPath, error.Path().c_str());
    EscapedCode = error.Code();
  }
}

void RaiseNamed(const char* className, const char* message) {
  if (Keeps()) Keep(className, message);
}

void RenameEscapedFile(const std::string& from, const std::string& to) {
  if (!Escaped || EscapedPath[0] == '\0' || from != EscapedPath) return;
  EscapedPath[0] = '\0';
  if (to.size() < sizeof EscapedPath) Append(EscapedPath, sizeof EscapedPath, to.c_str());
}

bool ErrorEscaped() { return Escaped; }

std::string EscapedErrorText() { return Escaped ? EscapedText : ""; }

std::optional<EscapedFileError> EscapedFileFailure() {
  if (!Escaped || EscapedPath[0] == '\0') return std::nullopt;
  return EscapedFileError{EscapedPath, EscapedCode};
}

void ForgetRaisedError() {
  Escaped = false;
  EscapedText[0] = '\0';
  EscapedPath[0] = '\0';
  EscapedCode = 0;
}

void JoinErrorText(char* out, size_t size, const char* className, const char* message) {
  out[0] = '\0';
  Append(out, size, className);
  Append(out, size, ": ");
  Append(out, size, message);
}

void ShowApplicationError(HWND owner, const char* text) {
  char report[sizeof EscapedText + 1] = {};
  Append(report, sizeof report, text);
  Append(report, sizeof report, ".");
  MessageBoxA(owner, report, "Application Error", MB_OK | MB_ICONHAND);
}
