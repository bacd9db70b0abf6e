#include "package/catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/dist_block.h"
#include "format/file_crcs.h"
#include "platform/sim/sim.h"
#include "tests/native/sim_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One record as it goes into the file: a length byte, a name field of 49 bytes, then offset and
// size of 4 bytes each, 58 in all.
struct Record {
  std::string name;
  uint32_t offset;
  uint32_t size;
  // Lets a test write a length that disagrees with the name, such as 50 for "A.TXT".
  int lengthByte = -1;      // written instead of name.size() when >= 0
  uint8_t spareFill = 0;    // the bytes after the name in its field
};

void PutLe32(Bytes& out, uint32_t value) {
  // Lowest byte first: 962 is 0x3C2 and goes out as C2 03 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// An installer file: `image` bytes of program, the records, the trailer.
Bytes Installer(const Bytes& image, const std::vector<Record>& records, uint32_t total, int count = -1) {
  Bytes file = image;
  for (const Record& r : records) {
    file.push_back(static_cast<uint8_t>(r.lengthByte >= 0 ? r.lengthByte : static_cast<int>(r.name.size())));
    // The whole field gets the fill byte before the name is laid over its start, so what remains
    // behind the name is spareFill. The copy stops at 49 bytes, which keeps a longer name inside
    // the field.
    Bytes field(49, r.spareFill);
    std::memcpy(field.data(), r.name.data(), r.name.size() < 49 ? r.name.size() : 49);
    file.insert(file.end(), field.begin(), field.end());
    PutLe32(file, r.offset);
    PutLe32(file, r.size);
  }
  // A negative count means the true number of records. Any other value is written as given, which
  // lets the trailer claim more records than the file holds.
  const uint16_t n = static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(records.size()));
  file.push_back(static_cast<uint8_t>(n));
  file.push_back(static_cast<uint8_t>(n >> 8));
  PutLe32(file, total);
  return file;
}

// The size must be at least 2, because the two signature bytes are written without a check.
Bytes Image(size_t size) {
  Bytes image(size, 0xCC);
  image[0] = 'M';
  image[1] = 'Z';
  return image;
}

// Follows the next links from the head, so the result shows the order of the list as well as its
// content.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) names.push_back(EntryName(*e));
  return names;
}

class CatalogTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseCatalog(); }
  CatalogStatus Parse(const Bytes& file) { return ParseCatalogBytes(file.data(), file.size()); }
};

// Each entry starts where the one before ends: 400 + 300 = 700, 700 + 200 = 900, and 900 + 62 =
// 962, which is the total the tests pass along.
const std::vector<Record> kWorkedExample = {
    {"VIEWER.DLL", 400, 300},
    {"HELP.HLP", 700, 200},
    {"README.TXT", 900, 62},
};

// The file CRC table: in front of the records of a file without a block
// (the uninstaller's copy), in front of a version-3 block (SETUP.EXE);
// without one every CRC is unknown, and a damaged one is a damaged file.
TEST_F(CatalogTest, TakesEachFilesCrcFromTheTableWhereverTheFileCarriesIt) {
  const std::vector<uint32_t> crcs = {0x11111111u, 0, 0xFFFFFFFFu};
  const Bytes plain = Installer(Image(1000), kWorkedExample, 962);
  const Bytes records(plain.begin() + 1000, plain.end());
  const Bytes table = EncodeFileCrcs(crcs);

  Bytes uninstaller = Image(1000);
  uninstaller.insert(uninstaller.end(), table.begin(), table.end());
  uninstaller.insert(uninstaller.end(), records.begin(), records.end());
  DistBlock block;
  block.volumeCount = 1;
  block.archiveSize = 10;
  block.volumeSize[0] = 10;
  block.unpackedSize = 962;
  Bytes setup = Image(1000);
  AppendDistribution(setup, block, crcs, records);

  for (const Bytes* file : {&uninstaller, &setup}) {
    const CatalogStatus status = Parse(*file);
    ASSERT_TRUE(status.Ok()) << status.reason;
    std::vector<uint32_t> read;
    for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) {
      EXPECT_TRUE(e->crcKnown);
      read.push_back(e->crc);
    }
    EXPECT_EQ(read, crcs);
  }
  ASSERT_TRUE(Parse(plain).Ok());
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) EXPECT_FALSE(e->crcKnown);

  struct Case {
    const char* what;
    Bytes file;
    size_t at;  // byte changed
  };
  const size_t setupTable = setup.size() - records.size() - DistBlockSize - table.size();
  const std::vector<Case> damaged = {
      {"the uninstaller's table with a count of 2", uninstaller, 1000 + 12},
      {"the uninstaller's table with a changed signature", uninstaller, 1000 + 16},
      {"SETUP.EXE's table with a changed signature", setup, setupTable + 20},
      {"SETUP.EXE's table with a count of 2", setup, setupTable + 12},
  };
  for (const Case& c : damaged) {
    Bytes file = c.file;
    file[c.at] = c.at == 1000 + 12 || c.at == setupTable + 12 ? 2 : '-';
    const CatalogStatus status = Parse(file);
    EXPECT_EQ(status.fault, CatalogFault::FileCrcs) << c.what << ": " << status.reason;
    EXPECT_NE(status.reason.find("file CRC table is damaged"), std::string::npos) << c.what << ": " << status.reason;
    EXPECT_EQ(FileCatalog.head, nullptr) << c.what;
  }
}

