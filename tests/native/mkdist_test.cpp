#include "tools/mkdist/packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "format/crc32.h"
#include "format/dist_block.h"
#include "format/file_crcs.h"
#include "format/little_endian.h"
#include "lzh/lzhuf.h"
#include "package/catalog.h"
#include "tests/native/case_name.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using distfix::CutArchiveKeepingTheBlockSound;
using distfix::InstallerParts;
using distfix::ReadAll;
using distfix::Rejoin;
using distfix::Split;
using distfix::WriteAll;

// The same seed gives the same bytes on each run, so a test can write a file again exactly as
// SetUp did. The compressible form walks through a text of 24 characters with a jitter of 0 to 2,
// which leaves many repeats for the packer; the other takes the top byte of each random number and
// hardly shrinks.
Bytes Pattern(size_t size, uint32_t seed, bool compressible) {
  std::mt19937 engine(seed);
  Bytes out(size);
  for (size_t k = 0; k < size; ++k) {
    out[k] = compressible ? static_cast<uint8_t>("Quelmar! desktop shell. "[(k + engine() % 3) % 24])
                          : static_cast<uint8_t>(engine() >> 24);
  }
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `name` in upper or lower case (ASCII), for the product files that are
// found whatever the case of their name.
std::string Upper(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}
std::string Lower(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// The fixed product file names of the description the build was made for.
const std::string kMainExe = QM_MainExeName;
const std::string kDriver = QM_DriverName;
const std::string kScript = QM_RegistryScriptName;
const std::string kTaskManager = QM_TaskManagerName;
const std::string kDriverInProduct = Lower(kDriver);  // the product folder names it in lower case
const std::string kHelper = Upper(QM_WindowsHelperName);  // the Windows folder's file, in capitals

// disk<k>/<volume k>, as the messages name a volume.
std::string VolumeName(int k) { return distfix::Volume(fs::path(), k).generic_string(); }

// Every file under `root` with its contents, by path relative to it, and
// every folder (contents "<folder>").
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Folders get an entry of their own so that an empty folder that appears or vanishes changes the
  // map. Relative names with forward slashes let trees taken at different times be compared
  // directly.
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      tree[name] = "<folder>";
    } else {
      const Bytes bytes = ReadAll(e.path());
      tree[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

// The entries of `tree` that are not `under` and do not lie inside it.
std::map<std::string, std::string> Outside(const std::map<std::string, std::string>& tree, const std::string& under) {
  std::map<std::string, std::string> rest;
  for (const auto& [name, bytes] : tree) {
    // The slash added to the prefix matters: without it, leaving out "dist" would also leave out a
    // neighbour such as "dist2", and a change there would be missed.
    if (name != under && name.rfind(under + "/", 0) != 0) rest[name] = bytes;
  }
  return rest;
}

class MkdistTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qm_mkdist_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "product");
    // A program carrying the build's product record, then bytes of its own.
    Bytes installer = pefix::RecordPe();
    const Bytes rest = Pattern(3000, 1, false);
    installer.insert(installer.end(), rest.begin(), rest.end());
    WriteAll(root_ / "SETUP.EXE", installer);
    Bytes main = Pattern(20000, 2, false);
    main[0] = 'M';
    main[1] = 'Z';
    WriteAll(Product() / kMainExe, main);
    WriteAll(Product() / "README.TXT", Pattern(40000, 3, true));
    WriteAll(Product() / kDriverInProduct, Pattern(5000, 4, false));
    WriteAll(Product() / kHelper, Pattern(7000, 5, false));
    WriteAll(Product() / "EMPTY.DTP", {});
    WriteAll(Product() / kScript, Pattern(300, 6, true));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Product() const { return root_ / "product"; }
  fs::path Dist() const { return root_ / "dist"; }

  // Five disks by default. A test that passes 0 sets volumeSize instead and lets the size decide
  // the number.
  packer::BuildOptions Options(int disks = 5) const {
    packer::BuildOptions options;
    options.installer = root_ / "SETUP.EXE";
    options.product = Product();
    options.output = Dist();
    options.disks = disks;
    return options;
  }

  // Nothing but the inputs is left in the work folder.
  void ExpectNothingWritten() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Comparing for equality works both ways: a hidden work folder left behind fails the check,
    // and so does an input that has gone missing.
    EXPECT_EQ(names, (std::vector<std::string>{"SETUP.EXE", "product"}));
  }

  fs::path root_;
};

TEST_F(MkdistTest, BuildsFiveDisksThatTheInstallersReaderAndDecoderAccept) {
  const packer::Summary summary = packer::Build(Options());
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(fs::is_regular_file(distfix::Volume(Dist(), k))) << k;
  }
  EXPECT_FALSE(fs::exists(Dist() / "disk6"));

  // SETUP.EXE is the installer unchanged, zeros up to a length that is a
  // multiple of 8, then the file CRC table, the block and the catalogue.
  const Bytes setup = ReadAll(Dist() / "disk1" / "SETUP.EXE");
  const Bytes installer = ReadAll(root_ / "SETUP.EXE");
  const size_t appended = FileCrcTableSize(5) + DistBlockSize + 5 * 58 + 6;
  const size_t padding = SignaturePaddingFor(installer.size() + appended);
  ASSERT_EQ(setup.size(), installer.size() + padding + appended);
  EXPECT_EQ(setup.size() % 8, 0u);
  EXPECT_TRUE(std::equal(installer.begin(), installer.end(), setup.begin()));
  const auto end = setup.begin() + static_cast<std::ptrdiff_t>(installer.size());
  EXPECT_EQ(Bytes(end, end + static_cast<std::ptrdiff_t>(padding)), Bytes(padding, 0));
  ASSERT_TRUE(ParseCatalogBytes(setup.data(), setup.size()).Ok());
  std::vector<std::string> names;
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) names.push_back(EntryName(*e));
  // Ascending order of the upper-cased names; the main executable is not catalogued.
  std::vector<std::string> expectedNames = {kDriverInProduct, "EMPTY.DTP", kHelper, kScript, "README.TXT"};
  std::sort(expectedNames.begin(), expectedNames.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(FileCatalog.head->offset, 20000);
  EXPECT_EQ(TotalUnpackedSize, 20000 + 5000 + 0 + 7000 + 300 + 40000);
  ReleaseCatalog();

  // The volumes are near-equal slices of the archive.
  ASSERT_EQ(summary.volumeSizes.size(), 5u);
  EXPECT_LE(summary.volumeSizes.front() - summary.volumeSizes.back(), 5u);
  EXPECT_LT(summary.archiveSize, summary.total);

  // The block between the image and the records describes the disks.
  const DistBlockFound found = CheckDistBlock(setup.size(), distfix::Over(setup));
  ASSERT_EQ(found.state, DistBlockState::Present) << found.reason;
  EXPECT_EQ(found.tablePosition, installer.size() + padding);
  EXPECT_EQ(found.position, installer.size() + padding + FileCrcTableSize(5));
  // Each file's CRC, in catalogue order, as ReadCatalog gives it.
  ASSERT_TRUE(ParseCatalogBytes(setup.data(), setup.size()).Ok());
  std::vector<uint32_t> crcs;
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) {
    EXPECT_TRUE(e->crcKnown);
    const Bytes file = ReadAll(Product() / EntryName(*e));
    EXPECT_EQ(e->crc, Crc32Update(0, file.data(), file.size())) << EntryName(*e);
    crcs.push_back(e->crc);
  }
  ReleaseCatalog();
  EXPECT_EQ(found.fileCrcs, crcs);
  // The summary that mkdist prints after building names the same table.
  EXPECT_EQ(summary.fileCrcs, crcs);
  EXPECT_EQ(found.block.volumeCount, 5u);
  EXPECT_EQ(found.block.archiveSize, summary.archiveSize);
  EXPECT_EQ(found.block.unpackedSize, summary.total);
  for (int k = 0; k < 5; ++k) {
    const Bytes volume = ReadAll(Dist() / summary.volumes[static_cast<size_t>(k)]);
    EXPECT_EQ(found.block.volumeSize[k], volume.size()) << k;
    EXPECT_EQ(found.block.volumeCrc[k], Crc32Update(0, volume.data(), volume.size())) << k;
  }
  EXPECT_EQ(found.block.volumeSize[5], 0u);

  const packer::Summary verified = packer::Verify(Dist(), Product());
  EXPECT_EQ(verified.files.size(), 5u);
  EXPECT_EQ(verified.archiveSize, summary.archiveSize);
  const packer::Summary listed = packer::List(Dist());
  EXPECT_EQ(listed.block.state, DistBlockState::Present);
  EXPECT_EQ(listed.mainSize, 20000u);
  EXPECT_EQ(listed.files.back().name, expectedNames.back());
}

