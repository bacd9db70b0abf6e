// Pieces of the C++ runtime replaced in the shipped Windows programs, which
// are linked statically and built without C++ exceptions: nothing in them
// could catch one, and the runtime's own pieces that throw would link the
// whole of its exception support (the unwinder, the throw and catch
// machinery, the type information). This file is linked into each program
// itself (not through a library), since only an object of the program takes
// the place of the runtime's own definition.
//
// - operator new and delete, over malloc and free. A failed allocation ends
//   the program with the report a run gives such an error ("Application
//   Error", "EOutOfMemory: Out of memory."); the nothrow forms return
//   nullptr as their contract says.
// - The helpers the standard containers call to throw (std::__throw_*):
//   each ends the program with the same report, the text being the one
//   the runtime's exception would have carried ("Exception: <text>.";
//   "EOutOfMemory: Out of memory." for bad_alloc and its kind).
// - The terminate handler, which without a console has nothing to report:
//   it ends the program as the runtime's does (abort).
//
// A program ended so skips the run's own termination and clean-up. That is
// acceptable: it leaves what a killed run leaves (at most temporaries,
// listed in the installation record before each was created, and whole
// files put in place), which the next run into the folder deals with as
// with any killed run. The exit code is 3, abort's, which is also
// SETUP.EXE's code for a failed run.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/raise.h"
#include "platform/win.h"

namespace {

constexpr UINT EndedByError = 3;

// Shows "<className>: <text>." as the run reports an error it cannot go on
// from, then ends the process. An error while the box is up (its message
// loop runs the program's procedures) ends the process at once.
[[noreturn]] void EndWithReport(const char* className, const char* text) {
  static bool reporting = false;
  if (!reporting) {
    reporting = true;
    char report[512];
    JoinErrorText(report, sizeof report, className, text);
    ShowApplicationError(GetActiveWindow(), report);
  }
  ExitProcess(EndedByError);
}

[[noreturn]] void OutOfMemory() { EndWithReport("EOutOfMemory", "Out of memory"); }

[[noreturn]] void LibraryFailure(const char* text) { EndWithReport("Exception", text != nullptr ? text : ""); }

void* Allocate(std::size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) OutOfMemory();
  return block;
}

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }

// The runtime's own formatter of these texts (%s, %zu and %% only), which
// the runtime's version of __throw_out_of_range_fmt uses too: the C printf
// family is not linked for it.
int __snprintf_lite(char* out, std::size_t size, const char* format, va_list arguments);
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { LibraryFailure("std::bad_exception"); }
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_bad_cast() { LibraryFailure("std::bad_cast"); }
void __throw_bad_typeid() { LibraryFailure("std::bad_typeid"); }
void __throw_bad_function_call() { LibraryFailure("bad_function_call"); }
void __throw_logic_error(const char* text) { LibraryFailure(text); }
void __throw_domain_error(const char* text) { LibraryFailure(text); }
void __throw_invalid_argument(const char* text) { LibraryFailure(text); }
void __throw_length_error(const char* text) { LibraryFailure(text); }
void __throw_out_of_range(const char* text) { LibraryFailure(text); }
void __throw_runtime_error(const char* text) { LibraryFailure(text); }
void __throw_range_error(const char* text) { LibraryFailure(text); }
void __throw_overflow_error(const char* text) { LibraryFailure(text); }
void __throw_underflow_error(const char* text) { LibraryFailure(text); }
void __throw_out_of_range_fmt(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  __gnu_cxx::__snprintf_lite(text, sizeof text, format, arguments);
  va_end(arguments);
  LibraryFailure(text);
}
}  // namespace std

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