TEST_F(CatalogTest, ReadsTheWorkedExample) {
  const Bytes file = Installer(Image(1000), kWorkedExample, 962);
  // Three records of 58 bytes and the trailer of 6 make 180.
  ASSERT_EQ(file.size(), 1000u + 180u);
  // The trailer and the first record sit where counting back says.
  EXPECT_EQ(Bytes(file.end() - 6, file.end()), Bytes({0x03, 0x00, 0xC2, 0x03, 0x00, 0x00}));
  // The first record starts at 1000; its length byte and name field take 50 bytes, so its offset,
  // 0x190 = 400, stands at 1050 and its size, 0x12C = 300, at 1054.
  EXPECT_EQ(Bytes(file.begin() + 1050, file.begin() + 1058), Bytes({0x90, 0x01, 0, 0, 0x2C, 0x01, 0, 0}));

  const CatalogStatus status = Parse(file);
  ASSERT_TRUE(status.Ok()) << status.reason;
  EXPECT_EQ(TotalUnpackedSize, 962);
  EXPECT_EQ(Names(), (std::vector<std::string>{"VIEWER.DLL", "HELP.HLP", "README.TXT"}));
  const CatalogEntry* e = FileCatalog.head;
  EXPECT_EQ(e->offset, 400);
  EXPECT_EQ(e->size, 300);
  EXPECT_EQ(e->next->offset, 700);
  EXPECT_EQ(e->next->size, 200);
  EXPECT_EQ(FileCatalog.tail, e->next->next);
  EXPECT_EQ(FileCatalog.tail->offset, 900);
  EXPECT_EQ(FileCatalog.tail->size, 62);
  EXPECT_EQ(FileCatalog.tail->next, nullptr);
}

TEST_F(CatalogTest, CountOfZeroGivesAnEmptyListAndStillReadsTheTotal) {
  // The file has only 64 + 6 = 70 bytes, yet a total of 400 is accepted: the total is not measured
  // against the file's length.
  ASSERT_TRUE(Parse(Installer(Image(64), {}, 400)).Ok());
  EXPECT_EQ(FileCatalog.head, nullptr);
  EXPECT_EQ(FileCatalog.tail, nullptr);
  EXPECT_EQ(TotalUnpackedSize, 400);
}

TEST_F(CatalogTest, NameOf49CharactersFillsItsField) {
  // 45 + 4 = 49 characters leave no spare byte, so nothing but the length byte tells where the
  // name ends.
  const std::string name = std::string(45, 'N') + ".BIN";
  ASSERT_TRUE(Parse(Installer(Image(10), {{name, 10, 5}}, 15)).Ok());
  EXPECT_EQ(Names(), std::vector<std::string>{name});
}

TEST_F(CatalogTest, SpareBytesAreCopiedWithTheFieldButAreNotPartOfTheName) {
  // The name takes places 0 to 5, which leaves 43 spare bytes at 6 to 48, all filled with 0xA7.
  ASSERT_TRUE(Parse(Installer(Image(10), {{"ABCDEF", 10, 5, -1, 0xA7}}, 15)).Ok());
  const CatalogEntry& e = *FileCatalog.head;
  EXPECT_EQ(EntryName(e), "ABCDEF");
  EXPECT_EQ(static_cast<uint8_t>(e.name.chars[6]), 0xA7);   // first spare byte
  EXPECT_EQ(static_cast<uint8_t>(e.name.chars[48]), 0xA7);  // last byte of the field
}