// The files the completion and the desktop options take by their fixed
// names: one line for each that the product lacks, and the distribution is
// made all the same.
TEST_F(MkdistTest, AProductWithoutAFileADesktopOptionNeedsIsPackedWithOneWarningLineEach) {
  // The product has its shell program, which in some products is the main
  // executable itself; only the Task Manager is missing.
  if (Upper(QM_ShellProgramName) != Upper(kMainExe)) WriteAll(Product() / QM_ShellProgramName, {2});
  const packer::Summary summary = packer::Build(Options(1));
  EXPECT_EQ(summary.warnings, (std::vector<std::string>{
                                  "the product folder has no " + kTaskManager +
                                  ": the option to replace the Task Manager copies it over the system's"}));
  fs::remove_all(Dist());
  fs::remove(Product() / kScript);
  fs::remove(Product() / kDriverInProduct);
  WriteAll(Product() / Lower(kTaskManager), {1});
  const packer::Summary fewer = packer::Build(Options(1));
  ASSERT_EQ(fewer.warnings.size(), 2u);
  EXPECT_NE(fewer.warnings[0].find("no " + kScript + ": the option to replace the Task Manager schedules it"),
            std::string::npos) << fewer.warnings[0];
  EXPECT_NE(fewer.warnings[1].find("no " + kDriver + ": the installation copies it to the drivers folder"),
            std::string::npos) << fewer.warnings[1];
}

// --volume-size as a maker gives it to the mkdist program: no disk folder
// holds more than the size, SETUP.EXE on disk 1 included; disk 1 and every
// further disk but the last are filled to it, and --verify accepts the
// distribution. A size that SETUP.EXE alone exceeds is refused with one line
// and nothing written. Each size is set from SETUP.EXE's and the archive's
// sizes on one disk.
struct VolumeSizeCase {
  const char* what;
  bool tiny;  // the product is its main executable alone, of 2000 bytes
  uint64_t (*size)(uint64_t setup, uint64_t archive);
  size_t disks;         // the disk folders made
  const char* refused;  // part of the one line of a refusal; nullptr: made
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const VolumeSizeCase& c, std::ostream* os) { *os << c.what; }

const VolumeSizeCase VolumeSizeCases[] = {
    {"a tiny product with room to spare", true, [](uint64_t s, uint64_t a) { return s + a + 1000; }, 1, nullptr},
    {"disk 1 filled exactly", false, [](uint64_t s, uint64_t a) { return s + a; }, 1, nullptr},
    {"one byte more than disk 1 holds", false, [](uint64_t s, uint64_t a) { return s + a - 1; }, 2, nullptr},
    {"a product over four disks", false, [](uint64_t s, uint64_t a) { return (s + a) / 4 + 1; }, 4, nullptr},
    {"SETUP.EXE alone fills disk 1", true, [](uint64_t s, uint64_t) { return s; }, 2, nullptr},
    {"one byte too small for SETUP.EXE", true, [](uint64_t s, uint64_t) { return s - 1; }, 0,
     "more than the volume size of"},
};

class MkdistVolumeSizeTest : public MkdistTest, public testing::WithParamInterface<VolumeSizeCase> {
 protected:
  struct Outcome {
    int status = -1;
    std::string out, err;
  };

  // The mkdist program with `args`; its output is kept outside root_.
  Outcome Mkdist(const std::vector<std::string>& args) const {
    std::string command = QM_MKDIST_TOOL;
    for (const std::string& arg : args) command += " '" + arg + "'";
    const fs::path out = root_.string() + ".out", err = root_.string() + ".err";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes o = ReadAll(out), e = ReadAll(err);
    outcome.out.assign(o.begin(), o.end());
    outcome.err.assign(e.begin(), e.end());
    fs::remove(out);
    fs::remove(err);
    return outcome;
  }
};

