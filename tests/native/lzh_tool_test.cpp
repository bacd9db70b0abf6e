// The lzh command line, run as a program: `lzh x` on streams that are exact,
// longer than needed, cut short or empty, and both commands on a full disk.
// A failure exits non-zero with one line on stderr and leaves OUT as it was.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs the tool through the shell in a temporary folder of its own and judges it by exit status,
// stderr text, the output file and the names left in the folder. The fixture makes the folder and
// removes it, and Run turns a command into an Outcome. The tests put OldContent in the output
// before each command, so a failure that truncates or replaces the file shows up as a changed
// file.
const std::string OldContent = "the output of an earlier run";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct Outcome {
  // Stays -1 when the shell could not be started or did not exit normally.
  int status = -1;  // the exit status
  std::string err;  // what it wrote to stderr
};

class LzhToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lzh-tool-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string, and dir_ takes it only after success.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each argument is wrapped in single quotes for the shell, so spaces are fine but an argument
  // must not itself contain a single quote.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = "'" QM_LZH_TOOL "'";
    for (const std::string& a : args) command += " '" + a + "'";
    const fs::path err = dir_ / "stderr.txt";
    command += " 2>'" + err.string() + "'";
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes text = ReadFile(err);
    outcome.err.assign(text.begin(), text.end());
    // The capture file lies in the same folder the tests list with Names, so it has to go before
    // they compare the names.
    fs::remove(err);
    return outcome;
  }

  fs::path dir_;
};

TEST_F(LzhToolTest, ExpandFailsOnAStreamThatRunsOutAndLeavesTheOutputAsItWas) {
  const std::string vectors = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
  const Bytes raw = ReadFile(vectors + "text-small.raw");
  const Bytes packed = ReadFile(vectors + "text-small.lzh");
  ASSERT_FALSE(packed.empty());
  const size_t total = raw.size();
  const auto cut = [&](size_t n) { return Bytes(packed.begin(), packed.begin() + static_cast<long>(n)); };
  Bytes longer = packed;
  // These three extra bytes are the ones counted in the "3 bytes of" note expected below.
  longer.insert(longer.end(), {'x', 'y', 'z'});

  struct Case {
    const char* name;
    Bytes stream;
    size_t total;
    bool ok;
    std::string err;  // a part of the line on stderr; "" for none
  };
  const std::string ranOut = "ran out after its ";
  const Case cases[] = {
      {"exact", packed, total, true, ""},
      {"longer than needed", longer, total, true, "note: 3 bytes of"},
      {"empty, nothing to expand", {}, 0, true, ""},
      {"last byte missing", cut(packed.size() - 1), total, false, ranOut + std::to_string(packed.size() - 1) + " bytes"},
      {"half", cut(packed.size() / 2), total, false, ranOut + std::to_string(packed.size() / 2) + " bytes"},
      {"one byte", cut(1), total, false, ranOut + "1 bytes"},
      {"empty", {}, total, false, ranOut + "0 bytes, before " + std::to_string(total) + " bytes"},
      {"total beyond what it holds", packed, total + 1000, false, ranOut + std::to_string(packed.size()) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir_ / "in.lzh", out = dir_ / "out.bin";
    WriteFile(in, c.stream);
    // Written again for each case, because a case that succeeds leaves its decoded bytes in the
    // same file.
    WriteFile(out, OldContent);
    const Outcome outcome = Run({"x", in.string(), out.string(), std::to_string(c.total)});
    if (c.ok) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      // With a total of 0 this expects an empty file, so success replaces the old content even
      // when nothing is expanded.
      EXPECT_TRUE(ReadFile(out) == Bytes(raw.begin(), raw.begin() + static_cast<long>(c.total)));
    } else {
      EXPECT_NE(outcome.status, 0);
      EXPECT_EQ(ReadFile(out), Bytes(OldContent.begin(), OldContent.end()));
    }
    if (c.err.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
      // The first newline must also be the last character, which rules out both a second line and
      // a missing line end.
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    }
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"in.lzh", "out.bin"})) << "no temporary file is left";
  }
}

// Unmounts the small file system on every way out of the test.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0;
    // Taken straight after mount, before another call can change errno; the text means something
    // only when mounted_ is false.
    error_ = std::strerror(errno);
  }
  // The object is local to the test body, so this runs before TearDown, whose remove_all could not
  // delete a folder that is still a mount point. If the plain unmount fails, for instance because
  // a file is still open, MNT_DETACH takes the mount out of the tree at once.
  ~SmallDisk() {
    if (mounted_ && umount(at_.c_str()) != 0) umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(LzhToolTest, AFullDiskFailsBothCommandsAndLeavesTheOutputAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a 1 MB tmpfs to fill needs root";
  const fs::path disk = dir_ / "disk";
  SmallDisk small(disk);
  ASSERT_TRUE(small.Mounted()) << "cannot mount a 1 MB tmpfs on " << disk << ": " << small.Error();

  // Two megabytes each way: zeros expanded from a short stream, and random
  // bytes that code to a stream about as long.
  const Bytes zeros(2 << 20, 0);
  // Both inputs are written outside the small disk, so its 1 MB is used by the output alone: 2 <<
  // 20 is 2097152 bytes, twice what fits.
  WriteFile(dir_ / "zeros.lzh", LzhPack(zeros.data(), zeros.size(), LzhParse::Greedy));
  Bytes noise(2 << 20);
  std::mt19937 engine(7);
  for (auto& b : noise) b = static_cast<uint8_t>(engine() >> 24);
  WriteFile(dir_ / "noise.bin", noise);

  const fs::path out = disk / "out.bin";
  const std::vector<std::vector<std::string>> commands = {
      {"x", (dir_ / "zeros.lzh").string(), out.string(), std::to_string(zeros.size())},
      {"c", "--greedy", (dir_ / "noise.bin").string(), out.string()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    WriteFile(out, OldContent);
    const Outcome outcome = Run(args);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find("cannot write '" + out.string() + "': No space left on device"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(out), Bytes(OldContent.begin(), OldContent.end()));
    // A partial file left here would also take room from the command that runs next.
    EXPECT_EQ(Names(disk), std::set<std::string>{"out.bin"}) << "no temporary file is left";
  }
}

}  // namespace
