// leanrt: the Windows programs' own runtime pieces (platform/win32/
// lean_runtime.cpp) at work in a program of their own.
//
//   leanrt.exe <failure>   makes that failure of the standard library happen
//   leanrt.exe nothrow     prints "nothrow=null" when the nothrow new of more
//                          than can be had gives nullptr; exit code 0
//   leanrt.exe terminate   an exception nobody catches
//
// Each failure (alloc, at, substr, reserve, cast, long, null) ends the
// program with the report the installer gives such an error, an
// "Application Error" box, and exit code 3; nothing runs after it (the
// program would print "survived"). "terminate" ends the program as the
// terminate handler does (abort, no report of the exception's type).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

volatile size_t Five = 5, Seven = 7;
volatile size_t TooMuch = static_cast<size_t>(-1) / 2;

// Makes the failure `name`; false when there is no such failure.
bool Fail(const char* name) {
  std::vector<int> three(3);
  const auto is = [name](const char* which) { return std::strcmp(name, which) == 0; };
  if (is("alloc")) {
    void* block = ::operator new(TooMuch);
    std::printf("got %p\n", block);
  } else if (is("at")) {
    three.at(Five);
  } else if (is("substr")) {
    std::string("abc").substr(Seven);
  } else if (is("reserve")) {
    three.reserve(three.max_size() + 1);
  } else if (is("cast")) {
    std::__throw_bad_cast();
  } else if (is("long")) {
    std::__throw_runtime_error(std::string(600, 'x').c_str());
  } else if (is("null")) {
    std::__throw_invalid_argument(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "terminate") == 0) {
    throw 42;
  }
  if (argc == 2 && std::strcmp(argv[1], "nothrow") == 0) {
    void* block = ::operator new(TooMuch, std::nothrow);
    std::printf("nothrow=%s\n", block == nullptr ? "null" : "a block");
    return 0;
  }
  if (argc != 2 || !Fail(argv[1])) {
    std::printf("usage: leanrt.exe alloc|at|substr|reserve|cast|long|null|nothrow|terminate\n");
    return 2;
  }
  std::printf("survived\n");
  return 0;
}
