/*
 * Checks how a height in lines is cut into colour fills and which shadow colour goes with a title
 * colour. The expected values follow one rule: the largest channel difference is the number of
 * steps, a band is the height divided by it, rounded down but at least one line, and a channel
 * moves by one per band until it reaches its target. Different colours give one fill per line, top
 * down, so some tests index by line while others search with LineColor.
 */
#include "ui/gradient.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Blue = 0x00FF0000;
constexpr uint32_t Black = 0x00000000;
constexpr uint32_t White = 0x00FFFFFF;

// Red is the low byte, so Rgb(0, 0, 255) equals Blue. An argument above 255 would spill into the
// next channel.
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

// The colour the fills give line y.
uint32_t LineColor(const std::vector<GradientStrip>& fills, int32_t y) {
  for (const GradientStrip& f : fills) {
    if (f.top <= y && y < f.bottom) return f.color;
  }
  // ADD_FAILURE does not leave the function, so a value must still be returned; its top byte is
  // set, which no colour built by Rgb from valid channels has.
  ADD_FAILURE() << "line " << y << " is not filled";
  return 0xFFFFFFFF;
}

}  // namespace

TEST(GradientFills, PaintEveryLineOnceWithOneFillPerLine) {
  for (int32_t height : {1, 200, 255, 256, 600, 768, 1200}) {
    const auto fills = GradientFills(Blue, Black, height);
    ASSERT_EQ(fills.size(), static_cast<size_t>(height)) << height;
    for (int32_t y = 0; y < height; ++y) {
      EXPECT_EQ(fills[y].top, y);
      EXPECT_EQ(fills[y].bottom, y + 1);
    }
  }
}

TEST(GradientFills, BlueToBlackStepsOncePerBand) {
  struct Case { int32_t height, line, blue; };
  const Case cases[] = {
      // 768 lines: bands of 3.
      {768, 0, 255}, {768, 2, 255}, {768, 3, 254}, {768, 5, 254}, {768, 6, 253},
      {768, 761, 2}, {768, 762, 1}, {768, 764, 1}, {768, 765, 0}, {768, 767, 0},
      // 600 lines: bands of 2, black from line 510 on.
      {600, 0, 255}, {600, 1, 255}, {600, 2, 254}, {600, 508, 1}, {600, 509, 1}, {600, 510, 0}, {600, 599, 0},
      // 200 lines: fewer lines than steps, so the colour moves after every line.
      {200, 0, 255}, {200, 1, 254}, {200, 100, 155}, {200, 199, 56},
      // 255 lines: bands of 1, the last line is the first black one.
      {255, 253, 2}, {255, 254, 1},
  };
  for (const Case& c : cases) {
    const auto fills = GradientFills(Blue, Black, c.height);
    EXPECT_EQ(LineColor(fills, c.line), Rgb(0, 0, c.blue)) << c.height << " lines, line " << c.line;
  }
}

TEST(GradientFills, EachChannelStopsAtItsOwnTarget) {
  // Black toward (32, 64, 128): steps 128, so 256 lines make bands of 2.
  const auto fills = GradientFills(Black, Rgb(32, 64, 128), 256);
  ASSERT_EQ(fills.size(), 256u);
  const struct {
    int32_t line;
    uint32_t color;
  } cases[] = {
      {0, Rgb(0, 0, 0)},       {1, Rgb(0, 0, 0)},        {2, Rgb(1, 1, 1)},         {63, Rgb(31, 31, 31)},
      {64, Rgb(32, 32, 32)},   {66, Rgb(32, 33, 33)},    {127, Rgb(32, 63, 63)},    {128, Rgb(32, 64, 64)},
      {130, Rgb(32, 64, 65)},  {254, Rgb(32, 64, 127)},  {255, Rgb(32, 64, 127)},
  };
  for (const auto& c : cases) EXPECT_EQ(fills[c.line].color, c.color) << "line " << c.line;
}

TEST(GradientFills, ChannelsAlsoStepDownAndUpTogether) {
  // Red falls, blue rises, green already equal: steps 10, bands of 3 over 30 lines.
  const auto fills = GradientFills(Rgb(200, 7, 0), Rgb(190, 7, 10), 30);
  EXPECT_EQ(LineColor(fills, 0), Rgb(200, 7, 0));
  EXPECT_EQ(LineColor(fills, 3), Rgb(199, 7, 1));
  EXPECT_EQ(LineColor(fills, 29), Rgb(191, 7, 9));
}

TEST(GradientFills, EqualColoursGiveOneFillOfTheWholeHeight) {
  const auto fills = GradientFills(Rgb(10, 20, 30), Rgb(10, 20, 30), 600);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].top, 0);
  EXPECT_EQ(fills[0].bottom, 600);
  EXPECT_EQ(fills[0].color, Rgb(10, 20, 30));
}

TEST(GradientFills, NoLinesGiveNoFills) {
  EXPECT_TRUE(GradientFills(Blue, Black, 0).empty());
  EXPECT_TRUE(GradientFills(Blue, Blue, 0).empty());
}

TEST(ShadowColor, FollowsTheRoundedBrightness) {
  struct Case { uint32_t title; int32_t brightness; uint32_t shadow; };
  const Case cases[] = {
      {0x0000FFFF, 227, Black},             // yellow
      {Black, 0, White},
      {Rgb(127, 127, 127), 127, White},
      {Rgb(128, 128, 128), 128, Black},
      {White, 255, Black},
      {Blue, 28, White},                    // 0.11 * 255 = 28.05
      {Rgb(5, 0, 0), 2, White},             // 1.5 rounds to the even 2
      {Rgb(15, 0, 0), 4, White},            // 4.5 rounds to the even 4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Brightness(c.title), c.brightness) << std::hex << c.title;
    EXPECT_EQ(ShadowColor(c.title), c.shadow) << std::hex << c.title;
  }
}
