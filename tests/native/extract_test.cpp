// The extraction pass: the archive decoded into the image, the image split
// into the product's files by the target and skip rules, the ".$$$" stand-ins
// with their rename lines, the cut, Cancel while decoding, and the failures.
#include "package/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "lzh/lzh_encode.h"
#include "package/byte_streams.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/lzh_unpack.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "case_name.h"
#include "setup/config.h"
#include "setup/file_failure.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/stand_ins.h"
#include "sim_fixture.h"
#include "qm_product.h"
#include "tests/native/short_name.h"
#include "ui/meter.h"

namespace {

const std::string Dest = "C:\\Program Files\\" QM_DefaultDestinationFolder;
// Names that are already 8.3 keep their case in a short path, as on Windows.
const std::string ShortDest = "C:\\PROGRA~1\\" + ShortPathAlias(QM_DefaultDestinationFolder);
// The main executable, and the name it is written under beside an earlier one.
const std::string Exe = QM_MainExeName;
const std::string StandInExe = ChangeExtension(QM_MainExeName, ".$$$");
// The one file that goes to the Windows folder, and its stand-in there.
const std::string WindowsHelper = QM_WindowsHelperName;
const std::string WindowsHelperStandIn = ChangeExtension(QM_WindowsHelperName, ".$$$");

struct File {
  std::string name;
  std::string bytes;
};

// A xorshift generator, so the same size and seed give the same bytes on every run, and a shorter
// result is the beginning of a longer one with the same seed. The state never becomes 0, where it
// would stick, because it starts from a nonzero value. Tests give each file its own seed so that
// bytes cut from the wrong offset show up as a mismatch.
std::string Bytes(size_t size, int seed) {
  std::string out(size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>('A' + x % 7);  // compressible, but not trivially
  }
  return out;
}

// Low byte first: 962 (0x3C2) is appended as C2 03 00 00.
void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

class ExtractTest : public SimTest {
 protected:
  void SetUp() override {
    StartWorld(config_);
    ScreenWidth = 800;
    ScreenHeight = 600;
    WindowsDir = "C:\\WINDOWS";
    DestinationDir = Dest;
    CreateDirectoryA("C:\\WINDOWS\\Help", nullptr);
    std::filesystem::create_directories(sim::HostPath(Dest));  // with any folder above it
    ByteSourceBuffer->reset(new uint8_t[ByteStreamBufferSize]);
    ByteSinkBuffer->reset(new uint8_t[ByteStreamBufferSize]);
    SetByteStreamBuffers(ByteSourceBuffer->get(), ByteSinkBuffer->get());
    DecoderRead = ByteSource;
    DecoderWrite = ByteSink;
    LastPercent = 100;
    DecoderStreams->sinkWritten = 0;
    OpenRenameList();
  }

  // The list is closed while the simulated world still exists. Both the list and the catalogue may
  // already be closed or released by the test or the stage, so these two calls have to bear being
  // made a second time.
  void TearDown() override {
    CloseRenameList();
    ReleaseCatalog();
    SetByteStreamBuffers(nullptr, nullptr);
    SimTest::TearDown();
  }

  sim::Config config_;

  // The product: a main executable followed by `files` in the unpacked
  // stream, the catalogue read from an installer file that carries it, the
  // archive in the destination, and the block that states them.
  void Package(const std::string& mainExe, const std::vector<File>& files) {
    stream_ = mainExe;
    std::string records;
    for (const File& f : files) {
      std::string record(1, static_cast<char>(f.name.size()));
      record += f.name;
      record.resize(50, '\0');
      PutLe32(record, static_cast<uint32_t>(stream_.size()));
      PutLe32(record, static_cast<uint32_t>(f.bytes.size()));
      records += record;
      stream_ += f.bytes;
    }
    std::string installer = "MZ installer image" + records;
    installer.push_back(static_cast<char>(files.size() & 0xFF));
    installer.push_back(static_cast<char>(files.size() >> 8));
    PutLe32(installer, static_cast<uint32_t>(stream_.size()));
    ASSERT_TRUE(ParseCatalogBytes(reinterpret_cast<const uint8_t*>(installer.data()), installer.size()).Ok());
    const auto packed = LzhPack(reinterpret_cast<const uint8_t*>(stream_.data()), stream_.size());
    sim::WriteFile(ArchivePath(), std::string(packed.begin(), packed.end()));
    StateInABlock(static_cast<uint32_t>(packed.size()), StreamCrc());
  }