TEST_F(CatalogTest, KeepsFileOrderWithRecordsOutOfOrderAndDuplicateNames) {
  // The records end at 710 at the latest, well below the total of 962: gaps, falling offsets and a
  // repeated name are no faults.
  const std::vector<Record> records = {{"ZED.DAT", 700, 10}, {"ALPHA.DAT", 400, 10}, {"ZED.DAT", 500, 10}};
  ASSERT_TRUE(Parse(Installer(Image(10), records, 962)).Ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{"ZED.DAT", "ALPHA.DAT", "ZED.DAT"}));
  EXPECT_EQ(FileCatalog.head->next->offset, 400);
}

TEST_F(CatalogTest, ReadingAgainReplacesThePreviousList) {
  ASSERT_TRUE(Parse(Installer(Image(10), kWorkedExample, 962)).Ok());
  // No release comes between the two reads, so the parser itself must drop the old list.
  ASSERT_TRUE(Parse(Installer(Image(10), {{"ONLY.TXT", 1, 2}}, 3)).Ok());
  EXPECT_EQ(Names(), std::vector<std::string>{"ONLY.TXT"});
}

TEST_F(CatalogTest, ReleaseEmptiesTheList) {
  ASSERT_TRUE(Parse(Installer(Image(10), kWorkedExample, 962)).Ok());
  ReleaseCatalog();
  EXPECT_EQ(FileCatalog.head, nullptr);
  EXPECT_EQ(FileCatalog.tail, nullptr);
  ReleaseCatalog();  // releasing an empty list is harmless
}

TEST_F(CatalogTest, DamagedCataloguesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    Bytes file;
    CatalogFault fault;
    // The record at fault, counted from 0, or -1 when the fault lies in the trailer or the file as
    // a whole.
    int record;
  };
  // Most cases sit just past a limit. A count of 4 needs 4 * 58 + 6 = 238 bytes where the file has
  // 190; 900 + 63 = 963 is one more than the total. In the last case both values are valid alone,
  // but their sum, 0xFFFFFFE0, would turn negative in signed 32-bit arithmetic and so seem to lie
  // below the total.
  const std::vector<Case> cases = {
      {"shorter than the trailer", Bytes{1, 0, 0, 0, 0}, CatalogFault::TooShort, -1},
      {"count larger than the file", Installer(Image(10), kWorkedExample, 962, 4), CatalogFault::CountTooLarge, -1},
      {"count 65535 on a small file", Installer(Image(10), {}, 0, 65535), CatalogFault::CountTooLarge, -1},
      {"name length 50", Installer(Image(10), {{"A.TXT", 0, 1, 50}}, 1), CatalogFault::NameTooLong, 0},
      {"name length 255", Installer(Image(10), {{"A.TXT", 0, 1}, {"B.TXT", 0, 1, 255}}, 1),
       CatalogFault::NameTooLong, 1},
      {"total of 2^31", Installer(Image(10), {}, 0x80000000u), CatalogFault::ValueTooLarge, -1},
      {"offset of 2^31", Installer(Image(10), {{"A.TXT", 0x80000000u, 0}}, 0x7FFFFFFF), CatalogFault::ValueTooLarge,
       0},
      {"size of 2^31", Installer(Image(10), {{"A.TXT", 0, 0xFFFFFFFFu}}, 0x7FFFFFFF), CatalogFault::ValueTooLarge, 0},
      {"record past the total", Installer(Image(10), {{"README.TXT", 900, 63}}, 962), CatalogFault::PastTotal, 0},
      {"offset plus size past 32 bits", Installer(Image(10), {{"A.TXT", 0x7FFFFFF0, 0x7FFFFFF0}}, 0x7FFFFFFF),
       CatalogFault::PastTotal, 0},
  };
  for (const Case& c : cases) {
    // A good catalogue is read first, so that the empty list and the zero total below prove that
    // the refusal cleared them.
    ASSERT_TRUE(Parse(Installer(Image(10), kWorkedExample, 962)).Ok());
    const CatalogStatus status = Parse(c.file);
    EXPECT_EQ(status.fault, c.fault) << c.what << ": " << status.reason;
    EXPECT_EQ(status.record, c.record) << c.what;
    EXPECT_FALSE(status.reason.empty()) << c.what;
    EXPECT_EQ(FileCatalog.head, nullptr) << c.what;
    EXPECT_EQ(TotalUnpackedSize, 0) << c.what;
  }
}

