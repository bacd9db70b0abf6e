// Included first into every C++ file of the Windows builds (see
// CMakeLists.txt). The runtime's headers declare std::string's members as
// instantiated in the runtime library, so a statically linked program takes
// the library's object with all of them (and their unwind tables), used or
// not. The value -1 keeps every other such declaration and makes each file
// instantiate the std::string members it uses itself; the linker keeps one
// copy of each.
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