  // A distribution block for the packaged archive, as start-up found it:
  // its archive size and unpacked CRC as given.
  void StateInABlock(uint32_t archiveSize, uint32_t unpackedCrc) {
    // Starts from an empty result so that nothing of an earlier block remains. Call it after
    // Package, since the unpacked size is taken from the stream built there.
    Distribution = DistBlockFound{};
    Distribution.state = DistBlockState::Present;
    Distribution.block.volumeCount = 1;
    Distribution.block.archiveSize = archiveSize;
    Distribution.block.unpackedSize = static_cast<uint32_t>(stream_.size());
    Distribution.block.unpackedCrc = unpackedCrc;
  }
  // Covers the whole unpacked stream, main executable included, as it is before the split and the
  // cut.
  uint32_t StreamCrc() const { return Crc32Update(0, stream_.data(), stream_.size()); }
  // Needs the archive to be there: call it after Package and before the stage, which deletes the
  // archive once decoding is over.
  uint32_t ArchiveSize() const { return static_cast<uint32_t>(sim::ReadFile(ArchivePath())->size()); }

  // Returns 1 when the stage went through and 0 when it ended early. The handle counts are taken
  // right before the dialog and compared right after it, so a drawing object leaked on an early
  // end is noticed too.
  INT_PTR RunStage() {
    gdiObjects_ = sim::LiveGdiObjects();
    dcs_ = sim::LiveDcs();
    const INT_PTR result = DialogBoxParamA(nullptr, "PROGRESS", nullptr, ExtractDlgProc, 0);
    EXPECT_EQ(sim::LiveGdiObjects(), gdiObjects_) << "the meter deleted what it made";
    EXPECT_EQ(sim::LiveDcs(), dcs_) << "the meter gave its drawing context back";
    return result;
  }

  // The lines of WININIT.INI after the header, once the list is closed.
  std::vector<std::string> RenameLines() {
    // Closing comes first so that every line is in the file before it is read. No further line can
    // be added afterwards, so call this after the stage.
    CloseRenameList();
    const std::string text = sim::ReadFile("C:\\WINDOWS\\WinInit.Ini").value_or("");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      // For a last line without a line end, `end` is npos and the length runs to the end of the
      // text; the next step then sets `start` to the size, which ends the loop. A missing file
      // gives an empty text and so no lines.
      lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 2;
    }
    if (!lines.empty() && lines.front() == "[Rename]") lines.erase(lines.begin());
    return lines;
  }

  // The temporary files in `dir`.
  static std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((dir + "\\~QM*.TMP").c_str(), &found);
    // Nothing found is the usual good outcome here. There is no search handle to close in that
    // case.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already delivered the first name, so it is stored before the next one is
    // asked for.
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

 public:
  // The image under its temporary name: the run's first temporary in the
  // destination.
  static std::string ImageTemporary() { return InDest("~QM00000.TMP"); }

  static std::string ArchivePath() { return Dest + "\\" QM_ArchiveName; }
  static std::string InDest(const std::string& name) { return Dest + "\\" + name; }
  size_t StreamSize() const { return stream_.size(); }

 protected:
  // Kept after packing as the reference for what the decoder should write: a stopped decoding must
  // leave a beginning of it.
  std::string stream_;
  int gdiObjects_ = 0, dcs_ = 0;
};

TEST_F(ExtractTest, WorkedExampleSplitsTheImageAndCutsItToTheMainExecutable) {
  const std::string exe = Bytes(400, 1), viewer = Bytes(300, 2), help = Bytes(200, 3), readme = Bytes(62, 4);
  Package(exe, {{"VIEWER.DLL", viewer}, {"HELP.HLP", help}, {"README.TXT", readme}});
  sim::ClearGdiCalls();
  FileMode = FileModeWriteOnly;
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest(Exe)), exe);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), viewer);
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\Help\\HELP.HLP"), help);
  EXPECT_FALSE(sim::Exists(InDest("HELP.HLP"))) << "help files go to the Windows Help folder only";
  EXPECT_EQ(sim::ReadFile(InDest("README.TXT")), readme);
  EXPECT_FALSE(sim::Exists(ArchivePath())) << "the archive is deleted";
  EXPECT_EQ(FileMode, FileModeWriteOnly) << "the default open mode is restored";
  EXPECT_EQ(DecoderStreams->sinkWritten, 0) << "962 bytes never fill a block: only the flush writes them";
  EXPECT_TRUE(sim::GdiCalls().empty()) << "the meter does not move during decoding";
  EXPECT_EQ(FileCatalog.head, nullptr) << "the catalogue is released";
  EXPECT_EQ(SetupConfig.MainExeName, Exe);
  EXPECT_TRUE(Temporaries(Dest).empty()) << "every file took its name";
  EXPECT_TRUE(Temporaries("C:\\WINDOWS\\Help").empty());
  EXPECT_TRUE(RenameLines().empty());
}

