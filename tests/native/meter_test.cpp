// The progress meter: its geometry inside control 101, what it draws and
// when, and that it leaves no drawing object behind.
#include "ui/meter.h"

#include <gtest/gtest.h>

#include "package/lzh_unpack.h"
#include "setup/state.h"
#include "sim_fixture.h"

namespace {

// On the simulated display, control 101 of the stage dialogs covers 22,40 to
// 268,59 of the dialog's client area; the bar lies just inside it, 243
// pixels wide.
constexpr RECT Bar = {24, 42, 266, 57};

// Returning 0 from a dialog procedure reports the message as not handled, so the dialog does no
// work of its own.
INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Each test gets a fresh dialog without a meter. The tests attach and detach it themselves, and
// some compare the live object counts with those taken here.
class MeterTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 800;
    ScreenHeight = 600;
    // No update in these tests yields -1 percent, so the first one counts as a change and draws,
    // even at 0 %.
    LastPercent = -1;
    dialog_ = sim::CreateDialogForTest("IPROGRESS", NoHandling);
    // Counted after the dialog exists, so that whatever it holds is not mistaken for something the
    // meter left behind.
    baseObjects_ = sim::LiveGdiObjects();
    baseDcs_ = sim::LiveDcs();
  }

  HWND dialog_ = nullptr;
  int baseObjects_ = 0, baseDcs_ = 0;
};

// Only exact halves take the even neighbour: 2.5 gives 2 where rounding half up would give 3,
// while 2.5001 gives 3. Halves are exact in a double, so these cases do not depend on
// representation error.
TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int32_t rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.5001, 3}, {0.0306, 0}, {99.5, 100},
               {100.5, 100}, {-0.5, 0}, {-1.5, -2}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST_F(MeterTest, AttachCentresTheDialogArmsTheFlagAndDetachLeavesNothingBehind) {
  LastPercent = 37;
  ContinueFlag = 0;
  // Taken before the attach, which moves the window; only the size is checked from it.
  const RECT before = [&] {
    RECT r{};
    GetWindowRect(dialog_, &r);
    return r;
  }();
  MeterAttach(dialog_, MeterSlot::Volumes);
  EXPECT_EQ(ContinueFlag, 1);
  EXPECT_EQ(LastPercent, 37) << "attach does not reset LastPercent";
  RECT after{};
  GetWindowRect(dialog_, &after);
  // 297 x 150 pixels, in the middle of the 800 x 600 screen.
  EXPECT_EQ(before.right - before.left, 297);
  EXPECT_EQ(before.bottom - before.top, 150);
  // (800 - 297) / 2 is 251.5, and the half goes to the even 252; truncation would give 251.
  // Vertically (600 - 150) / 2 is exactly 225.
  EXPECT_EQ(after.left, 252);
  EXPECT_EQ(after.top, 225);
  EXPECT_EQ(after.right, 549);
  EXPECT_EQ(after.bottom, 375);
  EXPECT_EQ(sim::LiveGdiObjects(), baseObjects_ + 5) << "two pens, two brushes, one font";
  EXPECT_EQ(sim::LiveDcs(), baseDcs_ + 1);
  // 10 of 20 is 50 %, which differs from the 37 set above, so the counts after the detach also
  // cover a meter that has drawn.
  MeterUpdate(10, 20);
  MeterDetach(dialog_, MeterSlot::Volumes);
  EXPECT_EQ(sim::LiveGdiObjects(), baseObjects_);
  EXPECT_EQ(sim::LiveDcs(), baseDcs_);
}

