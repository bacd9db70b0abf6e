// The runtime pieces the shipped Windows programs carry in place of the C++
// runtime's own (platform/win32/lean_runtime.cpp), run under Wine in
// leanrt.exe, which links them as those programs do: each failure of the
// standard library ends the program with the installer's report of it (the
// "Application Error" box with the class or text the runtime's exception
// would have carried) and exit code 3, the nothrow new gives nullptr, and an
// exception nobody catches ends the program without a report of its type.
#include "tests/wine/wine_harness.h"

namespace {

class LeanRuntimeWine : public WineTest {};

TEST_F(LeanRuntimeWine, LibraryFailuresEndTheProgramWithTheReportAndTerminateSaysNothing) {
  const std::string tool = StageTool("leanrt.exe");
  struct Case {
    const char* failure;
    std::string report;  // the box's text
  };
  const Case cases[] = {
      {"alloc", "EOutOfMemory: Out of memory."},
      {"at", "Exception: vector::_M_range_check: __n (which is 5) >= this->size() (which is 3)."},
      {"substr", "Exception: basic_string::substr: __pos (which is 7) > this->size() (which is 3)."},
      {"reserve", "Exception: vector::reserve."},
      {"cast", "Exception: std::bad_cast."},
      // The report keeps 511 characters of a longer text.
      {"long", "Exception: " + std::string(500, 'x') + "."},
      {"null", "Exception: ."},
  };
  // One driver run for all: each failure is its own start of the program.
  std::string script = "timeout 60000\n";
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    script += "start " + tool + " ${WORK} " + c.failure + "\nbox 'Application Error' IDOK\nwaitexit 60000\n";
    seen.push_back("box 'Application Error' '" + c.report + "' -> IDOK");
    seen.push_back("exit 3");
  }
  const DriverRun run = Drive(script);
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, seen)) << run.Transcript();

  const CommandResult nothrow = Wine({tool, "nothrow"});
  EXPECT_EQ(nothrow.exitCode, 0) << nothrow.out << nothrow.err;
  EXPECT_NE(nothrow.out.find("nothrow=null"), std::string::npos) << nothrow.out;

  const CommandResult terminated = Wine({tool, "terminate"});
  EXPECT_FALSE(terminated.timedOut);
  EXPECT_NE(terminated.exitCode, 0) << terminated.out << terminated.err;
  EXPECT_EQ(terminated.err.find("terminate called"), std::string::npos) << terminated.err;
  EXPECT_EQ(terminated.out.find("terminate called"), std::string::npos) << terminated.out;
}

}  // namespace