// With the CRCs the catalogue states, every split file is checked as it is
// copied: the files whose bytes are their CRC take their names, and the first
// that does not is never put in place and stops the stage.
TEST_F(ExtractTest, AFileWhoseBytesAreNotItsCrcNeverTakesItsNameAndStopsTheStage) {
  const std::string viewer = Bytes(300, 2), help = Bytes(200, 3), readme = Bytes(62, 4);
  Package(Bytes(400, 1), {{"VIEWER.DLL", viewer}, {"HELP.HLP", help}, {"README.TXT", readme}});
  const std::string* bytes[] = {&viewer, &help, &readme};
  int k = 0;
  for (CatalogEntry* e = FileCatalog.head; e; e = e->next, ++k) {
    e->crc = Crc32Update(0, bytes[k]->data(), bytes[k]->size());
    e->crcKnown = true;
  }
  FileCatalog.head->next->crc ^= 1;  // HELP.HLP
  sim::Script({sim::Answer("Error", FileMismatchText("C:\\WINDOWS\\Help\\HELP.HLP"), IDOK)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), viewer) << "checked and placed before";
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\Help\\HELP.HLP"));
  EXPECT_FALSE(sim::Exists(InDest("README.TXT"))) << "nothing more is split";
  EXPECT_TRUE(Temporaries("C:\\WINDOWS\\Help").empty()) << "the copy is deleted";
  EXPECT_FALSE(sim::Exists(InDest(Exe))) << "the image never takes the main executable's name";
}

