// The runtime pieces the shipped Windows programs carry in place of the C++
// runtime's own (platform/win32/lean_runtime.cpp), run under Wine in
// leanrt.exe, which links them as those programs do: each failure of the
// standard library reaches a handler as the class or the text the runtime
// would have given, and an exception nobody catches ends the program without
// a report of its type.
#include "tests/wine/wine_harness.h"

namespace {

class LeanRuntimeWine : public WineTest {};

TEST_F(LeanRuntimeWine, LibraryFailuresKeepTheirClassOrTextAndTerminateSaysNothing) {
  const std::string tool = StageTool("leanrt.exe");
  const CommandResult thrown = Wine({tool, "throws"});
  ASSERT_EQ(thrown.exitCode, 0) << thrown.out << thrown.err;
  std::string lines = "\n";
  for (char c : thrown.out) {
    if (c != '\r') lines += c;
  }
  // One line a failure: the caught class, or "error:" and what() (the
  // runtime's own texts, formatted by its %zu formatter); what() keeps
  // 511 characters of a longer text.
  for (const char* line : {
           "at=error:vector::_M_range_check: __n (which is 5) >= this->size() (which is 3)",
           "substr=error:basic_string::substr: __pos (which is 7) > this->size() (which is 3)",
           "reserve=error:vector::reserve",
           "logic=error:a logic error",
           "long=length 511",
           "null=error:",
           "alloc=bad_alloc",
           "array=bad_array_new_length",
           "cast=bad_cast",
           "typeid=bad_typeid",
           "exception=bad_exception",
       }) {
    EXPECT_NE(lines.find("\n" + std::string(line) + "\n"), std::string::npos) << line << lines;
  }

  const CommandResult terminated = Wine({tool, "terminate"});
  EXPECT_FALSE(terminated.timedOut);
  EXPECT_NE(terminated.exitCode, 0) << terminated.out << terminated.err;
  EXPECT_EQ(terminated.err.find("terminate called"), std::string::npos) << terminated.err;
  EXPECT_EQ(terminated.out.find("terminate called"), std::string::npos) << terminated.out;
}

}  // namespace