TEST_F(MeterTest, FirstBlockOfTheVolumesDrawsZeroPercentWithAnEmptyRedPart) {
  MeterAttach(dialog_, MeterSlot::Volumes);
  // Drops whatever was recorded up to the attach, so the calls counted below come from the update
  // alone.
  sim::ClearGdiCalls();
  MeterUpdate(2048, 6686000);
  const auto& calls = sim::GdiCalls();
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(calls.size(), 3u);
  // width x 2048 / 6686000 is far below a half: the fill edge stays at left.
  EXPECT_EQ(calls[0].op, "Rectangle");
  EXPECT_EQ(calls[0].rect.left, Bar.left);
  EXPECT_EQ(calls[0].rect.top, Bar.top);
  EXPECT_EQ(calls[0].rect.right, Bar.left);
  EXPECT_EQ(calls[0].rect.bottom, Bar.bottom);
  EXPECT_EQ(calls[0].color, RGB(255, 0, 0));
  EXPECT_EQ(calls[0].color2, RGB(255, 0, 0));
  EXPECT_EQ(calls[1].op, "Rectangle");
  EXPECT_EQ(calls[1].rect.left, Bar.left);
  EXPECT_EQ(calls[1].rect.right, Bar.right);
  EXPECT_EQ(calls[1].color, RGB(255, 255, 255));
  EXPECT_EQ(calls[1].color2, RGB(255, 255, 255));
  EXPECT_EQ(calls[2].op, "TextOut");
  EXPECT_EQ(calls[2].text, "0%");
  // Below the middle of the bar.
  EXPECT_EQ(calls[2].rect.left, 135);
  EXPECT_EQ(calls[2].rect.top, 64);
  EXPECT_EQ(calls[2].color, RGB(0, 0, 0));
  EXPECT_EQ(calls[2].color2, RGB(192, 192, 192));
  // OPAQUE makes GDI fill the background behind the text, so a new percentage paints over the old
  // digits.
  EXPECT_EQ(calls[2].bkMode, OPAQUE);
  EXPECT_EQ(calls[2].font, "Arial");
  EXPECT_EQ(calls[2].fontHeight, 16);
  EXPECT_EQ(calls[2].window, dialog_);
  EXPECT_EQ(LastPercent, 0);
  MeterDetach(dialog_, MeterSlot::Volumes);
}

TEST_F(MeterTest, TheBarIsDrawnJustInsideTheFrameControl) {
  MeterAttach(dialog_, MeterSlot::Extract);
  sim::ClearGdiCalls();
  MeterUpdate(500, 1000);
  const auto& calls = sim::GdiCalls();
  ASSERT_EQ(calls.size(), 3u);
  const RECT red = calls[0].rect, white = calls[1].rect;
  EXPECT_EQ(red.left, 24);
  EXPECT_EQ(red.top, 42);
  EXPECT_EQ(red.right, 146);
  EXPECT_EQ(red.bottom, 57);
  // White starts at the very edge where red ends. Rectangle leaves out its right edge, so the two
  // parts meet without a gap or an overlap.
  EXPECT_EQ(white.left, 146);
  EXPECT_EQ(white.top, 42);
  EXPECT_EQ(white.right, 266);
  EXPECT_EQ(white.bottom, 57);
  MeterDetach(dialog_, MeterSlot::Extract);
}

// The frame control is the dialog's; inside it the inset, the text's place
// and the font scale with the display's DPI.
TEST_F(MeterTest, AtAHigherDpiTheInsetTextAndFontScale) {
  // The bar's left and top stay put while its right and bottom move in by 2 pixels per step. The
  // text starts 10, 15 and 20 pixels left of the bar's middle, and the font height is 16 * dpi /
  // 96.
  const struct {
    int dpi;
    RECT bar;
    int textX, textY, fontHeight;
  } cases[] = {{96, Bar, 135, 64, 16}, {144, {24, 42, 264, 55}, 129, 61, 24}, {192, {24, 42, 262, 53}, 123, 58, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
    sim::Config config;
    config.dpi = c.dpi;
    StartWorld(config);
    ScreenWidth = 800;
    ScreenHeight = 600;
    // The fixture's dialog was created before this case's DPI was set, so each case makes its own.
    HWND dialog = sim::CreateDialogForTest("IPROGRESS", NoHandling);
    MeterAttach(dialog, MeterSlot::Volumes);
    sim::ClearGdiCalls();
    // With nothing done the fill edge stays at the left, so the white rectangle shows the extent
    // of the whole bar.
    MeterUpdate(0, 1000);
    const auto& calls = sim::GdiCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].rect.left, c.bar.left);
    EXPECT_EQ(calls[1].rect.top, c.bar.top);
    EXPECT_EQ(calls[1].rect.right, c.bar.right);
    EXPECT_EQ(calls[1].rect.bottom, c.bar.bottom);
    EXPECT_EQ(calls[2].rect.left, c.textX);
    EXPECT_EQ(calls[2].rect.top, c.textY);
    EXPECT_EQ(calls[2].fontHeight, c.fontHeight);
    MeterDetach(dialog, MeterSlot::Volumes);
  }
}