TEST_F(ExtractTest, SpecialNameGoesToTheWindowsFolderAndOthersToTheDestination) {
  const std::string special = Bytes(100, 5), lib = Bytes(120, 6);
  Package(Bytes(64, 7), {{WindowsHelper, special}, {WindowsHelper + "X", lib}, {"Guide.hlp", lib}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" + WindowsHelper), special);
  EXPECT_FALSE(sim::Exists(InDest(WindowsHelper)));
  EXPECT_EQ(sim::ReadFile(InDest(WindowsHelper + "X")), lib);
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\Help\\Guide.hlp"), lib) << "the extension is compared upper-cased";
}

TEST_F(ExtractTest, ReinstallWritesTheNewExecutableBesideTheOldOneWithARenameLine) {
  sim::WriteFile(InDest(Exe), "old executable");
  const std::string exe = Bytes(400, 1), viewer = Bytes(300, 2);
  Package(exe, {{"VIEWER.DLL", viewer}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest(Exe)), "old executable");
  EXPECT_EQ(sim::ReadFile(InDest(StandInExe)), exe) << "the cut is applied to the new file";
  EXPECT_EQ(SetupConfig.MainExeName, StandInExe);
  EXPECT_TRUE(Temporaries(Dest).empty());
  EXPECT_EQ(RenameLines(),
            (std::vector<std::string>{ShortDest + "\\" + Exe + "=" + ShortDest + "\\" + StandInExe}));
}

// A file in use is replaced at the next start of Windows in the folder it
// belongs to: its stand-in lies beside it and the line names it.
struct InUseCase {
  const char* what;
  std::string busyPath;  // the old file, held in use
  std::string name;
  std::string standIn;
  std::string expectedLine;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.what; }

const InUseCase InUseCases[] = {
    {"a product file in use", ExtractTest::InDest("VIEWER.DLL"), "VIEWER.DLL", ExtractTest::InDest("VIEWER.$$$"),
     ShortDest + "\\VIEWER.DLL=" + ShortDest + "\\VIEWER.$$$"},
    {"a help file in use", "C:\\WINDOWS\\Help\\HELP.HLP", "HELP.HLP", "C:\\WINDOWS\\Help\\HELP.$$$",
     "C:\\WINDOWS\\Help\\HELP.HLP=C:\\WINDOWS\\Help\\HELP.$$$"},
    {"the helper of the Windows folder in use", "C:\\WINDOWS\\" + WindowsHelper, WindowsHelper,
     "C:\\WINDOWS\\" + WindowsHelperStandIn,
     "C:\\WINDOWS\\" + ShortAlias(WindowsHelper) + "=C:\\WINDOWS\\" + ShortAlias(WindowsHelperStandIn)},
};
class ExtractInUseTest : public ExtractTest, public testing::WithParamInterface<InUseCase> {};

TEST_P(ExtractInUseTest, AFileInUseGetsAStandInBesideItAndARenameLineNamingIt) {
  const InUseCase& c = GetParam();
  sim::WriteFile(c.busyPath, "old version");
  sim::SetInUse(c.busyPath);
  const std::string fresh = Bytes(700, 8);
  Package(Bytes(50, 9), {{c.name, fresh}, {"README.TXT", "read me"}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(c.busyPath), "old version");
  EXPECT_EQ(sim::ReadFile(c.standIn), fresh);
  EXPECT_EQ(sim::ReadFile(InDest("README.TXT")), "read me");
  // For a file that belongs in the destination the busy path is this very path, and the old
  // version is rightly there.
  if (c.busyPath != InDest(c.name)) {
    EXPECT_FALSE(sim::Exists(InDest(c.name))) << "nothing lands in the destination";
  }
  EXPECT_EQ(RenameLines(), std::vector<std::string>{c.expectedLine});
  // Carries out the rename lines as a start of Windows would. RenameLines above has already closed
  // the list, so the file is complete by now.
  sim::Restart();
  EXPECT_EQ(sim::ReadFile(c.busyPath), fresh) << "replaced where it belongs";
}
INSTANTIATE_TEST_SUITE_P(Extract, ExtractInUseTest, testing::ValuesIn(InUseCases), NamedByWhat());

// The three files would all get README.$$$, and the later ones would overwrite the earlier. The
// first in catalogue order takes .$$$, the next .$01, then .$02. A name without an extension gets
// one added.
TEST_F(ExtractTest, FilesInUseThatShareAStemGetAStandInEach) {
  for (const char* name : {"README.TXT", "README.DOC", "README"}) {
    sim::WriteFile(InDest(name), "old");
    sim::SetInUse(InDest(name));
  }
  const std::string text = Bytes(300, 1), doc = Bytes(500, 2), plain = Bytes(70, 3);
  Package(Bytes(50, 9), {{"README.TXT", text}, {"README.DOC", doc}, {"README", plain}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest("README.$$$")), text);
  EXPECT_EQ(sim::ReadFile(InDest("README.$01")), doc);
  EXPECT_EQ(sim::ReadFile(InDest("README.$02")), plain);
  EXPECT_EQ(RenameLines(), (std::vector<std::string>{ShortDest + "\\README.TXT=" + ShortDest + "\\README.$$$",
                                                     ShortDest + "\\README.DOC=" + ShortDest + "\\README.$01",
                                                     ShortDest + "\\README=" + ShortDest + "\\README.$02"}));
}

TEST_F(ExtractTest, AStandInNeverTakesTheNameOfAFileThatIsThere) {
  sim::WriteFile(InDest("VIEWER.DLL"), "old");
  sim::SetInUse(InDest("VIEWER.DLL"));
  // This file is neither in use nor written by the run; that it exists is enough to pass over its
  // name and go on to .$01.
  sim::WriteFile(InDest("VIEWER.$$$"), "somebody's file");
  const std::string fresh = Bytes(10, 1);
  Package(Bytes(50, 9), {{"VIEWER.DLL", fresh}, {"README.TXT", "read me"}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.$$$")), "somebody's file");
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.$01")), fresh);
  EXPECT_EQ(sim::ReadFile(InDest("README.TXT")), "read me");
  EXPECT_EQ(RenameLines(), std::vector<std::string>{ShortDest + "\\VIEWER.DLL=" + ShortDest + "\\VIEWER.$01"});
}

struct UserFileCase {
  const char* what;
  const char* name;
  bool present;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const UserFileCase& c, std::ostream* os) { *os << c.what; }

// The two extensions come in different case, so the rule is tried with both spellings.
const UserFileCase UserFileCases[] = {{"EXAMPLE.DTP present", "EXAMPLE.DTP", true},
                                      {"EXAMPLE.DTP absent", "EXAMPLE.DTP", false},
                                      {"colours.lib present", "colours.lib", true},
                                      {"colours.lib absent", "colours.lib", false}};
class ExtractUserFileTest : public ExtractTest, public testing::WithParamInterface<UserFileCase> {};

// A file that is kept is not treated like one in use: it is skipped, and the stage still ends with
// 1.
TEST_P(ExtractUserFileTest, AnExistingLibOrDtpFileIsKeptAndAMissingOneExtracted) {
  const UserFileCase& c = GetParam();
  if (c.present) sim::WriteFile(InDest(c.name), "user's own");
  const std::string shipped = Bytes(90, 3);
  Package(Bytes(40, 2), {{c.name, shipped}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest(c.name)), c.present ? "user's own" : shipped);
}
INSTANTIATE_TEST_SUITE_P(Extract, ExtractUserFileTest, testing::ValuesIn(UserFileCases), NamedByWhat());

TEST_F(ExtractTest, EmptyCatalogueLeavesTheWholeStreamInTheImage) {
  const std::string exe = Bytes(777, 4);
  Package(exe, {});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest(Exe)), exe);
  EXPECT_FALSE(sim::Exists(ArchivePath()));
}

TEST_F(ExtractTest, EntriesAroundTheBlockSizeAreCopiedWhole) {
  const std::string empty, block = Bytes(2048, 1), blockAndOne = Bytes(2049, 2), big = Bytes(9000, 3);
  Package(Bytes(3000, 4), {{"A.BIN", empty}, {"B.BIN", block}, {"C.BIN", blockAndOne}, {"D.BIN", big}});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest("A.BIN")), empty) << "an empty entry gives an empty file";
  EXPECT_EQ(sim::ReadFile(InDest("B.BIN")), block);
  EXPECT_EQ(sim::ReadFile(InDest("C.BIN")), blockAndOne);
  EXPECT_EQ(sim::ReadFile(InDest("D.BIN")), big);
  EXPECT_EQ(sim::ReadFile(InDest(Exe))->size(), 3000u);
}

// The disk fills up: the stage says which file could not be written and
// ends with 0; nothing after it is split and the image is not cut. No file
// is ever left cut short under its name: the one that failed is deleted,
// and the image keeps its temporary name for the termination clean-up.
// The run's temporaries in the destination: the image, FIRST.BIN's, SECOND.BIN's.
const std::string SecondTemporary = ExtractTest::InDest("~QM00002.TMP");

struct FullDiskCase {
  const char* what;
  // Gets the test object because the drive's limit depends on the size of the stream, which is
  // known only once Package has run.
  std::function<void(const ExtractTest& test)> fault;
  std::string file;  // named in the box
  bool firstSplit;   // FIRST.BIN was written
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }

const FullDiskCase FullDiskCases[] = {
    {"the image", [](const ExtractTest&) { sim::FailWritesAfter(ExtractTest::ImageTemporary(), 4096); },
     ExtractTest::InDest(Exe), false},
    {"a split file", [](const ExtractTest&) { sim::FailWritesAfter(SecondTemporary, 1000); },
     ExtractTest::InDest("SECOND.BIN"), true},
    {"a file in use",
     [](const ExtractTest&) {
       sim::WriteFile(ExtractTest::InDest("SECOND.BIN"), "old");
       sim::SetInUse(ExtractTest::InDest("SECOND.BIN"));
       sim::FailWritesAfter(SecondTemporary, 1000);
     },
     ExtractTest::InDest("SECOND.BIN"), true},
    // Room for the image and 1000 bytes; the archive's space comes free
    // when it is deleted after decoding: enough for FIRST.BIN, not for both.
    {"the drive", [](const ExtractTest& t) { sim::SetFreeSpace('C', t.StreamSize() + 1000); },
     ExtractTest::InDest("SECOND.BIN"), true},
};
class ExtractFullDiskTest : public ExtractTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(ExtractFullDiskTest, StopsTheStageAndNamesTheFileThatCouldNotBeWritten) {
  const FullDiskCase& c = GetParam();
  const std::string exe = Bytes(100, 1), first = Bytes(3000, 2), second = Bytes(5000, 3);
  Package(exe, {{"FIRST.BIN", first}, {"SECOND.BIN", second}});
  c.fault(*this);
  sim::Script({sim::Answer("Error",
                           QM_ProductName " was unable to install its files.\r\nThe file " + c.file + " cannot be written.",
                           IDOK)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_FALSE(sim::Exists(ArchivePath()));
  EXPECT_EQ(sim::ReadFile(InDest("FIRST.BIN")).has_value(), c.firstSplit);
  EXPECT_NE(sim::ReadFile(InDest("SECOND.BIN")), second.substr(0, 1000));
  EXPECT_FALSE(sim::Exists(SecondTemporary));
  EXPECT_FALSE(sim::Exists(InDest("SECOND.$$$")));
  EXPECT_FALSE(sim::Exists(InDest(Exe)));
  EXPECT_NE(sim::ReadFile(ImageTemporary()), exe) << "the image is not cut";
  EXPECT_TRUE(RenameLines().empty());
}
INSTANTIATE_TEST_SUITE_P(Extract, ExtractFullDiskTest, testing::ValuesIn(FullDiskCases), NamedByWhat());

// The answer to the exit question after a Cancel while decoding, whether
// the archive is this run's (ArchiveCreatedByRun), and the stage's result.
struct CancelCase {
  int answer;
  bool archiveByRun;
  INT_PTR result;
};

// Shown as the answer and the archive's origin in the test list and in failure messages.
void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << (c.answer == IDYES ? "Yes" : "No") << (c.archiveByRun ? ", the run's archive" : ", an archive from before");
}

class ExtractCancelTest : public ExtractTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  // The configuration must be changed before the base SetUp, which starts the world from it. Each
  // query of the clock then moves it on by a whole pump interval, so the decoder always finds a
  // pump due.
  void SetUp() override {
    config_.msPerTickQuery = PumpIntervalMs;  // the decoder pumps at every block it reads
    ExtractTest::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Answers, ExtractCancelTest,
                         ::testing::Values(CancelCase{IDYES, false, 0}, CancelCase{IDYES, true, 0},
                                           CancelCase{IDNO, true, 1}),
                         [](const auto& info) {
                           return std::string(info.param.answer == IDYES ? "Yes" : "No") +
                                  (info.param.archiveByRun ? "WithTheRunsArchive" : "WithAnArchiveFromBefore");
                         });

TEST_P(ExtractCancelTest, CancelWhileDecodingStopsBeforeTheSplit) {
  const CancelCase& c = GetParam();
  const std::string exe = Bytes(60000, 1), viewer = Bytes(40000, 2);
  Package(exe, {{"VIEWER.DLL", viewer}});
  sim::Script({sim::AfterPumps("Please Stand By...", 4, {sim::Press(2)}),
               sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, c.answer)});
  ArchiveCreatedByRun = c.archiveByRun;
  EXPECT_EQ(RunStage(), c.result);
  // The run's own archive is left to the termination clean-up, so that the
  // stage ends at once however large it is; any other goes with the stage.
  EXPECT_EQ(sim::Exists(ArchivePath()), c.answer == IDYES && c.archiveByRun);
  EXPECT_EQ(sim::Exists(InDest("VIEWER.DLL")), c.answer == IDNO);
  const std::string image = sim::ReadFile(InDest(c.answer == IDYES ? "~QM00000.TMP" : Exe)).value_or("");
  EXPECT_EQ(sim::Exists(InDest(Exe)), c.answer == IDNO) << "a cut image never has the name";
  if (c.answer == IDYES) {
    EXPECT_LT(image.size(), stream_.size()) << "the decoder stopped";
    EXPECT_EQ(image.size() % 2048, 0u) << "no flush after a Cancel";
    EXPECT_EQ(image, stream_.substr(0, image.size()));
    EXPECT_NE(FileCatalog.head, nullptr) << "the catalogue stays";
  } else {
    EXPECT_EQ(image, exe);
    EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), viewer);
  }
}

