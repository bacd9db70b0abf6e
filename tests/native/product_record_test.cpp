// The product record a Windows program carries: the build writes it from
// the product description as the format reads it, and a record or a
// resource tree that is damaged is told apart from one that is not there.
#include "format/product_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "format/pe_image.h"
#include "tests/native/case_name.h"
#include "tests/native/pe_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

ProductRecordRead Parse(const std::string& text) {
  return ParseProductRecord(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ExpectSameNames(const ProductNames& a, const ProductNames& b) {
  EXPECT_EQ(ProductRecordText(a), ProductRecordText(b));
}

// The record the configuration wrote for this build (and the resource
// scripts put into both programs) is the one the format makes of the
// description's names, and reads back as them.
TEST(ProductRecordTest, TheBuildsRecordIsTheDescriptionsNames) {
  std::ifstream in(QM_ProductRecordFile, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, ProductRecordText(pefix::BuildsNames()));
  const ProductRecordRead read = Parse(written);
  ASSERT_TRUE(read.ok) << read.reason;
  ExpectSameNames(read.names, pefix::BuildsNames());
}

struct DamagedRecord {
  const char* what;
  std::function<void(std::string&)> spoil;
  const char* said;  // part of the reason
};

void PrintTo(const DamagedRecord& c, std::ostream* os) { *os << c.what; }

// The line of `text` that starts with `key` "=".
void ReplaceLine(std::string& text, const std::string& key, const std::string& line) {
  const size_t at = text.find("\n" + key + "=") + 1;
  text.replace(at, text.find('\n', at) - at, line);
}

const DamagedRecord DamagedRecords[] = {
    {"another magic", [](std::string& t) { t[0] = 'X'; }, "does not begin with its magic"},
    {"another version", [](std::string& t) { t.replace(0, t.find('\n'), "QMNAMES 2"); }, "of version 2"},
    {"cut short", [](std::string& t) { t.resize(t.size() - 3); }, "does not end with a line end"},
    {"empty", [](std::string& t) { t.clear(); }, "does not end with a line end"},
    {"a key given twice", [](std::string& t) { ReplaceLine(t, "DriverName", "ArchiveName=X.BV"); },
     "gives ArchiveName a second time"},
    {"a key left out",
     [](std::string& t) {
       const size_t at = t.find("\nWindowsHelperName=") + 1;
       t.erase(at, t.find('\n', at) + 1 - at);
     },
     "lacks WindowsHelperName"},
    {"an unknown key", [](std::string& t) { t += "Colour=red\n"; }, "unknown key Colour"},
    {"a blank line", [](std::string& t) { t += "\n"; }, "line 11 is not Key=Value"},
    {"a file name the catalogue refuses", [](std::string& t) { ReplaceLine(t, "MainExeName", "MainExeName=A:B.EXE"); },
     "MainExeName 'A:B.EXE' contains the character ':'"},
    {"a device name", [](std::string& t) { ReplaceLine(t, "DriverName", "DriverName=NUL.SYS"); },
     "reserved device name NUL"},
    {"a file name over 49 characters",
     [](std::string& t) { ReplaceLine(t, "ArchiveName", "ArchiveName=" + std::string(50, 'A')); },
     "longer than 49 characters"},
    {"an empty product name", [](std::string& t) { ReplaceLine(t, "ProductName", "ProductName="); },
     "ProductName '' is empty"},
    {"a product name over 255 bytes",
     [](std::string& t) { ReplaceLine(t, "ProductName", "ProductName=" + std::string(256, 'P')); },
     "is longer than 255 bytes"},
};

class DamagedRecordTest : public testing::TestWithParam<DamagedRecord> {};

TEST_P(DamagedRecordTest, IsRefusedSayingWhy) {
  std::string text = ProductRecordText(pefix::BuildsNames());
  GetParam().spoil(text);
  const ProductRecordRead read = Parse(text);
  EXPECT_FALSE(read.ok);
  EXPECT_NE(read.reason.find(GetParam().said), std::string::npos) << read.reason;
}
INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecordTest, testing::ValuesIn(DamagedRecords), NamedByWhat());

// Read from a program file: found through the resource tree, which is
// checked against the file's bounds.
struct ProgramCase {
  const char* what;
  std::function<Bytes()> program;
  bool ok;
  bool absent;
  const char* said;  // part of the reason when not ok
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.what; }

Bytes Spoilt(uint32_t at, uint32_t value) {
  Bytes pe = pefix::RecordPe();
  pefix::Put32(pe, at, value);
  return pe;
}

const ProgramCase ProgramCases[] = {
    {"a PE32 program with the record", [] { return pefix::RecordPe(); }, true, false, ""},
    {"a 64-bit program with the record",
     [] { return pefix::RecordPe(ProductRecordText(pefix::BuildsNames()), ProductRecordId, true); }, true, false, ""},
    {"a program without resources", [] { return pefix::MinimalPe(); }, false, true, "it has no resources"},
    {"a program whose resource has another id",
     [] { return pefix::RecordPe(ProductRecordText(pefix::BuildsNames()), ProductRecordId + 1); }, false, true,
     "it has no resource 10/1"},
    {"a file that is no program", [] { return Bytes(4096, 'I'); }, false, true, "no PE program file"},
    {"the data past the section's end",
     [] { return Spoilt(pefix::ResourceRawAt + pefix::ResourceDataEntryAt + 4, 0x1000); }, false, false,
     "lies outside the file's sections"},
    {"a subdirectory past the tree's end", [] { return Spoilt(pefix::ResourceRawAt + 20, 0x80000000u | 0x7FF0); },
     false, false, "resource tree is damaged"},
    {"the tree's address outside every section",
     [] { return Spoilt(pefix::OptionalAt + 96 + 8 * PeResourceDirectory, 0x9000); },
     false, false, "resource tree is damaged"},
    {"more sections than Windows loads", [] { return Spoilt(pefix::PeAt + 6, PeMaxSections + 1); }, false, false,
     "states 97 sections, more than the 96"},
    // The tree's section holds its virtual size of raw data: the record,
    // within the raw data but past that size, is not inside it.
    {"the data past the section's virtual size",
     [] { return Spoilt(pefix::ResourceSectionAt() + 8, pefix::ResourceDataAt + 4); }, false, false,
     "lies outside the file's sections"},
    {"a section of no virtual size, held by its raw size",
     [] { return Spoilt(pefix::ResourceSectionAt() + 8, 0); }, true, false, ""},
    {"a damaged record in a sound tree",
     [] {
       std::string record = ProductRecordText(pefix::BuildsNames());
       record[0] = 'X';
       return pefix::RecordPe(record);
     },
     false, false, "its product record is damaged: the product record does not begin with its magic"},
};

class ProgramRecordTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRecordTest, IsFoundOrRefusedSayingWhy) {
  const ProgramCase& c = GetParam();
  const Bytes program = c.program();
  const ProductRecordRead read = ReadProductRecord(program.size(), MemoryReader(program.data(), program.size()));
  EXPECT_EQ(read.ok, c.ok) << read.reason;
  EXPECT_EQ(read.absent, c.absent) << read.reason;
  if (c.ok) {
    ExpectSameNames(read.names, pefix::BuildsNames());
  } else {
    EXPECT_NE(read.reason.find(c.said), std::string::npos) << read.reason;
  }
}
INSTANTIATE_TEST_SUITE_P(Programs, ProgramRecordTest, testing::ValuesIn(ProgramCases), NamedByWhat());

// A program cut anywhere before its record's last byte is refused, never
// read past its end (the reader refuses any byte past it); cut after it,
// the record is still read.
TEST(ProductRecordTest, AProgramCutBeforeItsRecordsEndIsRefused) {
  const std::string record = ProductRecordText(pefix::BuildsNames());
  const Bytes program = pefix::RecordPe(record);
  const size_t recordEnd = pefix::ResourceRawAt + pefix::ResourceDataAt + record.size();
  for (size_t size = 0; size <= program.size(); size += 7) {
    const ProductRecordRead read = ReadProductRecord(size, MemoryReader(program.data(), size));
    EXPECT_EQ(read.ok, size >= recordEnd) << size << ": " << read.reason;
  }
}

}  // namespace
