// The command lines of lzh and mkdist as a script sees them: the exit status
// that --help documents (0 when done, 1 for a bad command line), never the
// parser's own codes, and --help with its examples.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;  // standard output and error together
};

Outcome RunTool(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& word : argv) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += (command.empty() ? "" : " ") + quoted + "'";
  }
  command += " </dev/null 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

struct ToolCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
  const char* said;  // a part of what it printed
};

// Shown as its name in the test list and in failure messages.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

#if defined(QM_LZH_TOOL) && defined(QM_MKDIST_TOOL)
const ToolCase ToolCases[] = {
    {"LzhHelp", {QM_LZH_TOOL, "--help"}, 0, "lzh x product.lzh product.bin 1048576"},
    {"LzhWithoutACommand", {QM_LZH_TOOL}, 1, "lzh: "},
    {"LzhUnknownOption", {QM_LZH_TOOL, "c", "--fast", "a", "b"}, 1, "lzh: "},
    {"LzhMissingArgument", {QM_LZH_TOOL, "x", "in"}, 1, "lzh: "},
    {"LzhTotalOutOfRange", {QM_LZH_TOOL, "x", "in", "out", "-1"}, 1, "(see --help)"},
    {"LzhMissingInput", {QM_LZH_TOOL, "c", "/nonexistent/in", "/nonexistent/out"}, 1, "lzh: "},
    {"MkdistHelp", {QM_MKDIST_TOOL, "--help"}, 0, "mkdist --verify dist/ --product my-product/"},
    {"MkdistVersion", {QM_MKDIST_TOOL, "--version"}, 0, "mkdist 1.0"},
    {"MkdistUnknownOption", {QM_MKDIST_TOOL, "--disk", "3"}, 1, "mkdist: "},
    {"MkdistDisksOutOfRange", {QM_MKDIST_TOOL, "--disks", "9", "a", "b", "c"}, 1, "(see --help)"},
    {"MkdistExcludedOptions", {QM_MKDIST_TOOL, "--disks", "2", "--volume-size", "1MB", "a", "b", "c"}, 1, "mkdist: "},
    {"MkdistNoPaths", {QM_MKDIST_TOOL, "--disks", "2"}, 1, "give INSTALLER PRODUCT OUTPUT"},
    // mkdist itself is a program but no Windows build's: it names no product.
    {"MkdistInstallerWithoutAProductRecord",
     {QM_MKDIST_TOOL, "--disks", "1", QM_MKDIST_TOOL, "/nonexistent/product", "/nonexistent/out"}, 1,
     "does not say which product it installs: it carries no product record (it is no PE program file)"},
};

class ToolCommandLine : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolCommandLine, EndsWithItsDocumentedStatus) {
  const ToolCase& c = GetParam();
  const Outcome outcome = RunTool(c.argv);
  EXPECT_EQ(outcome.status, c.status) << outcome.out;
  EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolCommandLine, ::testing::ValuesIn(ToolCases),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

TEST(ToolHelp, StatesTheExitStatus) {
  for (const char* tool : {QM_LZH_TOOL, QM_MKDIST_TOOL}) {
    const Outcome help = RunTool({tool, "--help"});
    EXPECT_NE(help.out.find("Exit status: 0 when done"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Examples:"), std::string::npos) << help.out;
  }
}
#endif

}  // namespace