TEST_F(ExtractTest, MissingArchiveIsReportedAndNothingIsSplit) {
  Package(Bytes(400, 1), {{"VIEWER.DLL", Bytes(10, 2)}});
  DeleteFileA(ArchivePath().c_str());
  sim::Script({sim::Answer("Error", QM_ProductName " was unable to install its files.", IDOK)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_FALSE(sim::Exists(InDest("VIEWER.DLL")));
  EXPECT_EQ(sim::ReadFile(ImageTemporary()), "") << "the image was created and stays for the clean-up";
  EXPECT_FALSE(sim::Exists(InDest(Exe)));
}

TEST_F(ExtractTest, ArchiveThatCannotBeOpenedIsReportedAndNothingIsSplit) {
  sim::WriteFile(InDest("VIEWER.DLL"), "installed before");
  Package(Bytes(400, 1), {{"VIEWER.DLL", Bytes(10, 2)}});
  HANDLE holder = CreateFileA(ArchivePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  sim::Script({sim::Answer("Error",
                           QM_ProductName " was unable to install its files.\r\nThe file " + ArchivePath() +
                               " cannot be opened.",
                           IDOK)});
  EXPECT_EQ(RunStage(), 0);
  CloseHandle(holder);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), "installed before") << "no product file was emptied";
  EXPECT_TRUE(sim::Exists(ArchivePath()));
}

TEST_F(ExtractTest, ImageThatCannotBeCreatedEndsTheStageSilently) {
  Package(Bytes(400, 1), {{"VIEWER.DLL", Bytes(10, 2)}});
  sim::WriteFile(InDest(Exe), "old");
  sim::SetInUse(ImageTemporary());  // cannot be created
  EXPECT_EQ(RunStage(), 0);
  EXPECT_TRUE(sim::Exists(ArchivePath())) << "nothing was decoded";
  EXPECT_EQ(SetupConfig.MainExeName, Exe);
  EXPECT_TRUE(RenameLines().empty()) << "no line names a file that was not written";
}

TEST_F(ExtractTest, UnwritableRenameLineForTheMainExecutableRaisesAnInOutError) {
  sim::WriteFile(InDest(Exe), "old");
  Package(Bytes(400, 1), {});
  CloseRenameList();
  FileMode = FileModeReadWrite;
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 101");
  const auto failure = EscapedFileFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, RenameListPath());
  EXPECT_EQ(failure->code, IoDiskWriteError);
  EXPECT_EQ(FileMode, FileModeReadWrite);
  EXPECT_EQ(StandInsWritten(), std::vector<std::string>{InDest(StandInExe)}) << "so the clean-up removes it";
}

