// tools/deps.sh takes bookworm-backports only from the archive that the
// machine's own apt sources name for bookworm, and says what to do when they
// name none, never falling back to an address of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct SourcesCase {
  const char* name;
  const char* file;  // relative to apt's folder; "" for none
  const char* text;
  int status;
  const char* said;  // the archive printed, or a part of the advice
};

// Shown as its name in the test list and in failure messages.
void PrintTo(const SourcesCase& c, std::ostream* os) { *os << c.name; }

const SourcesCase SourcesCases[] = {
    {"Deb822", "sources.list.d/debian.sources",
     "Types: deb\n# http://snapshot.example/archive\nURIs: http://mirror.example/debian\n"
     "Suites: bookworm bookworm-updates\nComponents: main\n\n"
     "Types: deb\nURIs: http://mirror.example/debian-security\nSuites: bookworm-security\nComponents: main\n",
     0, "http://mirror.example/debian"},
    {"OneLineWithOptions", "sources.list",
     "deb http://mirror.example/debian-security bookworm-security main\n"
     "deb [arch=amd64 signed-by=/k.gpg] http://ftp.example/debian bookworm main contrib\n",
     0, "http://ftp.example/debian"},
    {"OnlySecurity", "sources.list", "deb http://mirror.example/debian-security bookworm-security main\n", 1,
     "name no Debian 12 (bookworm) archive"},
    {"AnotherRelease", "sources.list.d/debian.sources",
     "Types: deb\nURIs: http://mirror.example/debian\nSuites: trixie\nComponents: main\n", 1,
     "Add the bookworm-backports suite"},
    {"NoSources", "", "", 1, "name no Debian 12 (bookworm) archive"},
};

class DepsArchive : public ::testing::TestWithParam<SourcesCase> {};

TEST_P(DepsArchive, IsTheMachinesOwnBookwormArchiveOrAdvice) {
  const SourcesCase& c = GetParam();
  const fs::path etc = fs::temp_directory_path() / ("qm_deps_" + std::to_string(getpid()) + "_" + c.name);
  fs::remove_all(etc);
  fs::create_directories(etc / "sources.list.d");
  if (*c.file) std::ofstream(etc / c.file) << c.text;
  const std::string command = "QM_APT_ETC='" + etc.string() + "' bash '" QM_SOURCE_DIR "/tools/deps.sh' --archive 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[1024];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  fs::remove_all(etc);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << out;
  if (c.status == 0) {
    EXPECT_EQ(out, std::string(c.said) + "\n");
  } else {
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_EQ(out.find("deb.debian.org"), std::string::npos) << "no address of its own: " << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, DepsArchive, ::testing::ValuesIn(SourcesCases),
                         [](const ::testing::TestParamInfo<SourcesCase>& info) { return std::string(info.param.name); });

}  // namespace
