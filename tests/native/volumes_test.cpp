// The volume assembly: volumes joined into the archive, disk prompts and the
// wrong-disk message, Cancel at a prompt and while copying, the block's
// volume count, the meter against the block's archive size, and the
// failures reported by name.
#include "package/volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/pump.h"
#include "platform/exception.h"
#include "case_name.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "sim_fixture.h"
#include "ui/meter.h"

namespace {

// The product's names and texts, as the build's description gives them.
const std::string Caption = QM_ProductName;
const std::string ExitCaption = "Exit " QM_ProductName;
const std::string Dest = "C:\\" QM_DefaultDestinationFolder;
const std::string ArchivePath = Dest + "\\" QM_ArchiveName;
const std::string PleaseWait = "Please Stand By...";
const std::string ConfirmText = QM_MsgConfirmExit;
const std::string WrongDisk = QM_MsgWrongDisk;

// The pattern depends on the position and on the seed, so volumes joined in the wrong order or cut
// short differ from the expected bytes. Seed 1 starts 101, 132, 163; seed 2 starts 202, 233, 8,
// the last one wrapped by the mask.
std::string Bytes(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 101) & 0xFF);
  return out;
}

// The file name of volume k: the first volume's name with the extension ".00k".
std::string VolumeFile(int k) { return ChangeExtension(QM_FirstVolumeName, ".00" + std::to_string(k)); }

std::string VolumePath(int k) { return "A:\\" + VolumeFile(k); }

// The file has to go first, because CreateDirectoryA fails on a name that a file already holds.
void ReplaceByFolder(const std::string& path) {
  DeleteFileA(path.c_str());
  CreateDirectoryA(path.c_str(), nullptr);
}

// An installer file carrying a catalogue of one entry.
std::string InstallerWithCatalogue() {
  // The image is followed by one 58-byte record (a length byte, the name, padding up to 50 bytes,
  // two little-endian 32-bit values), then a 2-byte count of 1 and a 4-byte total. That makes 18 +
  // 58 + 2 + 4 = 82 bytes.
  std::string file = "MZ installer image";
  std::string record(1, 8);
  record += "HELP.HLP";
  record.resize(50, '\0');
  const uint32_t values[] = {10, 20};
  for (uint32_t v : values) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  file += record;
  // The explicit lengths keep the zero bytes; a plain literal would end at the first one and
  // shorten the trailer.
  file += std::string("\x01\x00", 2);
  file += std::string("\x1E\x00\x00\x00", 4);  // total 30
  return file;
}

// Lets a disk arrive between the question and its answer. The tests' actions capture locals by
// reference, so those locals must outlive the run of the stage. Assigning the list replaces the
// actions the step had before.
sim::Step AnswerWith(const std::string& caption, const std::string& text, int answer,
                     std::function<void()> whileShown) {
  sim::Step step = sim::Answer(caption, text, answer);
  step.actions = {sim::Do(std::move(whileShown))};
  return step;
}

class VolumesTest : public SimTest {
 protected:
  void SetUp() override {
    StartWorld(config_);
    ScreenWidth = 800;
    ScreenHeight = 600;
    SourceDir = "A:\\";
    DestinationDir = Dest;
    std::filesystem::create_directories(sim::HostPath(Dest));  // with any folder above it
    sim::WriteFile("A:\\SETUP.EXE", InstallerWithCatalogue());
  }

  void TearDown() override {
    // The stage reads the catalogue into the global FileCatalog; releasing it here keeps one
    // test's entries from reaching the next, and it is done before the base class tears down its
    // part.
    ReleaseCatalog();
    SimTest::TearDown();
  }

  // Writes volumes 1 .. sizes.size(), states them in the block as start-up
  // would have found it, and returns their contents joined.
  std::string PutVolumes(const std::vector<size_t>& sizes) {
    std::string joined;
    for (size_t i = 0; i < sizes.size(); ++i) {
      volumes_.push_back(Bytes(sizes[i], static_cast<int>(i) + 1));
      sim::WriteFile(VolumePath(static_cast<int>(i) + 1), volumes_.back());
      joined += volumes_.back();
    }
    StateVolumesInABlock();
    return joined;
  }

  // Writes the good copy over whatever is there, so it serves both for a missing disk and for a
  // damaged one. k counts from 1 and must not exceed the number of volumes put.
  void InsertDisk(int k) { sim::WriteFile(VolumePath(k), volumes_[static_cast<size_t>(k) - 1]); }