// The destination folder is deleted while the archive is decoded: the image
// cannot be opened for splitting. The error that ends the stage names the
// image, and what it tells the user is that the folder is gone. The stage
// shows nothing itself (the script allows no box) and does nothing more.
TEST_F(ExtractTest, ADestinationDeletedWhileDecodingEndsTheStageWithAnErrorNamingIt) {
  Package(Bytes(60000, 1), {{"VIEWER.DLL", Bytes(40000, 2)}});
  sim::Script({sim::AfterPumps("Please Stand By...", 1,
                               {sim::Do([] { std::filesystem::remove_all(sim::HostPath(Dest)); })})});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(ContinueFlag, 0);
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 3");
  const auto failure = EscapedFileFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, Dest + "\\" + Exe);
  EXPECT_EQ(FileFailureText(failure->path, failure->code), "The folder " + Dest + " does not exist.");
  EXPECT_NE(FileCatalog.head, nullptr) << "nothing was split";
}

TEST_F(ExtractTest, WithAMatchingBlockTheStageRunsAsWithout) {
  const std::string exe = Bytes(30000, 1), viewer = Bytes(20000, 2);
  Package(exe, {{"VIEWER.DLL", viewer}});
  StateInABlock(ArchiveSize(), StreamCrc());
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(sim::ReadFile(InDest(Exe)), exe);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), viewer);
  EXPECT_TRUE(DecoderStreams->checks.active);
}