TEST_F(CatalogTest, FailedReadsAreRefused) {
  const Bytes file = Installer(Image(10), kWorkedExample, 962);
  for (uint64_t failFrom : {file.size() - 6, uint64_t{10}}) {  // the trailer, the records
    // ParseCatalog reaches the file only through this callback, and false stands for a failed
    // read, so the failure needs no disk.
    const CatalogStatus status = ParseCatalog(file.size(), [&](uint64_t position, uint8_t* buffer, uint32_t count) {
      if (position >= failFrom) return false;
      std::memcpy(buffer, file.data() + position, count);
      return true;
    });
    EXPECT_EQ(status.fault, CatalogFault::ReadFailed) << failFrom;
    EXPECT_EQ(FileCatalog.head, nullptr);
  }
}

TEST_F(CatalogTest, NamesThatAreNotPlainFileNamesAreRefused) {
  // Device names are refused in either letter case, and also with an extension or a blank before
  // it. The bytes B9, B2 and B3 are the superscript digits one, two and three in the Windows Latin
  // code page, which Windows accepts as port numbers.
  const char* const bad[] = {
      "", ".", "..", "..\\WIN.INI", "SUB\\A.TXT", "A/B", "C:A.TXT", "A=B.TXT", "TAB\tNAME", "LINE\nNAME",
      "A<B", "A>B", "A\"B", "A|B", "WHAT?", "STAR*", "NAME.", "NAME ", "CON", "con.txt", "PRN", "AUX.DLL",
      "NUL", "Nul.Exe", "COM1", "com9.x", "LPT1", "LPT9.TXT", "CON .TXT", "CONOUT$", "COM0", "lpt0.dat",
      "LPT\xB9.DAT", "com\xB2", "COM\xB3.TXT"};
  for (const char* name : bad) {
    EXPECT_FALSE(CatalogNameFault(name).empty()) << name;
    // The good record comes first, so the index 1 checked below shows that the reader names the
    // bad record and not merely the first.
    const CatalogStatus status = Parse(Installer(Image(10), {{"GOOD.TXT", 0, 1}, {name, 1, 1}}, 2));
    EXPECT_EQ(status.fault, CatalogFault::BadName) << name;
    EXPECT_EQ(status.record, 1) << name;
  }
  // A control character in the name is shown escaped, never raw.
  const CatalogStatus status = Parse(Installer(Image(10), {{"LINE\nNAME", 0, 1}}, 2));
  EXPECT_NE(status.reason.find("LINE\\x0ANAME"), std::string::npos) << status.reason;
}

TEST_F(CatalogTest, NearMissesOfForbiddenNamesAreAccepted) {
  const char* const good[] = {"CONFIG.SYS", "COM10",    "LPT\xB9" "1",    "COM\xB4",       "LPT",
                              "NULL.TXT",   "AUXILIARY", "A..B",          ".PROFILE",      "PRODUCT!$$$.EXE",
                              "Quelmr.Reg", "WITH SPACE.TXT", "\xC4RGER.TXT", "A;B,C+D[1].TXT"};
  for (const char* name : good) {
    EXPECT_EQ(CatalogNameFault(name), "") << name;
  }
}

TEST_F(CatalogTest, SetEntryNameKeepsAtMost50Characters) {
  CatalogEntry entry{};
  // 49 + 4 = 53 characters are cut to 50, so only the dot of the extension survives. An entry in
  // memory thus holds one character more than the 49 of the field in the file.
  SetEntryName(entry, std::string(49, 'X') + ".$$$");
  EXPECT_EQ(entry.name.length, 50);
  EXPECT_EQ(EntryName(entry), std::string(49, 'X') + ".");
}

// Catalogues longer than one batch of the reader (1,024 records): every
// record arrives in file order with its own name, place and CRC, the last
// one too, and a fault in the first record of a later batch or in the last
// record is reported with that record's number.
class LargeCatalogTest : public CatalogTest, public ::testing::WithParamInterface<int> {
 protected:
  static std::string NameOf(int k) { return "F" + std::to_string(100000 + k).substr(1) + ".DAT"; }
  static uint32_t CrcOf(int k) { return 0x9E3779B9u * static_cast<uint32_t>(k + 1); }

  // SETUP.EXE with `count` records of 3 bytes each, the file CRC table in
  // front of its block.
  static Bytes Setup(int count, const std::vector<Record>& changed = {}, int at = -1) {
    std::vector<Record> records;
    std::vector<uint32_t> crcs;
    for (int k = 0; k < count; ++k) {
      records.push_back({NameOf(k), static_cast<uint32_t>(3 * k), 3});
      crcs.push_back(CrcOf(k));
    }
    if (at >= 0) records[at] = changed.front();
    const uint32_t total = static_cast<uint32_t>(3 * count);
    const Bytes plain = Installer(Image(1000), records, total);
    DistBlock block;
    block.volumeCount = 1;
    block.archiveSize = 10;
    block.volumeSize[0] = 10;
    block.unpackedSize = total;
    Bytes setup = Image(1000);
    AppendDistribution(setup, block, crcs, Bytes(plain.begin() + 1000, plain.end()));
    return setup;
  }
};

