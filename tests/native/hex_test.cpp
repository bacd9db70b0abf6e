// Hex digits as the records and the diagnostics write and read them.
#include <gtest/gtest.h>

#include "format/hex.h"

namespace {

TEST(HexTest, DigitsAreUpperCaseAndFixedInNumber) {
  const struct {
    uint32_t value;
    int digits;
    const char* text;
  } cases[] = {
      {0xCBF43926u, 8, "CBF43926"}, {0xBEEFu, 8, "0000BEEF"}, {0u, 8, "00000000"},
      {0xFFFFFFFFu, 8, "FFFFFFFF"}, {0x0Au, 2, "0A"},         {0x1FFu, 2, "FF"},  // only the lowest digits
  };
  for (const auto& c : cases) EXPECT_EQ(HexDigits(c.value, c.digits), c.text) << std::hex << c.value;
}

TEST(HexTest, ParsingTakesEitherCaseAndRefusesAnythingElse) {
  const struct {
    const char* text;
    bool parsed;
    uint32_t value;
  } cases[] = {
      {"CBF43926", true, 0xCBF43926u}, {"cbf43926", true, 0xCBF43926u}, {"0", true, 0u},
      {"fFfFfFfF", true, 0xFFFFFFFFu}, {"", false, 0},                  {"123456789", false, 0},
      {"CBF4392G", false, 0},          {" 1", false, 0},                {"0x1", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t value = 7;
    EXPECT_EQ(ParseHex(c.text, value), c.parsed) << c.text;
    EXPECT_EQ(value, c.parsed ? c.value : 7u) << c.text;
  }
}

}  // namespace