// The archive runs out: the decoding stops at once with the error box, and
// nothing is split; the archive is deleted and the image left to the
// termination clean-up.
struct RunsOutCase {
  const char* what;
  bool cutTheFile;  // else the block states a shorter archive than the code needs
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const RunsOutCase& c, std::ostream* os) { *os << c.what; }

const RunsOutCase RunsOutCases[] = {{"the archive file is shorter than the block states", true},
                                    {"the code stream needs more than the archive the block states", false}};
class ExtractRunsOutTest : public ExtractTest, public testing::WithParamInterface<RunsOutCase> {};

TEST_P(ExtractRunsOutTest, AnArchiveThatRunsOutStopsTheDecodingAtOnce) {
  const RunsOutCase& c = GetParam();
  sim::WriteFile(InDest("VIEWER.DLL"), "installed before");
  Package(Bytes(60000, 1), {{"VIEWER.DLL", Bytes(40000, 2)}});
  const std::string archive = *sim::ReadFile(ArchivePath());
  const uint32_t half = static_cast<uint32_t>(archive.size() / 2);
  if (c.cutTheFile) {
    sim::WriteFile(ArchivePath(), archive.substr(0, half));
    StateInABlock(static_cast<uint32_t>(archive.size()), StreamCrc());
  } else {
    StateInABlock(half, StreamCrc());
  }
  sim::Script({sim::Answer("Error", ShortArchiveText(), IDOK)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(DecoderStreams->failure, StreamFailure::ArchiveShort);
  EXPECT_EQ(DecoderStreams->checks.delivered, half);
  EXPECT_LT(DecoderStreams->sinkWritten, TotalUnpackedSize) << "the decoder did not run on to the total";
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), "installed before") << "nothing split";
  EXPECT_FALSE(sim::Exists(ArchivePath()));
  EXPECT_TRUE(sim::Exists(ImageTemporary()));
}
INSTANTIATE_TEST_SUITE_P(Extract, ExtractRunsOutTest, testing::ValuesIn(RunsOutCases), NamedByWhat());