TEST_P(MkdistVolumeSizeTest, NoDiskHoldsMoreThanTheSizeGiven) {
  const VolumeSizeCase& c = GetParam();
  if (c.tiny) {
    fs::remove_all(Product());
    fs::create_directories(Product());
    Bytes main = Pattern(2000, 2, false);
    main[0] = 'M';
    WriteAll(Product() / kMainExe, main);
  }
  packer::BuildOptions one = Options(1);
  one.output = root_ / "one";
  packer::Build(one);
  const uint64_t setup = fs::file_size(distfix::Setup(one.output));
  const uint64_t archive = fs::file_size(distfix::Volume(one.output, 1));
  fs::remove_all(one.output);
  const uint64_t limit = c.size(setup, archive);

  const Outcome made = Mkdist({"--volume-size", std::to_string(limit), (root_ / "SETUP.EXE").string(),
                               Product().string(), Dist().string()});
  if (c.refused != nullptr) {
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err.rfind("mkdist: ", 0), 0u) << made.err;
    EXPECT_NE(made.err.find(c.refused), std::string::npos) << made.err;
    EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
    ExpectNothingWritten();
    return;
  }
  ASSERT_EQ(made.status, 0) << made.err;
  // What each disk folder holds, disk1/ onwards; nothing else is made.
  std::vector<uint64_t> totals;
  for (fs::path folder; fs::is_directory(folder = Dist() / ("disk" + std::to_string(totals.size() + 1)));) {
    uint64_t total = 0;
    for (const auto& file : fs::directory_iterator(folder)) total += file.file_size();
    totals.push_back(total);
  }
  ASSERT_EQ(totals.size(), c.disks) << "limit " << limit;
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(Dist()), fs::directory_iterator())), c.disks);
  for (size_t k = 0; k < totals.size(); ++k) {
    EXPECT_LE(totals[k], limit) << "disk " << k + 1;
    if (k + 1 < totals.size()) {
      EXPECT_EQ(totals[k], limit) << "disk " << k + 1 << " is not filled";
    }
  }
  EXPECT_EQ(std::accumulate(totals.begin(), totals.end(), uint64_t{0}), setup + archive);
  const Outcome verified = Mkdist({"--verify", Dist().string(), "--product", Product().string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_NE(verified.out.find("verified: every checksum matches"), std::string::npos) << verified.out;
}
INSTANTIATE_TEST_SUITE_P(Sizes, MkdistVolumeSizeTest, testing::ValuesIn(VolumeSizeCases), NamedByWhat());

// The output table: whatever the output names, a refusal leaves every file
// and folder as it was, and a success changes nothing but the output.
// Builds with `output` as given on the command line, from the work folder.
struct OutputCase {
  const char* what;
  const char* output;  // relative to the work folder, which is the current folder
  bool force;
  // May be nullptr, which gives an empty function; the test looks before it calls.
  std::function<void(MkdistTest&)> arrange;
  const char* refusal;  // part of the message, or nullptr when the build succeeds
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

// Two disks, while the tested build makes three, so the presence of disk3 afterwards shows that
// the new distribution took the old one's place.
void EarlierDistribution(MkdistTest& t) { packer::Build(t.Options(2)); }
void OtherFiles(MkdistTest& t) {
  fs::create_directories(t.Dist() / "notes");
  WriteAll(t.Dist() / "notes" / "keep.txt", {1, 2, 3});
}
// The extra file lies inside disk2, a folder that belongs to a distribution, so looking at the
// names in the top folder alone would not reveal it.
void DistributionAndMore(MkdistTest& t) {
  packer::Build(t.Options(2));
  WriteAll(t.Dist() / "disk2" / "README.TXT", {4});
}

// Many outputs appear with and without force, to show that force replaces an earlier distribution
// and lifts none of the other refusals. The trailing slashes check that the same folder is
// recognised however it is spelled.
const OutputCase OutputCases[] = {
    {"the current folder", ".", false, nullptr, "is the current folder"},
    {"the current folder with force", ".", true, nullptr, "is the current folder"},
    {"the current folder and a slash with force", "./", true, nullptr, "is the current folder"},
    {"the parent folder with force", "..", true, nullptr, "contains the current folder"},
    {"a new folder", "dist/", false, nullptr, nullptr},
    {"an empty folder", "dist/", false, [](MkdistTest& t) { fs::create_directories(t.Dist()); }, nullptr},
    {"an earlier distribution", "dist//", false, EarlierDistribution, "not empty"},
    {"an earlier distribution with force", "dist/", true, EarlierDistribution, nullptr},
    {"the product folder", "product", false, nullptr, "is the product folder"},
    {"the product folder with force", "product/", true, nullptr, "is the product folder"},
    {"a folder inside the product with force", "product/dist", true, nullptr, "lies inside the product folder"},
    {"a folder of other files", "dist", false, OtherFiles, "not empty"},
    {"a folder of other files with force", "dist", true, OtherFiles, "holds more than a distribution"},
    {"a distribution and more with force", "dist/", true, DistributionAndMore, "holds more than a distribution"},
    {"the installer with force", "SETUP.EXE", true, nullptr, "contains the installer"},
    {"a product file with force", "product/README.TXT", true, nullptr, "lies inside the product folder"},
};

class MkdistOutputTest : public MkdistTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(MkdistOutputTest, AnOutputThatHoldsOtherFilesIsNeverTouched) {
  const OutputCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  const auto before = Tree(root_);
  packer::BuildOptions options = Options(3);
  options.installer = "SETUP.EXE";
  options.product = "product";
  options.output = c.output;
  options.force = c.force;
  try {
    packer::Build(options);
    EXPECT_EQ(c.refusal, nullptr) << "built";
  } catch (const packer::PackError& e) {
    if (c.refusal == nullptr) {
      ADD_FAILURE() << e.what();
    } else {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
  fs::current_path(saved);
  const auto after = Tree(root_);
  if (c.refusal != nullptr) {
    EXPECT_EQ(after, before);
  } else {
    EXPECT_EQ(Outside(after, "dist"), Outside(before, "dist"));
    EXPECT_TRUE(fs::exists(distfix::Volume(Dist(), 3)));
    EXPECT_FALSE(fs::exists(Dist() / "disk4"));
    EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
  }
}
INSTANTIATE_TEST_SUITE_P(Outputs, MkdistOutputTest, testing::ValuesIn(OutputCases), NamedByWhat());

struct BadInputCase {
  const char* what;
  // Gets the fixture and the options, since some cases spoil a file and others spoil a setting.
  std::function<void(MkdistTest&, packer::BuildOptions&)> arrange;
  const char* expected;  // part of the message
  bool outputKept = false;  // an output that was there stays as it was
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.what; }

const BadInputCase BadInputCases[] = {
    {"missing main executable", [](MkdistTest& t, auto&) { fs::remove(t.Product() / kMainExe); },
     "no main executable"},
    {"missing installer", [](MkdistTest&, auto& o) { o.installer = o.installer.parent_path() / "NONE.EXE"; },
     "does not exist"},
    {"reserved device name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "aux.dll", {1}); },
     "reserved device name"},
    {"backslash in a name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "..\\WIN.INI", {1}); },
     "contains the character '\\'"},
    {"equals sign in a name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "A=B.TXT", {1}); }, "'='"},
    {"a line end in a name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "LINE\nEND.TXT", {1}); },
     "'LINE\\x0AEND.TXT'"},
    {"superscript port name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "LPT\xB9.DAT", {1}); },
     "reserved device name LPT\\xB9"},
    {"an unreadable product file",
     [](MkdistTest& t, auto&) { fs::create_symlink("/proc/self/mem", t.Product() / "BROKEN.DAT"); },
     "/BROKEN.DAT': "},
    // A file whose size is not what reading it gives: the kernel's status
    // file says 0 bytes and reads as many lines, as a file that another
    // program is still writing grows under the reader.
    {"a file that changes while it is read",
     [](MkdistTest& t, auto&) { fs::create_symlink("/proc/self/status", t.Product() / "STATUS.TXT"); },
     "/STATUS.TXT' changed while it was read"},
    {"name of 50 characters",
     [](MkdistTest& t, auto&) { WriteAll(t.Product() / (std::string(46, 'L') + ".TXT"), {1}); }, "at most 49"},
    {"names differing in case only", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "readme.txt", {1}); },
     "letter case"},
    {"a subfolder", [](MkdistTest& t, auto&) { fs::create_directory(t.Product() / "SUB"); }, "not a file"},
    {"more than 65535 files",
     [](MkdistTest& t, auto&) {
       for (int k = 0; k < 65535; ++k) std::ofstream(t.Product() / ("F" + std::to_string(k)));
     },
     "at most 65535"},
    {"stream of 2 GiB",
     [](MkdistTest& t, auto&) {
       std::ofstream(t.Product() / "HUGE.DAT");
       fs::resize_file(t.Product() / "HUGE.DAT", uint64_t{1} << 31);  // sparse: costs no disk
     },
     "below 2 GiB"},
    // Disk 1 has room for SETUP.EXE and a few hundred bytes of the archive,
    // each further disk for about 5.5 KB: six disks hold far less than its
    // 48 KB.
    {"more than 6 volumes",
     [](MkdistTest&, auto& o) {
       o.disks = 0;
       o.volumeSize = fs::file_size(o.installer) + 1000;
     },
     "at most 6 volumes"},
    {"a volume size smaller than SETUP.EXE",
     [](MkdistTest&, auto& o) {
       o.disks = 0;
       o.volumeSize = fs::file_size(o.installer);
     },
     "more than the volume size of"},
    {"7 disks", [](MkdistTest&, auto& o) { o.disks = 7; }, "at most 6 volumes"},
    {"an installer without a product record",
     [](MkdistTest& t, auto&) { WriteAll(t.root_ / "SETUP.EXE", pefix::MinimalPe()); },
     "does not say which product it installs: it carries no product record"},
    {"an installer that is no program",
     [](MkdistTest& t, auto&) { WriteAll(t.root_ / "SETUP.EXE", Pattern(3000, 1, false)); }, "no PE program file"},
    {"an installer whose record is of another version",
     [](MkdistTest& t, auto&) {
       std::string record = ProductRecordText(pefix::BuildsNames());
       record.replace(0, record.find('\n'), "QMNAMES 2");
       WriteAll(t.root_ / "SETUP.EXE", pefix::RecordPe(record));
     },
     "its product record is damaged: the product record is of version 2"},
    {"an installer whose record lies outside its section",
     [](MkdistTest& t, auto&) {
       Bytes installer = pefix::RecordPe();
       pefix::Put32(installer, pefix::ResourceRawAt + pefix::ResourceDataEntryAt + 4, 0x10000);  // the data's size
       WriteAll(t.root_ / "SETUP.EXE", installer);
     },
     "its product record cannot be read"},
    {"output exists and is not empty",
     [](MkdistTest& t, auto&) {
       fs::create_directories(t.Dist());
       WriteAll(t.Dist() / "keep.txt", {1});
     },
     "not empty", true},
};

class MkdistBadInputTest : public MkdistTest, public testing::WithParamInterface<BadInputCase> {};

TEST_P(MkdistBadInputTest, IsRefusedWithOneLineAndNothingWritten) {
  const BadInputCase& c = GetParam();
  packer::BuildOptions options = Options();
  c.arrange(*this, options);
  try {
    packer::Build(options);
    ADD_FAILURE() << "no error";
  } catch (const packer::PackError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // A file name may hold a line end itself, so the message has to show it in escaped form to
    // stay on one line.
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
  // In this case the output folder was there before the build, so the list of names in the work
  // folder cannot be used; the test looks for the file kept and for a disk folder that must not
  // have been made.
  if (c.outputKept) {
    EXPECT_TRUE(fs::exists(Dist() / "keep.txt"));
    EXPECT_FALSE(fs::exists(Dist() / "disk1"));
  } else {
    ExpectNothingWritten();
  }
}
INSTANTIATE_TEST_SUITE_P(Inputs, MkdistBadInputTest, testing::ValuesIn(BadInputCases), NamedByWhat());

// Folders beside the output that a killed run left: only one that is
// provably a work folder of mkdist for this output (its name, its marker
// file, its run ended) is removed, whatever it holds.
struct LeftoverCase {
  const char* what;
  const char* name;
  const char* marker;  // the marker file's text; nullptr: none
  bool locked;         // its run still holds the marker's lock
  bool removed;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.what; }

// The first case has everything that marks a folder as abandoned. Each of the others differs from
// it in one respect, the lock, the marker, its text, the output's name or the end of the folder's
// name, and that one difference must be enough to keep the folder.
const LeftoverCase LeftoverCases[] = {
    {"a killed run's folder", ".dist.mkdist-4242-0", "mkdist work folder\n", false, true},
    {"a run that is still going", ".dist.mkdist-4242-0", "mkdist work folder\n", true, false},
    {"no marker", ".dist.mkdist-4242-0", nullptr, false, false},
    {"a marker of another text", ".dist.mkdist-4242-0", "notes\n", false, false},
    {"another output's folder", ".other.mkdist-4242-0", "mkdist work folder\n", false, false},
    {"a name that only begins like one", ".dist.mkdist-4242-0-old", "mkdist work folder\n", false, false},
};

class MkdistLeftoverTest : public MkdistTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(MkdistLeftoverTest, AFolderAKilledRunLeftIsRemovedAndNothingThatMerelyLooksLikeOne) {
  const LeftoverCase& c = GetParam();
  const fs::path left = root_ / c.name;
  // The leftover holds a partly written disk, so removing it has to cope with nested contents.
  fs::create_directories(left / "new" / "disk1");
  WriteAll(left / "new" / "disk1" / "SETUP.EXE", Pattern(100, 9, false));
  int lock = -1;
  if (c.marker != nullptr) {
    WriteAll(left / "mkdist.lock", Text(c.marker));
    // A flock lock belongs to the opened file and not to the process, so a lock taken through this
    // descriptor also stands in the way of the packer when it opens the marker itself in the same
    // process.
    lock = ::open((left / "mkdist.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (c.locked) {
      ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    }
  }
  const packer::Summary summary = packer::Build(Options(2));
  // Closing gives the lock up, so it has to wait until the build is over; closed earlier, the
  // locked case would look like a run that has ended.
  if (lock >= 0) ::close(lock);
  EXPECT_EQ(fs::exists(left), !c.removed);
  // The summary has to report the removal as well, and to report nothing when the folder was kept.
  EXPECT_EQ(summary.leftoversRemoved, c.removed ? std::vector<fs::path>{left} : std::vector<fs::path>{});
  EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
}
INSTANTIATE_TEST_SUITE_P(Leftovers, MkdistLeftoverTest, testing::ValuesIn(LeftoverCases), NamedByWhat());

// Killed between moving the earlier distribution aside and moving the new
// one in: a later run puts the earlier one back before it looks at the
// output, so without --force it is refused and nothing is lost.
TEST_F(MkdistTest, AnEarlierDistributionAKilledRunHadMovedAsideIsPutBack) {
  packer::Build(Options(2));
  const auto earlier = Tree(Dist());
  const fs::path left = root_ / ".dist.mkdist-4242-0";
  fs::create_directories(left);
  WriteAll(left / "mkdist.lock", Text("mkdist work folder\n"));
  // This recreates the moment of the kill: the output is gone and its contents lie under "old" in
  // a marked work folder that nobody has locked.
  fs::rename(Dist(), left / "old");
  try {
    packer::Build(Options(3));
    ADD_FAILURE() << "built over the earlier distribution without --force";
  } catch (const packer::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
  }
  // Comparing whole trees shows that the files came back unchanged and under their own names, not
  // just that some output exists.
  EXPECT_EQ(Tree(Dist()), earlier);
  EXPECT_FALSE(fs::exists(left));
}

// SIGINT or SIGTERM while the disks are written and checked: the run ends
// by that signal, the output is not made and nothing is left beside it.
// The signal is sent once the work folder is seen; a run that finished
// before it was seen is tried again with a larger product.
class MkdistSignalTest : public MkdistTest, public testing::WithParamInterface<int> {};

TEST_P(MkdistSignalTest, ASignalWhileTheDisksAreWrittenLeavesNothingBehind) {
  const int signal = GetParam();
  int status = 0;
  bool sent = false;
  // Tries 2, 4, 8 and 16 MiB in turn. A larger product keeps the run busy for longer, which gives
  // the loop below a better chance to see the work folder in time.
  for (size_t size = size_t{1} << 21; !sent && size <= size_t{1} << 24; size *= 2) {
    // A run that finished before it was seen has left a complete dist, which would make the next
    // run refuse its output, so each try starts from fresh inputs.
    TearDown();
    SetUp();
    WriteAll(Product() / "BIG.DAT", Pattern(size, 7, false));
    // The tool runs as a process of its own, because the signal is meant to end it and would
    // otherwise end the tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      // Set QM_DEBUG in the environment to see the tool's messages when this test fails.
      if (!std::getenv("QM_DEBUG")) ::dup2(null, 2);
      ::execl(QM_MKDIST_TOOL, "mkdist", "--disks", "3", (root_ / "SETUP.EXE").c_str(), Product().c_str(),
              Dist().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // waitpid with WNOHANG returns 0 as long as the child runs. When the child ends first, this
    // call collects it, sent stays false and the next size is tried.
    while (!sent && ::waitpid(child, &status, WNOHANG) == 0) {
      for (const auto& e : fs::directory_iterator(root_)) {
        if (e.path().filename().string().rfind(".dist.mkdist-", 0) == 0) sent = ::kill(child, signal) == 0;
      }
      ::usleep(500);
    }
    // After the signal the child still has to clean up, so this call waits for its end; looking at
    // the folder before that would be too early.
    if (sent) ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(sent) << "the work folder was never seen";
  // The tool must die by the signal itself. Cleaning up and then exiting with a code would leave
  // WIFSIGNALED false, and a calling shell could not tell that the run was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  ExpectNothingWritten();
}
INSTANTIATE_TEST_SUITE_P(Signals, MkdistSignalTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

TEST_F(MkdistTest, VerifyFindsDamagedDistributionsAndNamesTheDisk) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dist)> damage;
    std::string expected;
  };
  const auto flip = distfix::FlipByte;
  const auto volume = distfix::Volume;
  const std::vector<Case> cases = {
      {"a byte flipped in volume 3", [&](const fs::path& d) { flip(volume(d, 3), 100); },
       "disk 3 (" + VolumeName(3) + ") is damaged: its CRC-32"},
      {"last volume cut short", [&](const fs::path& d) { fs::resize_file(volume(d, 5), fs::file_size(volume(d, 5)) - 3); },
       "disk 5 (" + VolumeName(5) + ") is damaged: it holds"},
      {"bytes added to a volume", [&](const fs::path& d) { std::ofstream(volume(d, 5), std::ios::app) << "xyz"; },
       "disk 5 (" + VolumeName(5) + ") is damaged"},
      {"a volume missing in the middle", [&](const fs::path& d) { fs::remove(volume(d, 3)); }, "volume 3 is missing"},
      {"the last volume missing", [&](const fs::path& d) { fs::remove(volume(d, 5)); },
       "disk 5 (" + VolumeName(5) + ") is missing"},
      {"a volume too many",
       [&](const fs::path& d) {
         fs::create_directories(d / "disk6");
         WriteAll(volume(d, 6), {1});
       },
       "disk 6 (" + VolumeName(6) + ") is not part of the distribution"},
      {"an unreadable volume",
       [&](const fs::path& d) {
         fs::remove(volume(d, 2));
         fs::create_symlink("/proc/self/mem", volume(d, 2));
       },
       VolumeName(2) + "': "},
      {"no catalogue", [](const fs::path& d) { fs::resize_file(d / "disk1" / "SETUP.EXE", 5); }, "damaged"},
      {"a byte flipped in the program image", [&](const fs::path& d) { flip(d / "disk1" / "SETUP.EXE", 1000); },
       "does not match its checksum"},
      {"a spare name byte of a record changed",
       [&](const fs::path& d) { flip(d / "disk1" / "SETUP.EXE", fs::file_size(d / "disk1" / "SETUP.EXE") - 6 - 58 + 40); },
       "does not match its checksum"},
      {"the block's signature changed",
       [&](const fs::path& d) {
         flip(d / "disk1" / "SETUP.EXE", fs::file_size(d / "disk1" / "SETUP.EXE") - 6 - 5 * 58 - 3);
       },
       "signature"},
      {"a short archive whose checksums match", [](const fs::path& d) { CutArchiveKeepingTheBlockSound(d, 40); },
       "the archive ends early"},
      {"the unpacked stream's CRC stated wrong",
       [](const fs::path& d) {
         InstallerParts parts = Split(d);
         parts.block.unpackedCrc ^= 1;
         Rejoin(d, parts);
       },
       "the unpacked stream's CRC-32"},
      {"no block", [&](const fs::path& d) { distfix::StripBlock(d); }, "has no distribution block"},
      {"a file's CRC stated wrong (the block sealed anew)",
       [](const fs::path& d) {
         InstallerParts parts = Split(d);
         parts.crcs[2] ^= 1;
         Rejoin(d, parts);
       },
       "decodes to the CRC-32"},
      {"the file CRC table left out (a block of the version before it)",
       [](const fs::path& d) {
         InstallerParts parts = Split(d);
         Bytes setup = parts.image;
         DistBlock block = parts.block;
         block.version = DistBlockPayloadVersion;
         const auto bytes = EncodeDistBlock(block);
         setup.insert(setup.end(), bytes.begin(), bytes.end());
         setup.insert(setup.end(), parts.catalogue.begin(), parts.catalogue.end());
         const PayloadPlace payload = LocatePayload(setup.size(), distfix::Over(setup));
         const uint64_t crcAt = parts.image.size() + DistInstallerCrcAt;
         SetLe32(setup.data() + crcAt,
                 InstallerCrc(block.version, setup.size(), distfix::Over(setup), payload, crcAt).value());
         WriteAll(distfix::Setup(d), setup);
       },
       "block of version 2, without the file CRC table"},
      {"a product file changed since", [](const fs::path& d) { WriteAll(d / ".." / "product" / kScript, {1, 2}); },
       kScript + " differs"},
      {"a product file changed in one byte",
       [&](const fs::path& d) { flip(d / ".." / "product" / "README.TXT", 39000); }, "README.TXT differs"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Dist());
    WriteAll(Product() / kScript, Pattern(300, 6, true));
    WriteAll(Product() / "README.TXT", Pattern(40000, 3, true));
    packer::Build(Options());
    ASSERT_NO_THROW(packer::Verify(Dist(), Product())) << c.what;
    c.damage(Dist());
    try {
      packer::Verify(Dist(), Product());
      ADD_FAILURE() << c.what << ": not found";
    } catch (const packer::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(MkdistTest, ListShowsADistributionWithoutABlockAndVerifyRefusesIt) {
  packer::Build(Options(2));
  distfix::StripBlock(Dist());
  const packer::Summary listed = packer::List(Dist());
  EXPECT_EQ(listed.block.state, DistBlockState::Absent);
  EXPECT_EQ(listed.files.size(), 5u);
  EXPECT_TRUE(listed.fileCrcs.empty());
  try {
    packer::Verify(Dist(), Product());
    ADD_FAILURE() << "verified";
  } catch (const packer::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("has no distribution block"), std::string::npos) << e.what();
  }
}

// A distribution whose SETUP.EXE names no product (made before installers
// carried their record) or whose record is damaged: --list shows the
// catalogue and the volumes found by their numbers and says what is wrong;
// --verify refuses it, naming the fault. Only the missing record is told
// to be made again.
TEST_F(MkdistTest, ListShowsADistributionWithoutAReadableRecordAndVerifyRefusesIt) {
  const Bytes tail = Pattern(3000, 1, false);
  const struct {
    const char* what;
    std::function<Bytes()> image;
    const char* fault;
    bool old;  // the hint to make it again is given
  } cases[] = {
      {"no record", [] { return pefix::MinimalPe(); }, "it carries no product record", true},
      {"a record of another version",
       [] {
         std::string record = ProductRecordText(pefix::BuildsNames());
         record.replace(0, record.find('\n'), "QMNAMES 2");
         return pefix::RecordPe(record);
       },
       "its product record is damaged", false},
      {"a record outside its section",
       [] {
         Bytes image = pefix::RecordPe();
         pefix::Put32(image, pefix::ResourceRawAt + pefix::ResourceDataEntryAt + 4, 0x10000);
         return image;
       },
       "its product record cannot be read", false},
  };
  const std::string hint = "made before installers carried their product's names: make it again";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Dist());
    packer::Build(Options(3));
    InstallerParts parts = Split(Dist());
    parts.image = c.image();
    parts.image.insert(parts.image.end(), tail.begin(), tail.end());
    Rejoin(Dist(), parts);

    const packer::Summary listed = packer::List(Dist());
    EXPECT_NE(listed.recordFault.find("does not say which product it installs: " + std::string(c.fault)),
              std::string::npos)
        << listed.recordFault;
    EXPECT_EQ(listed.recordFault.find(hint) != std::string::npos, c.old) << listed.recordFault;
    EXPECT_EQ(listed.recordFault.find('\n'), std::string::npos);
    EXPECT_EQ(listed.block.state, DistBlockState::Present);
    EXPECT_EQ(listed.files.size(), 5u);
    EXPECT_TRUE(listed.mainExe.empty());
    ASSERT_EQ(listed.volumes.size(), 3u);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(listed.volumes[k - 1].generic_string(), VolumeName(k));
    try {
      packer::Verify(Dist(), Product());
      ADD_FAILURE() << "verified";
    } catch (const packer::PackError& e) {
      EXPECT_EQ(std::string(e.what()), listed.recordFault);
    }
  }
}

// Without a record the first volume is the one *.001 file of disk1/: none,
// or several, is said so.
TEST_F(MkdistTest, ListWithoutARecordNeedsOneFirstVolume) {
  const struct {
    const char* what;
    std::function<void(const fs::path& disk1)> arrange;
    const char* expected;
  } cases[] = {
      {"a second *.001", [](const fs::path& disk1) { WriteAll(disk1 / "other.001", {1}); }, "holds several"},
      {"none", [](const fs::path& disk1) { fs::remove(disk1 / QM_FirstVolumeName); },
       "holds no file named *.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Dist());
    packer::Build(Options(2));
    InstallerParts parts = Split(Dist());
    parts.image = pefix::MinimalPe();
    Rejoin(Dist(), parts);
    c.arrange(distfix::Volume(Dist(), 1).parent_path());
    try {
      packer::List(Dist());
      ADD_FAILURE() << "listed";
    } catch (const packer::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// A catalogue that promises 2 GiB less one byte from an archive of one byte:
// decoding stops at the archive's end instead of unpacking the whole total.
TEST_F(MkdistTest, VerifyStopsAtTheArchivesEndWhateverTheTotal) {
  fs::create_directories(Dist() / "disk1");
  DistBlock block;  // one volume of one byte, no records, total 2^31 - 1
  block.volumeCount = 1;
  block.archiveSize = 1;
  block.unpackedSize = 0x7FFFFFFF;
  block.volumeSize[0] = 1;
  const uint8_t volume = 0x5A;
  block.volumeCrc[0] = Crc32Update(0, &volume, 1);
  Bytes setup = pefix::RecordPe();
  AppendDistribution(setup, block, {}, CatalogBytes({}, 0x7FFFFFFF));
  WriteAll(Dist() / "disk1" / "SETUP.EXE", setup);
  WriteAll(distfix::Volume(Dist(), 1), {volume});
  try {
    packer::Verify(Dist());
    ADD_FAILURE() << "not found";
  } catch (const packer::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("the archive ends early"), std::string::npos) << e.what();
  }
}

TEST(MkdistVolumeSize, WholeBytesWithAUnitAreTakenAndEverythingElseRefused) {
  // Units count in steps of 1024: 1440 x 1024 = 1474560. The largest size taken is 2^31 - 1, so
  // 2GB, exactly 2^31, is one byte too many. 18446744073709551616 is 2^64 and no longer fits in 64
  // bits; it must be refused and not wrap to 0, just as -5 must not turn into a huge positive
  // number.
  const struct {
    const char* text;
    uint64_t bytes;  // 0: refused
  } cases[] = {
      {"20000", 20000},
      {"1440KB", 1474560},
      {"1440kb", 1474560},
      {"1440 KiB", 1474560},
      {"1M", 1048576},
      {"1GB", 1073741824},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"2GB", 0},
      {"-5", 0},
      {"18446744073709551615", 0},
      {"18446744073709551616", 0},
      {"0", 0},
      {"0KB", 0},
      {"", 0},
      {"KB", 0},
      {"12XB", 0},
      {"1.5MB", 0},
      {"0x100", 0},
  };
  for (const auto& c : cases) {
    // Zero is itself a refused size, so it can mark the refused rows without hiding a real result.
    if (c.bytes != 0) {
      EXPECT_EQ(packer::ParseVolumeSize(c.text), c.bytes) << c.text;
      continue;
    }
    try {
      packer::ParseVolumeSize(c.text);
      ADD_FAILURE() << c.text << ": taken";
    } catch (const packer::PackError& e) {
      // The message must quote the text exactly as it was typed, including the empty one.
      EXPECT_NE(std::string(e.what()).find("the volume size '" + std::string(c.text) + "'"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace

// The whole unpacked stream of an archive.
Bytes LzhUnpackAll(const Bytes& archive, uint32_t total) {
  // The callbacks capture nothing; they reach the input, the read position and the output through
  // the context pointer. The struct therefore has to outlive the call to LzhDecodeStream, which it
  // does as a local of this function.
  struct Unpacking {
    const Bytes* archive;
    size_t at = 0;
    Bytes out;
  } state{&archive};
  LzhStreamIo io;
  io.refill = [](void* context, uint8_t* buffer, size_t room) {
    auto& s = *static_cast<Unpacking*>(context);
    // Hands out as much as the buffer has room for, or what is left if that is less. At the end of
    // the archive this is 0, which tells the decoder that there is no more input.
    const size_t take = std::min(room, s.archive->size() - s.at);
    std::copy(s.archive->begin() + static_cast<std::ptrdiff_t>(s.at),
              s.archive->begin() + static_cast<std::ptrdiff_t>(s.at + take), buffer);
    s.at += take;
    return take;
  };
  // Output arrives in pieces, so each one is appended behind the pieces before it.
  io.flush = [](void* context, const uint8_t* bytes, size_t size) {
    auto& out = static_cast<Unpacking*>(context)->out;
    out.insert(out.end(), bytes, bytes + size);
  };
  io.context = &state;
  const auto decoder = std::make_unique<LzhDecoder>();
  LzhDecodeStream(*decoder, static_cast<int32_t>(total), io);
  return state.out;
}

// Our uninstaller goes into a product that has none, carrying the
// catalogue (which lists it too); a product's own is packed as it is.
TEST_F(MkdistTest, AProductWithoutAnUninstallerGetsOursWithTheCatalogueAtItsEnd) {
  const Bytes ours = Pattern(2500, 7, false);
  WriteAll(root_ / "UnInstal.Exe", ours);
  packer::BuildOptions options = Options(2);
  options.uninstaller = root_ / "UnInstal.Exe";
  const packer::Summary summary = packer::Build(options);
  EXPECT_TRUE(summary.uninstallerAdded);
  ASSERT_EQ(summary.files.size(), 6u);
  const auto entry = std::find_if(summary.files.begin(), summary.files.end(),
                                  [](const packer::FileInfo& f) { return f.name == "UnInstal.Exe"; });
  ASSERT_NE(entry, summary.files.end());
  EXPECT_EQ(entry->size, packer::PackedUninstallerSize(ours.size(), 6));

  // Decoded, the uninstaller is ours followed by the installer's file CRC
  // table (its own CRC 0) and catalogue, which the installer's own reader
  // takes from its end.
  const Bytes setup = ReadAll(Dist() / "disk1" / "SETUP.EXE");
  const Bytes catalogue(setup.end() - (6 * 58 + 6), setup.end());
  const packer::Summary listed = packer::List(Dist());
  std::vector<uint32_t> crcs = listed.fileCrcs;
  ASSERT_EQ(crcs.size(), 6u);
  crcs[static_cast<size_t>(entry - summary.files.begin())] = 0;
  const Bytes table = EncodeFileCrcs(crcs);
  Bytes archive;
  for (int k = 1; k <= 2; ++k) {
    const Bytes volume = ReadAll(distfix::Volume(Dist(), k));
    archive.insert(archive.end(), volume.begin(), volume.end());
  }
  const Bytes stream = LzhUnpackAll(archive, summary.total);
  const Bytes packed(stream.begin() + entry->offset, stream.begin() + entry->offset + entry->size);
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), packed.begin()));
  EXPECT_TRUE(std::equal(catalogue.begin(), catalogue.end(), packed.end() - static_cast<long>(catalogue.size())));
  EXPECT_TRUE(std::equal(table.begin(), table.end(),
                         packed.end() - static_cast<long>(catalogue.size() + table.size())));
  ASSERT_TRUE(ParseCatalogBytes(packed.data(), packed.size()).Ok());
  EXPECT_EQ(TotalUnpackedSize, static_cast<int32_t>(summary.total));
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) {
    EXPECT_TRUE(e->crcKnown) << EntryName(*e);
  }
  ReleaseCatalog();

  // The product folder, which has no uninstaller, still verifies.
  EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
}

TEST_F(MkdistTest, AProductsOwnUninstallerIsPackedAsItIs) {
  // The name is written in capitals here and in mixed case for the one offered, so the packer has
  // to recognise the product's uninstaller whatever its letter case.
  WriteAll(Product() / "UNINSTAL.EXE", Pattern(900, 8, false));
  WriteAll(root_ / "UnInstal.Exe", Pattern(2500, 7, false));
  packer::BuildOptions options = Options(1);
  options.uninstaller = root_ / "UnInstal.Exe";
  const packer::Summary summary = packer::Build(options);
  EXPECT_FALSE(summary.uninstallerAdded);
  // The product folder holds the 900-byte file, so Verify would report a difference if the other
  // uninstaller had been packed in its place.
  EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
}

TEST_F(MkdistTest, AMissingUninstallerToAddIsRefusedAndNothingIsWritten) {
  packer::BuildOptions options = Options(1);
  // No test step creates this file, so the option names something that is not there. The build
  // must treat that as an error and not quietly go on without an uninstaller.
  options.uninstaller = root_ / "UnInstal.Exe";
  EXPECT_THROW(packer::Build(options), packer::PackError);
  ExpectNothingWritten();
}

// mkdist takes the product's names from the installer it packs, not from
// its own build: the main executable, the volumes and the files the
// desktop options need are those the installer's record names.
TEST_F(MkdistTest, AnotherProductsInstallerIsPackedUnderItsOwnNames) {
  const ProductNames other = pefix::OtherProductsNames();
  WriteAll(root_ / "SETUP.EXE", pefix::RecordPe(ProductRecordText(other)));
  try {
    packer::Build(Options(2));
    ADD_FAILURE() << "packed without the other product's main executable";
  } catch (const packer::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("has no main executable " + other.mainExeName + ", the program the installer "
                                         "for " + other.productName), std::string::npos) << e.what();
  }
  ExpectNothingWritten();

  WriteAll(Product() / other.mainExeName, Pattern(3000, 11, false));
  WriteAll(Product() / other.driverName, Pattern(100, 12, false));
  const packer::Summary summary = packer::Build(Options(2));
  EXPECT_EQ(summary.product.productName, other.productName);
  EXPECT_EQ(summary.mainExe, other.mainExeName);
  const std::vector<fs::path> volumes = {fs::path("disk1") / "OSTREL.001", fs::path("disk2") / "OSTREL.002"};
  EXPECT_EQ(summary.volumes, volumes);
  // The build's own main executable is now a file like any other.
  EXPECT_TRUE(std::any_of(summary.files.begin(), summary.files.end(),
                          [](const packer::FileInfo& f) { return f.name == kMainExe; }));
  std::vector<std::string> missing;
  for (const std::string& warning : summary.warnings) missing.push_back(warning.substr(0, warning.find(':')));
  EXPECT_EQ(missing, (std::vector<std::string>{"the product folder has no " + other.shellProgramName,
                                               "the product folder has no " + other.taskManagerName,
                                               "the product folder has no " + other.registryScriptName}));
  const packer::Summary verified = packer::Verify(Dist(), Product());
  EXPECT_EQ(verified.product.productName, other.productName);
  EXPECT_EQ(verified.volumes, volumes);
  EXPECT_EQ(packer::List(Dist()).mainExe, other.mainExeName);

  // A distribution of another product, its volumes named as its own
  // installer names them, is one that --force replaces.
  WriteAll(root_ / "SETUP.EXE", pefix::RecordPe());
  packer::BuildOptions again = Options(2);
  again.force = true;
  EXPECT_EQ(packer::Build(again).product.productName, QM_ProductName);
  EXPECT_FALSE(fs::exists(Dist() / "disk1" / "OSTREL.001"));
}

// Our uninstaller goes with the installer of its own product only.
TEST_F(MkdistTest, AnUninstallerOfAnotherProductIsRefusedAndNothingIsWritten) {
  const ProductNames other = pefix::OtherProductsNames();
  const fs::path uninstaller = root_ / "product-tools" / "UnInstal.Exe";
  fs::create_directories(uninstaller.parent_path());
  WriteAll(uninstaller, pefix::RecordPe(ProductRecordText(other)));
  packer::BuildOptions options = Options(1);
  options.uninstaller = uninstaller;
  try {
    packer::Build(options);
    ADD_FAILURE() << "packed";
  } catch (const packer::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("is the one of " + other.productName + ", not of " QM_ProductName),
              std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(Dist()));
  // Of the installer's own product it is packed.
  WriteAll(uninstaller, pefix::RecordPe());
  EXPECT_TRUE(packer::Build(options).uninstallerAdded);
}

// The bytes of a distribution, pinned by their CRCs as mkdist made them when
// it held the whole product and archive in memory: packing the product as a
// stream changes none of them. The product is larger than the encoder's
// window and gets our uninstaller; the volumes are cut both ways. The
// catalogue, the archive and the installer's product record hold the
// product's names, so the CRCs are pinned for each product description in
// a file beside it (QM_MKDIST_PINS): one line per case, "<case>=" then the
// CRC-32 of SETUP.EXE and of each volume in hex. A description without that
// file skips the test.
struct Pins {
  uint32_t setupCrc = 0;
  std::vector<uint32_t> volumeCrcs;
};

// The pins of the file, by case; comment and blank lines skipped.
std::map<std::string, Pins> ReadPins(const fs::path& file) {
  std::map<std::string, Pins> pins;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::istringstream crcs(line.substr(eq + 1));
    Pins& p = pins[line.substr(0, eq)];
    crcs >> std::hex >> p.setupCrc;
    for (uint32_t crc; crcs >> crc;) p.volumeCrcs.push_back(crc);
  }
  return pins;
}

struct PinnedCase {
  const char* what;  // also the case's key in the pins file
  int disks;
  uint64_t volumeSize;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.what; }

const PinnedCase PinnedCases[] = {
    {"three disks", 3, 0},
    {"volumes of 400000 bytes", 0, 400000},
};

class MkdistPinnedTest : public MkdistTest, public testing::WithParamInterface<PinnedCase> {};

TEST_P(MkdistPinnedTest, TheSameProductGivesTheSameBytes) {
  const PinnedCase& c = GetParam();
  const fs::path file = QM_MKDIST_PINS;
  if (!fs::is_regular_file(file)) {
    GTEST_SKIP() << "no bytes are pinned for this product description: " << file << " does not exist";
  }
  const std::map<std::string, Pins> all = ReadPins(file);
  const auto pinned = all.find(c.what);
  ASSERT_NE(pinned, all.end()) << file << " pins no bytes for the case '" << c.what << "'";
  const Pins& pins = pinned->second;
  Bytes large = Pattern(1500000, 9, true);
  const Bytes random = Pattern(1000000, 10, false);
  large.insert(large.end(), random.begin(), random.end());
  WriteAll(Product() / "LARGE.DAT", large);
  WriteAll(root_ / "UnInstal.Exe", Pattern(2500, 7, false));
  packer::BuildOptions options = Options(c.disks);
  options.volumeSize = c.volumeSize;
  options.uninstaller = root_ / "UnInstal.Exe";
  const packer::Summary summary = packer::Build(options);
  const Bytes setup = ReadAll(Dist() / "disk1" / "SETUP.EXE");
  EXPECT_EQ(Crc32Update(0, setup.data(), setup.size()), pins.setupCrc);
  std::vector<uint32_t> crcs;
  for (int k = 1; k <= static_cast<int>(summary.volumes.size()); ++k) {
    const Bytes volume = ReadAll(distfix::Volume(Dist(), k));
    crcs.push_back(Crc32Update(0, volume.data(), volume.size()));
  }
  EXPECT_EQ(crcs, pins.volumeCrcs);
  EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
}

INSTANTIATE_TEST_SUITE_P(Pinned, MkdistPinnedTest, testing::ValuesIn(PinnedCases), NamedByWhat());