  // A distribution block stating the volumes put, as start-up would have
  // found it in the installer's file.
  void StateVolumesInABlock() {
    // Starting from a fresh block also restarts the archiveSize sum. PutVolumes has to run first,
    // since sizes and checksums come from volumes_; three volumes of 3000, 5000 and 4000 bytes
    // state an archive of 12000.
    Distribution = DistBlockFound{};
    Distribution.state = DistBlockState::Present;
    DistBlock& block = Distribution.block;
    block.volumeCount = static_cast<uint32_t>(volumes_.size());
    for (size_t k = 0; k < volumes_.size(); ++k) {
      block.volumeSize[k] = static_cast<uint32_t>(volumes_[k].size());
      // The checksum is taken from the good copy in memory and not from the disk, so a file
      // damaged before or after this call still fails to match.
      block.volumeCrc[k] = Crc32Update(0, volumes_[k].data(), volumes_[k].size());
      block.archiveSize += block.volumeSize[k];
    }
  }

  // Makes the contents of volume k without putting it on a "disk".
  void KeepVolumeAside(int k) { DeleteFileA(VolumePath(k).c_str()); }

  INT_PTR RunStage() {
    // Counted before the dialog exists and again after it has closed, so each test run through
    // here also fails if the stage leaves a GDI object or a device context behind.
    const int objects = sim::LiveGdiObjects(), dcs = sim::LiveDcs();
    const INT_PTR result = DialogBoxParamA(nullptr, "IPROGRESS", nullptr, VolumesDlgProc, 0);
    EXPECT_EQ(sim::LiveGdiObjects(), objects);
    EXPECT_EQ(sim::LiveDcs(), dcs);
    return result;
  }

  // The marker tells a missing archive from an empty one, which some failure cases expect.
  std::string Archive() { return sim::ReadFile(ArchivePath).value_or("<missing>"); }

  // The undamaged contents, volume k at index k - 1. Tests damage the files on the disk and leave
  // these alone.
  std::vector<std::string> volumes_;
  sim::Config config_;
};

// The volume stage run once per case of `Case`.
template <class Case>
class VolumesCaseTest : public VolumesTest, public testing::WithParamInterface<Case> {};

TEST_F(VolumesTest, AllVolumesPresentAreJoinedWithoutAPrompt) {
  const std::string joined = PutVolumes({5000, 2048, 1, 0, 4097});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
  EXPECT_EQ(SetupConfig.FirstVolumeName, VolumeFile(5));
  EXPECT_TRUE(ArchiveCreatedByRun);
  EXPECT_EQ(TotalUnpackedSize, 30) << "the catalogue was read first";
  ASSERT_NE(FileCatalog.head, nullptr);
  EXPECT_EQ(EntryName(*FileCatalog.head), "HELP.HLP");
}

// The file traffic goes in pieces of 64 KB, while the meter and the pump
// still step once per block of 2048 bytes: against a volume of one block,
// one of three pieces and a bit costs three more reads and three more writes.
TEST_F(VolumesTest, VolumesAreReadAndWrittenInPiecesWhileTheMeterAndThePumpStepPerBlock) {
  SetupConfig.DiskCount = 1;
  struct Traffic {
    uint64_t reads, writes, peeks;
  };
  const auto copy = [&](size_t size) {
    volumes_.clear();
    const std::string joined = PutVolumes({size});
    const sim::FileCallCount reads = sim::FileReads(), writes = sim::FileWrites();
    const uint64_t peeks = sim::PeekCount();
    EXPECT_EQ(RunStage(), 1);
    EXPECT_EQ(Archive(), joined);
    ReleaseCatalog();
    return Traffic{sim::FileReads().calls - reads.calls, sim::FileWrites().calls - writes.calls,
                   sim::PeekCount() - peeks};
  };
  const Traffic small = copy(100);
  const size_t size = 3 * VolumeCopyPiece + 100;
  const Traffic large = copy(size);
  EXPECT_EQ(large.reads - small.reads, 3u);
  EXPECT_EQ(large.writes - small.writes, 3u);
  EXPECT_EQ(small.peeks, 1u);
  EXPECT_EQ(large.peeks, (size + VolumeCopyBlock - 1) / VolumeCopyBlock) << "one pump per block";
}

struct DiskCountCase {
  const char* what;
  int volumesStated;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const DiskCountCase& c, std::ostream* os) { *os << c.what; }

