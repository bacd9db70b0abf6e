// The run's record of the first error that stopped it, and the raise that
// fills it without unwinding.
//
// An operation that fails in a way its caller cannot go on from (a checked
// file operation, the decoder's memory) raises its error: the error is kept
// when it is the run's first (later ones are dropped), the long stages are
// told to stop (ContinueFlag 0), and the operation returns a failure, which
// each caller passes up at once, doing nothing more, to the dialog procedure
// it runs in. The guard at that procedure (setup/callback_guard.h) then ends
// the open dialogs, and the run reports the kept error and cleans up.
//
// Nothing here unwinds: the shipped programs are built without C++
// exceptions. The owners that end on the way back up are the ones that end
// on any return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/exception.h"
#include "platform/win.h"

// 1 = go on, 0 = stop. Shared by the two long stages, the decoder and its
// byte streams; the decoder stops before its next symbol once it is 0.
// Every raise sets it to 0.
extern int32_t ContinueFlag;

// Raises `error`: keeps its class name and message (and, for an
// EInOutError that names a file, that file and its code) when no error is
// kept yet, and sets ContinueFlag to 0. Allocates nothing.
void Raise(const Exception& error);
void Raise(const EInOutError& error);
// Raises an error that is no object of the installer's classes, by the
// class name and message the report gives it ("EOutOfMemory", "Out of
// memory" for a failed allocation; "Exception" and the text for anything
// else). Allocates nothing.
void RaiseNamed(const char* className, const char* message);

// When the kept error is a failed operation on the file `from`, it names
// `to` instead (a temporary file that stands for the file the user knows).
void RenameEscapedFile(const std::string& from, const std::string& to);

// True once an error has been raised in this run.
bool ErrorEscaped();
// The first such error as the report names it: "<class>: <message>"; ""
// when none.
std::string EscapedErrorText();
// A failed operation on a named file.
struct EscapedFileError {
  std::string path;
  int code = 0;  // the system's error code, or the runtime's own
};
// The file and code of the first error when it was an EInOutError that
// names its file (and the name fits the record's 1023 characters); nothing
// for any other error.
std::optional<EscapedFileError> EscapedFileFailure();
// Forgets the kept error (the start of a run).
void ForgetRaisedError();

// "<className>: <message>" into `out` (`size` bytes, at least 1), cut to
// fit. Allocates nothing.
void JoinErrorText(char* out, size_t size, const char* className, const char* message);
// The report of an error that is no failed operation on a named file:
// `text` and a full stop in an "Application Error" box with the stop icon,
// owned by `owner` (nullptr: no owner). Allocates nothing.
void ShowApplicationError(HWND owner, const char* text);
