// leanrt: the Windows programs' own runtime pieces (platform/win32/
// lean_runtime.cpp) at work in a program of their own.
//
//   leanrt.exe throws      each library failure below, caught
//   leanrt.exe terminate   an exception nobody catches
//
// "throws" prints one line per failure, "<case>=<what it caught>": the
// caught class where it is one of <new>/<typeinfo>/<exception>, else
// "error:" and what() of the std::exception ("stdexcept:" where it is one
// of <stdexcept>, as the runtime's own pieces throw); "length" lines give
// the length of what(). Exit code 0. "terminate" ends the program as the
// terminate handler does (abort, no report of the exception's type).
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Runs `fail` and prints the line of what it threw.
template <typename Fail>
void Report(const char* name, const Fail& fail, bool lengthOnly = false) {
  try {
    fail();
    std::printf("%s=nothing thrown\n", name);
  } catch (const std::bad_array_new_length&) {
    std::printf("%s=bad_array_new_length\n", name);
  } catch (const std::bad_alloc&) {
    std::printf("%s=bad_alloc\n", name);
  } catch (const std::bad_cast&) {
    std::printf("%s=bad_cast\n", name);
  } catch (const std::bad_typeid&) {
    std::printf("%s=bad_typeid\n", name);
  } catch (const std::bad_exception&) {
    std::printf("%s=bad_exception\n", name);
  } catch (const std::logic_error& e) {
    std::printf("%s=stdexcept:%s\n", name, e.what());  // the runtime's own class, not the program's
  } catch (const std::runtime_error& e) {
    std::printf("%s=stdexcept:%s\n", name, e.what());
  } catch (const std::exception& e) {
    if (lengthOnly) {
      std::printf("%s=length %u\n", name, static_cast<unsigned>(std::strlen(e.what())));
    } else {
      std::printf("%s=error:%s\n", name, e.what());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "terminate") == 0) {
    throw 42;
  }
  if (argc != 2 || std::strcmp(argv[1], "throws") != 0) {
    std::printf("usage: leanrt.exe throws|terminate\n");
    return 2;
  }
  std::vector<int> three(3);
  volatile size_t five = 5, seven = 7;
  Report("at", [&] { three.at(five); });
  Report("substr", [&] { std::string("abc").substr(seven); });
  Report("reserve", [&] { three.reserve(three.max_size() + 1); });
  Report("logic", [] { std::__throw_logic_error("a logic error"); });
  Report("long", [] { std::__throw_runtime_error(std::string(600, 'x').c_str()); }, true);
  Report("null", [] { std::__throw_invalid_argument(nullptr); });
  Report("alloc", [] { std::__throw_bad_alloc(); });
  Report("array", [] { std::__throw_bad_array_new_length(); });
  Report("cast", [] { std::__throw_bad_cast(); });
  Report("typeid", [] { std::__throw_bad_typeid(); });
  Report("exception", [] { std::__throw_bad_exception(); });
  return 0;
}