const DiskCountCase DiskCountCases[] = {{"one volume stated", 1}, {"three volumes stated", 3}, {"six volumes stated", 6}};
using DiskCountTest = VolumesCaseTest<DiskCountCase>;

// The block's volume count, not the built-in DiskCount, decides; files of
// further volumes beside the installer are not looked at.
TEST_P(DiskCountTest, TheBlocksVolumeCountBoundsTheVolumesCopied) {
  const DiskCountCase& c = GetParam();
  std::vector<size_t> sizes = {100, 200, 300, 400, 500, 600};
  sizes.resize(static_cast<size_t>(c.volumesStated));
  const std::string joined = PutVolumes(sizes);
  for (int k = c.volumesStated + 1; k <= 7; ++k) sim::WriteFile(VolumePath(k), Bytes(50, 9));
  SetupConfig.DiskCount = 5;
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
}
INSTANTIATE_TEST_SUITE_P(Volumes, DiskCountTest, testing::ValuesIn(DiskCountCases), NamedByWhat());

TEST_F(VolumesTest, MissingDisksArePromptedForAndAWrongDiskIsSaidSo) {
  const std::string joined = PutVolumes({3000, 3000, 3000});
  SetupConfig.DiskCount = 3;
  KeepVolumeAside(2);
  KeepVolumeAside(3);
  sim::Script({
      sim::Answer(Caption, "Please Insert Disk number 2", IDOK),  // nothing inserted
      sim::Answer("", WrongDisk, IDOK),
      AnswerWith(Caption, "Please Insert Disk number 2", IDOK, [&] { InsertDisk(2); }),
      AnswerWith(Caption, "Please Insert Disk number 3", IDOK, [&] { InsertDisk(3); }),
  });
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
  const auto& events = sim::Events();
  int owned = 0;
  for (const auto& e : events) owned += e.find("box ") == 0 && e.find("|owned") != std::string::npos;
  EXPECT_EQ(owned, 4) << "the prompts and the wrong-disk message are owned by the stage dialog";
}

struct CancelAtPromptCase {
  const char* what;
  bool insertWhileShown;
  INT_PTR result;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const CancelAtPromptCase& c, std::ostream* os) { *os << c.what; }

const CancelAtPromptCase CancelAtPromptCases[] = {{"disk still missing", false, 0},
                                                  {"disk arrived meanwhile", true, 1}};
using CancelAtPromptTest = VolumesCaseTest<CancelAtPromptCase>;

TEST_P(CancelAtPromptTest, EndsTheStageWithoutAskingUnlessTheDiskArrived) {
  const CancelAtPromptCase& c = GetParam();
  const std::string joined = PutVolumes({2500, 1500});
  SetupConfig.DiskCount = 2;
  KeepVolumeAside(2);
  sim::Script({AnswerWith(Caption, "Please Insert Disk number 2", IDCANCEL, [&] {
    if (c.insertWhileShown) InsertDisk(2);
  })});
  EXPECT_EQ(RunStage(), c.result);
  EXPECT_EQ(Archive(), c.insertWhileShown ? joined : volumes_[0]) << "the archive keeps what was copied";
}
INSTANTIATE_TEST_SUITE_P(Volumes, CancelAtPromptTest, testing::ValuesIn(CancelAtPromptCases), NamedByWhat());

// The queue is looked at after every block, however slowly the clock moves;
// the click arrives at the second look, after the second block.
struct CancelWhileCopyingCase {
  const char* what;
  uint32_t msPerTick;  // the simulated clock's pace
  int answer;
  INT_PTR result;
  size_t archiveBytes;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const CancelWhileCopyingCase& c, std::ostream* os) { *os << c.what; }

// Yes leaves the two blocks already written, 2 * 2048 = 4096 bytes; No resumes and joins both
// volumes, 2 * 50000. With the clock at a standstill, a look that waited for the interval to pass
// would never come, and the click would go unseen.
const CancelWhileCopyingCase CancelWhileCopyingCases[] = {
    {"Yes at the pump interval per clock reading", PumpIntervalMs, IDYES, 0, 2 * 2048},
    {"Yes at 1 ms per clock reading", 1, IDYES, 0, 2 * 2048},
    {"Yes with a clock that stands still", 0, IDYES, 0, 2 * 2048},
    {"No at the pump interval per clock reading", PumpIntervalMs, IDNO, 1, 100000},
};
class CancelWhileCopyingTest : public VolumesCaseTest<CancelWhileCopyingCase> {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which starts the world from config_; afterwards it would be too
    // late for the clock.
    config_.msPerTickQuery = GetParam().msPerTick;
    VolumesTest::SetUp();
  }
};