TEST_F(ExtractTest, AnUnpackedStreamThatFailsItsCrcIsReportedAndNothingIsSplit) {
  sim::WriteFile(InDest("VIEWER.DLL"), "installed before");
  Package(Bytes(30000, 1), {{"VIEWER.DLL", Bytes(20000, 2)}});
  // Only the stated CRC is wrong, by one bit. The archive decodes to its full length, so the
  // mismatch can come out only after decoding, and it must do so before any product file is
  // touched.
  StateInABlock(ArchiveSize(), StreamCrc() ^ 0x80000000u);
  sim::Script({sim::Answer("Error", UnpackedMismatchText(), IDOK)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), "installed before");
  EXPECT_FALSE(sim::Exists(ArchivePath()));
  EXPECT_NE(FileCatalog.head, nullptr) << "the catalogue stays: nothing was split";
}

TEST_F(ExtractTest, DecoderTablesThatCannotBeObtainedRaiseAnElzhException) {
  Package(Bytes(400, 1), {});
  sim::SetLocalMemoryFaults(true, false);
  EXPECT_EQ(RunStage(), 0);
  sim::SetLocalMemoryFaults(false, false);
  EXPECT_EQ(EscapedErrorText(), "ElzhException: LZH : Cannot get memory for dictionary tables");
  EXPECT_EQ(EscapedFileFailure(), std::nullopt);
  EXPECT_TRUE(sim::Exists(ArchivePath())) << "nothing was decoded, and the archive is not deleted";
  EXPECT_TRUE(sim::Exists(ImageTemporary())) << "left to the termination clean-up";
}

// Decoded, but the tables cannot be given back: the stage ends there, as
// the decoder raised, with nothing split and the archive left where it is.
TEST_F(ExtractTest, DecoderTablesThatCannotBeGivenBackEndTheStageBeforeTheSplit) {
  sim::WriteFile(InDest("VIEWER.DLL"), "installed before");
  Package(Bytes(400, 1), {{"VIEWER.DLL", Bytes(300, 2)}});
  sim::SetLocalMemoryFaults(false, true);
  EXPECT_EQ(RunStage(), 0);
  sim::SetLocalMemoryFaults(false, false);
  EXPECT_EQ(EscapedErrorText(), "ElzhException: LZH : Error freeing memory for dictionary tables");
  EXPECT_TRUE(sim::Exists(ArchivePath()));
  EXPECT_EQ(sim::ReadFile(InDest("VIEWER.DLL")), "installed before") << "nothing split";
  EXPECT_NE(FileCatalog.head, nullptr);
  EXPECT_EQ(SetupConfig.MainExeName, Exe) << "no image was placed";
}

}  // namespace