TEST_P(LargeCatalogTest, EveryRecordOfEveryBatchIsReadInFileOrder) {
  const int count = GetParam();
  const CatalogStatus status = Parse(Setup(count));
  ASSERT_TRUE(status.Ok()) << status.reason;
  EXPECT_EQ(TotalUnpackedSize, 3 * count);
  int k = 0;
  const CatalogEntry* last = nullptr;
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next, ++k) {
    ASSERT_LT(k, count);
    EXPECT_EQ(EntryName(*e), NameOf(k));
    EXPECT_EQ(e->offset, 3 * k) << NameOf(k);
    EXPECT_EQ(e->size, 3) << NameOf(k);
    EXPECT_TRUE(e->crcKnown) << NameOf(k);
    EXPECT_EQ(e->crc, CrcOf(k)) << NameOf(k);
    last = e;
  }
  EXPECT_EQ(k, count);
  EXPECT_EQ(FileCatalog.tail, last);
}

TEST_P(LargeCatalogTest, AFaultInALaterBatchNamesItsRecord) {
  const int count = GetParam();
  for (const int at : {1024, count - 1}) {
    if (at >= count) continue;
    const CatalogStatus tooLong = Parse(Setup(count, {{"A.TXT", 0, 1, 50}}, at));
    EXPECT_EQ(tooLong.fault, CatalogFault::NameTooLong) << at << ": " << tooLong.reason;
    EXPECT_EQ(tooLong.record, at);
    EXPECT_NE(tooLong.reason.find("record " + std::to_string(at + 1) + ":"), std::string::npos) << tooLong.reason;
    const CatalogStatus past = Parse(Setup(count, {{NameOf(at), static_cast<uint32_t>(3 * count), 1}}, at));
    EXPECT_EQ(past.fault, CatalogFault::PastTotal) << at << ": " << past.reason;
    EXPECT_EQ(past.record, at);
    EXPECT_EQ(FileCatalog.head, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, LargeCatalogTest, ::testing::Values(1024, 1025, 2048, 2049),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Records";
                         });

// ReadCatalog over the running installer's own file on the simulated platform.
class ReadCatalogTest : public SimTest {
 protected:
  void TearDown() override {
    ReleaseCatalog();
    SimTest::TearDown();
  }
  // Building from the iterator range keeps the zero bytes, at which a C string would end.
  static std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
};

TEST_F(ReadCatalogTest, ReadsTheCatalogueAtTheEndOfTheRunningInstaller) {
  // ReadCatalog takes no path; the file has to lie where the simulated installer runs from.
  sim::WriteFile("A:\\SETUP.EXE", Text(Installer(Image(5000), kWorkedExample, 962)));
  sim::SetInUse("A:\\SETUP.EXE");  // the running program: others may only read it
  const CatalogStatus status = ReadCatalog();
  ASSERT_TRUE(status.Ok()) << status.reason;
  EXPECT_EQ(Names(), (std::vector<std::string>{"VIEWER.DLL", "HELP.HLP", "README.TXT"}));
  EXPECT_EQ(TotalUnpackedSize, 962);
}

TEST_F(ReadCatalogTest, ReportsAMissingFileAFailedReadAndADamagedCatalogue) {
  // Nothing has been written to the disk yet, so the installer's own file is missing.
  EXPECT_EQ(ReadCatalog().fault, CatalogFault::CannotOpen);

  sim::WriteFile("A:\\SETUP.EXE", Text(Installer(Image(5000), kWorkedExample, 962)));
  sim::FailReadsAfter("A:\\SETUP.EXE", 10);
  EXPECT_EQ(ReadCatalog().fault, CatalogFault::ReadFailed);

  sim::WriteFile("A:\\SETUP.EXE", Text(Installer(Image(5000), {{"..\\WIN.INI", 400, 1}}, 962)));
  // Raises the limit set above to 1048576 bytes, far beyond the 5064 of this file. Otherwise the
  // read would fail again before the bad name was seen.
  sim::FailReadsAfter("A:\\SETUP.EXE", 1 << 20);
  const CatalogStatus status = ReadCatalog();
  EXPECT_EQ(status.fault, CatalogFault::BadName);
  EXPECT_EQ(FileCatalog.head, nullptr);
}

}  // namespace