TEST_P(CancelWhileCopyingTest, AsksAndYesStopsAfterTheBlockInHand) {
  const CancelWhileCopyingCase& c = GetParam();
  const std::string joined = PutVolumes({50000, 50000});
  SetupConfig.DiskCount = 2;
  sim::Script({sim::AfterPumps(PleaseWait, 2, {sim::Press(2)}), sim::Answer(ExitCaption, ConfirmText, c.answer)});
  EXPECT_EQ(RunStage(), c.result);
  EXPECT_EQ(Archive(), joined.substr(0, c.archiveBytes));
}
INSTANTIATE_TEST_SUITE_P(Volumes, CancelWhileCopyingTest, testing::ValuesIn(CancelWhileCopyingCases),
                         NamedByWhat());

// The simulated clock advancing one pump interval per reading.
class SlowClockVolumesTest : public VolumesTest {
 protected:
  void SetUp() override {
    config_.msPerTickQuery = PumpIntervalMs;
    VolumesTest::SetUp();
  }
};

TEST_F(SlowClockVolumesTest, QuitMessageWhileCopyingIsDropped) {
  const std::string joined = PutVolumes({9000});
  SetupConfig.DiskCount = 1;
  sim::Script({sim::AfterPumps(PleaseWait, 1, {sim::Do([] { PostQuitMessage(0); })})});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
  // The stage must have taken WM_QUIT out of the queue itself; one left behind would end the next
  // message loop that met it.
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));
}

// An error that leaves the work (here from the message pump while volume 1
// is copied) still detaches the meter: its pens, brushes, font and drawing
// context are all given back.
TEST_F(VolumesTest, AnErrorLeavingTheWorkStillReleasesTheMetersDrawingObjects) {
  PutVolumes({9000});
  SetupConfig.DiskCount = 1;
  sim::Script({sim::AfterPumps(PleaseWait, 1, {sim::Do([] { throw EInOutError(5, "I/O error 5"); })})});
  // Counted by hand because the exception would leave RunStage before its own checks were reached.
  const int objects = sim::LiveGdiObjects(), dcs = sim::LiveDcs();
  EXPECT_THROW(DialogBoxParamA(nullptr, "IPROGRESS", nullptr, VolumesDlgProc, 0), EInOutError);
  EXPECT_EQ(sim::LiveGdiObjects(), objects);
  EXPECT_EQ(sim::LiveDcs(), dcs);
}

struct MeterCase {
  const char* what;
  std::vector<size_t> sizes;
  std::string lastText;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const MeterCase& c, std::ostream* os) { *os << c.what; }

// The first two cases hold the same 7000000 bytes: as a single volume they show 105%, split over
// two they stop at 100%.
const MeterCase MeterCases[] = {
    {"one volume above the expected size", {7000000}, "105%"},
    {"two volumes above the expected size", {3500000, 3500000}, "100%"},
    {"volumes below the expected size", {1000000, 1000000}, "30%"},
};
using MeterTest = VolumesCaseTest<MeterCase>;

// The meter measures against the block's archive size, here another than
// the volumes' sum, to show its bounds.
TEST_P(MeterTest, CountsAgainstTheBlocksArchiveSizeAndStopsAt100FromVolumeTwo) {
  const MeterCase& c = GetParam();
  PutVolumes(c.sizes);
  Distribution.block.archiveSize = 6686000;
  LastPercent = 55;  // whatever an earlier stage left: copying starts from -1
  sim::ClearGdiCalls();
  EXPECT_EQ(RunStage(), 1);
  const std::vector<std::string> texts = sim::GdiTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "0%");
  EXPECT_EQ(texts.back(), c.lastText);
}
INSTANTIATE_TEST_SUITE_P(Volumes, MeterTest, testing::ValuesIn(MeterCases), NamedByWhat());

