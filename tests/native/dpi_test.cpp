// The display's DPI as the programs read it, and the scaling of their own
// drawing to it.
#include "ui/dpi.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

TEST(ScaledToDpi, KeepsPixelsAt96AndRoundsToTheNearestElsewhere) {
  const struct {
    int pixels, dpi, scaled;
  } cases[] = {{44, 96, 44}, {25, 96, 25}, {0, 144, 0},   {44, 144, 66},  {25, 144, 38}, {7, 144, 11},
               {12, 120, 15}, {25, 192, 50}, {-8, 144, -12}, {-5, 144, -8}, {250, 288, 750}};
  for (const auto& c : cases) EXPECT_EQ(ScaledToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

class DpiTest : public SimTest {};

TEST_F(DpiTest, DisplayDpiIsTheScreensLogicalPixelsPerInch) {
  for (int dpi : {96, 120, 144, 192}) {
    sim::Config config;
    config.dpi = dpi;
    StartWorld(config);
    EXPECT_EQ(DisplayDpi(), dpi);
    EXPECT_EQ(sim::LiveDcs(), 0) << "the screen's context is given back";
  }
}

}  // namespace
