// Pieces of the C++ runtime replaced in the shipped Windows programs, which
// are linked statically: each replaced piece is one whose own version would
// link much more than it uses. This file is linked into each program itself
// (not through a library), since only an object of the program takes the
// place of the runtime's own definition.
//
// - The terminate handler. The runtime's own one prints the type of the
//   uncaught exception to stderr, which a program without a console does not
//   have, and links the C++ name demangler for it; this one ends the program
//   the same way (abort) without the report.
// - The helpers the standard containers call to throw (std::__throw_*). The
//   runtime keeps them all in one object that links the exception classes of
//   <stdexcept> and with them a second, reference-counted std::string. These
//   throw the same classes where that costs nothing (bad_alloc and the other
//   <new>/<typeinfo> ones) and otherwise a LibraryError: a std::exception
//   whose what() is the text the runtime would have given (up to 511
//   characters), which is all that the programs' handlers look at
//   (callback_guard reports e.what()).
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// A failure the standard library reports, with its text.
class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* text) {
    size_t used = 0;
    while (text != nullptr && text[used] != '\0' && used + 1 < sizeof text_) {
      text_[used] = text[used];
      ++used;
    }
    text_[used] = '\0';
  }
  const char* what() const noexcept override { return text_; }

 private:
  char text_[512];
};

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }

// The runtime's own formatter of these texts (%s, %zu and %% only), which
// the runtime's version of __throw_out_of_range_fmt uses too: the C printf
// family is not linked for it.
int __snprintf_lite(char* out, std::size_t size, const char* format, va_list arguments);
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { throw std::bad_exception(); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_logic_error(const char* text) { throw LibraryError(text); }
void __throw_domain_error(const char* text) { throw LibraryError(text); }
void __throw_invalid_argument(const char* text) { throw LibraryError(text); }
void __throw_length_error(const char* text) { throw LibraryError(text); }
void __throw_out_of_range(const char* text) { throw LibraryError(text); }
void __throw_runtime_error(const char* text) { throw LibraryError(text); }
void __throw_range_error(const char* text) { throw LibraryError(text); }
void __throw_overflow_error(const char* text) { throw LibraryError(text); }
void __throw_underflow_error(const char* text) { throw LibraryError(text); }
void __throw_out_of_range_fmt(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  __gnu_cxx::__snprintf_lite(text, sizeof text, format, arguments);
  va_end(arguments);
  throw LibraryError(text);
}
}  // namespace std