struct FailureCase {
  const char* what;
  std::function<void()> fault;
  std::string text;
  bool keepsOldArchive;  // the archive is not touched
  size_t archiveBytes;   // otherwise: how much of the volumes it holds
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

const FailureCase FailureCases[] = {
    {"damaged catalogue", [] { sim::WriteFile("A:\\SETUP.EXE", "MZ"); }, "", true, 0},
    // The archive is emptied before volume 1 turns out to be missing.
    {"volume 1 missing", [] { DeleteFileA(VolumePath(1).c_str()); },
     "The file " + VolumePath(1) + " cannot be opened.", false, 0},
    {"archive not creatable", [] { sim::SetInUse(ArchivePath); },
     "The file " + ArchivePath + " cannot be created.", true, 0},
    // A failed read writes nothing of its piece, not even the bytes that
    // came before the fault; a failed write stops.
    {"failed read", [] { sim::FailReadsAfter(VolumePath(2), 2048); }, "The file " + VolumePath(2) + " cannot be read.",
     false, 3000},
    {"failed write", [] { sim::FailWritesAfter(ArchivePath, 4096); },
     "The file " + ArchivePath + " cannot be written.", false, 4096},
    // A folder where a volume should be is named as such, and no disk is
    // asked for again and again.
    {"volume 1 a folder", [] { ReplaceByFolder(VolumePath(1)); }, VolumePath(1) + " is a folder, not a file.",
     false, 0},
    {"volume 2 a folder", [] { ReplaceByFolder(VolumePath(2)); }, VolumePath(2) + " is a folder, not a file.",
     false, 3000},
};
using FailureTest = VolumesCaseTest<FailureCase>;

TEST_P(FailureTest, IsReportedByNameAndEndsTheStage) {
  const FailureCase& c = GetParam();
  const std::string joined = PutVolumes({3000, 3000});
  SetupConfig.DiskCount = 2;
  sim::WriteFile(ArchivePath, "old archive");
  c.fault();
  if (c.text.empty()) {
    sim::Script({sim::AnswerAny(Caption, IDOK)});
  } else {
    sim::Script({sim::Answer(Caption, c.text, IDOK)});
  }
  EXPECT_EQ(RunStage(), 0);
  if (c.keepsOldArchive) {
    EXPECT_EQ(Archive(), "old archive") << "nothing touched";
    EXPECT_FALSE(ArchiveCreatedByRun);
  } else {
    EXPECT_EQ(Archive(), joined.substr(0, c.archiveBytes));
    EXPECT_TRUE(ArchiveCreatedByRun);
  }
}
INSTANTIATE_TEST_SUITE_P(Volumes, FailureTest, testing::ValuesIn(FailureCases), NamedByWhat());

TEST_F(VolumesTest, DamagedCatalogueIsReportedAsDamagedInstallationFiles) {
  PutVolumes({100});
  sim::WriteFile("A:\\SETUP.EXE", "MZ");
  sim::Script({sim::AnswerAny(Caption, IDOK)});
  EXPECT_EQ(RunStage(), 0);
  bool said = false;
  for (const auto& e : sim::Events()) {
    said = said || e.find("The installation files are damaged and cannot be installed.") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_FALSE(sim::Exists(ArchivePath));
}

struct BlockCountCase {
  const char* what;
  int32_t diskCount;
  size_t volumes;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const BlockCountCase& c, std::ostream* os) { *os << c.what; }

// The counts disagree in both directions, and 0 is included, to show that the block's count is the
// one followed. With one volume the list of prompts stays empty.
const BlockCountCase BlockCountCases[] = {{"1 volume in the block, DiskCount 5", 5, 1},
                                          {"3 volumes in the block, DiskCount 5", 5, 3},
                                          {"3 volumes in the block, DiskCount 1", 1, 3},
                                          {"6 volumes in the block, DiskCount 0", 0, 6}};
using BlockCountTest = VolumesCaseTest<BlockCountCase>;

TEST_P(BlockCountTest, TheBlocksVolumeCountIsJoinedWhateverDiskCountSays) {
  const BlockCountCase& c = GetParam();
  const std::string joined = PutVolumes(std::vector<size_t>(c.volumes, 2500));
  StateVolumesInABlock();
  SetupConfig.DiskCount = c.diskCount;
  for (size_t k = 2; k <= c.volumes; ++k) KeepVolumeAside(static_cast<int>(k));
  std::vector<sim::Step> prompts;
  for (size_t k = 2; k <= c.volumes; ++k) {
    const int disk = static_cast<int>(k);
    prompts.push_back(AnswerWith(Caption, "Please Insert Disk number " + std::to_string(disk), IDOK,
                                 [this, disk] { InsertDisk(disk); }));
  }
  sim::Script(prompts);
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
}
INSTANTIATE_TEST_SUITE_P(Volumes, BlockCountTest, testing::ValuesIn(BlockCountCases), NamedByWhat());

struct DamageCase {
  const char* what;
  std::function<std::string(const std::string& good)> damage;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

// The flipped byte keeps the length of 5000, so only the checksum can tell. The other cases change
// the length to 4999, 5001, 10000 and 0. Position 1234 needs a volume of at least 1235 bytes.
const DamageCase DamageCases[] = {
    {"a flipped byte", [](std::string v) { v[1234] ^= 0x01; return v; }},
    {"a byte missing", [](std::string v) { return v.substr(0, v.size() - 1); }},
    {"a byte too many", [](std::string v) { return v + "x"; }},
    {"twice as long", [](std::string v) { return v + v; }},
    {"empty", [](std::string) { return std::string(); }},
};
using DamageTest = VolumesCaseTest<DamageCase>;

TEST_P(DamageTest, ADamagedVolumeIsReportedByDiskNumberAndReadAgainOnYes) {
  const DamageCase& c = GetParam();
  const std::string joined = PutVolumes({3000, 5000, 4000});
  StateVolumesInABlock();
  sim::WriteFile(VolumePath(2), c.damage(volumes_[1]));
  sim::Step question = AnswerWith(Caption, DamagedDiskText(2, VolumeFile(2)), IDYES, [&] { InsertDisk(2); });
  question.type = MB_YESNO;  // a question: no icon
  sim::Script({question});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined) << "the damaged copy is gone from the archive";
  for (const auto& e : sim::Events()) {
    if (e.find("Disk number 2 is damaged") != std::string::npos) {
      EXPECT_EQ(e.find("|owned"), std::string::npos) << "the question has no owner: " << e;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Volumes, DamageTest, testing::ValuesIn(DamageCases), NamedByWhat());

TEST_F(VolumesTest, ADamagedFirstVolumeIsReadAgainFromTheInstallersFolder) {
  const std::string joined = PutVolumes({3000, 2000});
  StateVolumesInABlock();
  sim::WriteFile(VolumePath(1), volumes_[0].substr(0, 100));
  sim::Script({AnswerWith(Caption, DamagedDiskText(1, VolumeFile(1)), IDYES, [&] { InsertDisk(1); })});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
}

TEST_F(VolumesTest, ADamagedVolumeStopsTheStageOnNo) {
  const std::string joined = PutVolumes({3000, 5000, 4000});
  StateVolumesInABlock();
  const std::string damaged = volumes_[2].substr(0, 3999) + "?";
  sim::WriteFile(VolumePath(3), damaged);
  sim::Script({sim::Answer(Caption, DamagedDiskText(3, VolumeFile(3)), IDNO)});
  EXPECT_EQ(RunStage(), 0);
  EXPECT_EQ(Archive(), joined.substr(0, 8000) + damaged) << "the termination clean-up removes the archive";
}

TEST_F(VolumesTest, ADamagedVolumeTakenOutIsAskedForOnYes) {
  const std::string joined = PutVolumes({3000, 5000, 4000});
  StateVolumesInABlock();
  sim::WriteFile(VolumePath(3), "not the third volume");
  sim::Script({AnswerWith(Caption, DamagedDiskText(3, VolumeFile(3)), IDYES, [this] { KeepVolumeAside(3); }),
               AnswerWith(Caption, "Please Insert Disk number 3", IDOK, [&] { InsertDisk(3); })});
  EXPECT_EQ(RunStage(), 1);
  EXPECT_EQ(Archive(), joined);
}

TEST_F(VolumesTest, WithABlockTheMeterMeasuresAgainstTheArchiveItStates) {
  PutVolumes({4000, 4000, 2000});
  StateVolumesInABlock();
  SetupConfig.DiskCount = 5;
  sim::ClearGdiCalls();
  EXPECT_EQ(RunStage(), 1);
  const std::vector<std::string> texts = sim::GdiTexts();
  ASSERT_FALSE(texts.empty());
  // 2048 * 100 / 10000 is 20.48, shown as 20%. The size comes from the block, and DiskCount 5 has
  // no part in it.
  EXPECT_EQ(texts.front(), "20%") << "the first block of 2048 bytes out of 10000";
  EXPECT_EQ(texts.back(), "100%");
}

}  // namespace
