// Whether a file on disk is a catalogued file, byte for byte.
#include <gtest/gtest.h>

#include "format/crc32.h"
#include "package/file_check.h"
#include "platform/sim/sim.h"
#include "sim_fixture.h"
#include "tests/native/case_name.h"

namespace {

// Compares FileIsEntry's verdict on a file in the simulated world with a catalogue entry built
// from kBytes. The cases vary the disk contents and whether the entry's CRC counts as known, while
// its name, size and CRC stay the same. A separate test checks DigestOfFile, for a present and a
// missing file, without any entry.
const std::string kBytes = "the product's own bytes";

CatalogEntry EntryFor(const std::string& bytes, bool crcKnown) {
  CatalogEntry entry{};
  SetEntryName(entry, "README.TXT");
  entry.size = static_cast<int32_t>(bytes.size());
  entry.crc = Crc32Update(0, bytes.data(), bytes.size());
  entry.crcKnown = crcKnown;
  return entry;
}

struct Case {
  const char* what;
  const char* onDisk;  // nullptr: no file
  bool crcKnown;
  bool expected;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class FileIsEntryTest : public SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FileIsEntryTest, ProvesOnlyTheSameBytes) {
  const Case& c = GetParam();
  const std::string path = "C:\\QUELMAR\\README.TXT";
  // Only nullptr skips the write, so an empty string still leaves a file of length 0, distinct
  // from no file.
  if (c.onDisk != nullptr) sim::WriteFile(path, c.onDisk);
  EXPECT_EQ(FileIsEntry(path, EntryFor(kBytes, c.crcKnown)), c.expected) << c.what;
}

// The byteZ case keeps all 23 characters, so the size agrees and only the CRC can reject it. In
// the last case even equal bytes prove nothing, as the entry states no CRC.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileIsEntryTest,
    ::testing::Values(Case{"the same bytes", "the product's own bytes", true, true},
                      Case{"same length, one byte changed", "the product's own byteZ", true, false},
                      Case{"the bytes and more", "the product's own bytes!", true, false},
                      Case{"an empty file", "", true, false},
                      Case{"no file", nullptr, true, false},
                      Case{"the same bytes, but no CRC stated", "the product's own bytes", false, false}),
    NamedByWhat());

TEST_F(SimTest, DigestOfFileGivesLengthAndCrc) {
  sim::WriteFile("C:\\A.BIN", "123456789");
  const auto digest = DigestOfFile("C:\\A.BIN");
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->size, 9u);
  // The standard CRC-32 check value for these nine digits, so the expectation does not depend on
  // Crc32Update.
  EXPECT_EQ(digest->crc, 0xCBF43926u);
  EXPECT_FALSE(DigestOfFile("C:\\MISSING.BIN").has_value());
}

}  // namespace