TEST_F(MeterTest, FillEdgeAndTextFollowTheShareDone) {
  MeterAttach(dialog_, MeterSlot::Extract);
  // The bar is 243 pixels wide from x = 24.
  const struct {
    // The fill edge is 24 plus the rounded 243 * done / total, and the percentage is rounded
    // separately. For 3 of 40, 18.225 gives 18 and an edge at 42, while 7.5 gives "8%". Neither is
    // capped at the total.
    int32_t done, total;
    int32_t fill;
    const char* text;
  } cases[] = {
      {0, 1000, 24, "0%"},
      {1000, 1000, 267, "100%"},
      {500, 1000, 146, "50%"},   // 121.5 pixels go to the even 122
      {1, 40, 30, "2%"},         // 6.075 pixels; 2.5 % goes to the even 2
      {3, 40, 42, "8%"},         // 18.225 pixels; 7.5 % goes to 8
      {1500, 1000, 388, "150%"},  // 364.5 pixels go to the even 364
  };
  for (const auto& c : cases) {
    // Makes every case draw, whatever percentage the case before it left.
    LastPercent = -1;
    sim::ClearGdiCalls();
    MeterUpdate(c.done, c.total);
    const auto& calls = sim::GdiCalls();
    ASSERT_EQ(calls.size(), 3u) << c.done << "/" << c.total;
    EXPECT_EQ(calls[0].rect.right, c.fill) << c.done << "/" << c.total;
    EXPECT_EQ(calls[1].rect.left, c.fill) << c.done << "/" << c.total;
    EXPECT_EQ(calls[2].text, c.text);
  }
  MeterDetach(dialog_, MeterSlot::Extract);
}

TEST_F(MeterTest, RedrawsOnlyOnAChangedPercentageAndWithinTheCallersBound) {
  MeterAttach(dialog_, MeterSlot::Volumes);
  LastPercent = -1;
  sim::ClearGdiCalls();
  MeterUpdate(100, 1000);  // 10 %: drawn
  // 24.543 pixels round to 25 where 24.3 gave 24, so the edge would go from 48 to 49; the
  // percentage alone decides whether to draw.
  MeterUpdate(101, 1000);  // still 10 %: the edge moved, nothing drawn
  EXPECT_EQ(sim::GdiCalls().size(), 3u);
  MeterUpdate(1000, 1000, true);  // 100 % is within the bound
  EXPECT_EQ(sim::GdiCalls().size(), 6u);
  EXPECT_EQ(LastPercent, 100);
  MeterUpdate(1010, 1000, true);  // 101 %: above the bound, not drawn
  EXPECT_EQ(sim::GdiCalls().size(), 6u);
  EXPECT_EQ(LastPercent, 100);
  // The update refused above left LastPercent at 100, so 101 still counts as a change here.
  MeterUpdate(1010, 1000);  // without the bound it is drawn
  EXPECT_EQ(sim::GdiCalls().size(), 9u);
  EXPECT_EQ(sim::GdiCalls().back().text, "101%");
  MeterDetach(dialog_, MeterSlot::Volumes);
}

TEST_F(MeterTest, TheExtractionsFirstUpdateDrawsAfterTheVolumeStage) {
  MeterAttach(dialog_, MeterSlot::Volumes);
  LastPercent = -1;
  MeterUpdate(6686000, 6686000);
  MeterDetach(dialog_, MeterSlot::Volumes);
  // The detach keeps the 100. The next stage draws at once because its first percentage, 0.2048
  // rounded to 0, differs from it.
  EXPECT_EQ(LastPercent, 100);

  HWND extraction = sim::CreateDialogForTest("PROGRESS", NoHandling);
  MeterAttach(extraction, MeterSlot::Extract);
  sim::ClearGdiCalls();
  MeterUpdate(2048, 1000000);
  ASSERT_EQ(sim::GdiCalls().size(), 3u);
  EXPECT_EQ(sim::GdiCalls()[2].text, "0%");
  EXPECT_EQ(sim::GdiCalls()[2].window, extraction);
  MeterDetach(extraction, MeterSlot::Extract);
  EXPECT_EQ(sim::LiveGdiObjects(), baseObjects_);
  EXPECT_EQ(sim::LiveDcs(), baseDcs_);
}

// LastPercent is -1 here and the update amounts to 50 %, so an unchanged percentage cannot be why
// nothing is drawn.
TEST_F(MeterTest, NothingIsDrawnWhileDetached) {
  sim::ClearGdiCalls();
  MeterUpdate(1, 2);
  EXPECT_TRUE(sim::GdiCalls().empty());
}

}  // namespace
