// The progress meter: its geometry inside control 101, what it draws and
// when, and that it leaves no drawing object behind.
#include "ui/meter.h"

#include <gtest/gtest.h>

#include "package/lzh_unpack.h"
#include "setup/state.h"
#include "sim_fixture.h"

namespace {

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return 0; }

class MeterTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 800;
    ScreenHeight = 600;
    LastPercent = -1;
    dialog_ = sim::CreateDialogForTest("IPROGRESS", NoHandling);
    baseObjects_ = sim::LiveGdiObjects();
    baseDcs_ = sim::LiveDcs();
  }

  // The bar's rectangle as the meter works it out from the window rectangles
  // of the frame and the dialog and the system's metrics.
  RECT ExpectedBar() const {
    RECT f{}, d{};
    GetWindowRect(GetDlgItem(dialog_, MeterFrameId), &f);
    GetWindowRect(dialog_, &d);
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    const int c = GetSystemMetrics(SM_CYCAPTION);
    return {f.left - d.left - bx, f.top - d.top - c - by, f.right - d.left - bx - 4, f.bottom - d.top - c - by - 4};
  }

  HWND dialog_ = nullptr;
  int baseObjects_ = 0, baseDcs_ = 0;
};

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
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.left, 800 / 2 - (before.right - before.left) / 2);
  EXPECT_EQ(after.top, 600 / 2 - (before.bottom - before.top) / 2);
  EXPECT_EQ(sim::LiveGdiObjects(), baseObjects_ + 5) << "two pens, two brushes, one font";
  EXPECT_EQ(sim::LiveDcs(), baseDcs_ + 1);
  MeterUpdate(10, 20);
  MeterDetach(dialog_, MeterSlot::Volumes);
  EXPECT_EQ(sim::LiveGdiObjects(), baseObjects_);
  EXPECT_EQ(sim::LiveDcs(), baseDcs_);
}

TEST_F(MeterTest, FirstBlockOfTheVolumesDrawsZeroPercentWithAnEmptyRedPart) {
  MeterAttach(dialog_, MeterSlot::Volumes);
  const RECT bar = ExpectedBar();
  sim::ClearGdiCalls();
  MeterUpdate(2048, 6686000);
  const auto& calls = sim::GdiCalls();
  ASSERT_EQ(calls.size(), 3u);
  // width x 2048 / 6686000 is far below a half: the fill edge stays at left.
  EXPECT_EQ(calls[0].op, "Rectangle");
  EXPECT_EQ(calls[0].rect.left, bar.left);
  EXPECT_EQ(calls[0].rect.top, bar.top);
  EXPECT_EQ(calls[0].rect.right, bar.left);
  EXPECT_EQ(calls[0].rect.bottom, bar.bottom);
  EXPECT_EQ(calls[0].color, RGB(255, 0, 0));
  EXPECT_EQ(calls[0].color2, RGB(255, 0, 0));
  EXPECT_EQ(calls[1].op, "Rectangle");
  EXPECT_EQ(calls[1].rect.left, bar.left);
  EXPECT_EQ(calls[1].rect.right, bar.right);
  EXPECT_EQ(calls[1].color, RGB(255, 255, 255));
  EXPECT_EQ(calls[1].color2, RGB(255, 255, 255));
  EXPECT_EQ(calls[2].op, "TextOut");
  EXPECT_EQ(calls[2].text, "0%");
  const int textX = (bar.right - bar.left) / 2 + bar.left - 10;
  const int textY = (bar.bottom - bar.top) / 2 + bar.top - 8;
  EXPECT_EQ(calls[2].rect.left, textX);
  EXPECT_EQ(calls[2].rect.top, bar.bottom - bar.top + textY + 8);
  EXPECT_EQ(calls[2].color, RGB(0, 0, 0));
  EXPECT_EQ(calls[2].color2, RGB(192, 192, 192));
  EXPECT_EQ(calls[2].bkMode, OPAQUE);
  EXPECT_EQ(calls[2].font, "Arial");
  EXPECT_EQ(calls[2].fontHeight, 16);
  EXPECT_EQ(calls[2].window, dialog_);
  EXPECT_EQ(LastPercent, 0);
  MeterDetach(dialog_, MeterSlot::Volumes);
}

TEST_F(MeterTest, BarLiesInsideTheFrameControl) {
  MeterAttach(dialog_, MeterSlot::Extract);
  const RECT bar = ExpectedBar();
  RECT frame{}, window{};
  GetWindowRect(GetDlgItem(dialog_, MeterFrameId), &frame);
  GetWindowRect(dialog_, &window);
  // The frame in client coordinates: the dialog's frame and caption come off.
  const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  const int c = GetSystemMetrics(SM_CYCAPTION);
  const RECT client{frame.left - window.left - fx, frame.top - window.top - fy - c, frame.right - window.left - fx,
                    frame.bottom - window.top - fy - c};
  EXPECT_GT(bar.left, client.left);
  EXPECT_GT(bar.top, client.top);
  EXPECT_LT(bar.right, client.right);
  EXPECT_LT(bar.bottom, client.bottom);
  MeterDetach(dialog_, MeterSlot::Extract);
}

TEST_F(MeterTest, FillEdgeAndTextFollowTheShareDone) {
  MeterAttach(dialog_, MeterSlot::Extract);
  const RECT bar = ExpectedBar();
  const int width = bar.right - bar.left + 1;
  const struct {
    int32_t done, total;
    int32_t fill;
    const char* text;
  } cases[] = {
      {0, 1000, bar.left, "0%"},
      {1000, 1000, bar.right + 1, "100%"},
      {500, 1000, bar.left + RoundHalfEven(width * 0.5), "50%"},
      {1, 40, bar.left + RoundHalfEven(width / 40.0), "2%"},  // 2.5 % goes to the even 2
      {3, 40, bar.left + RoundHalfEven(width * 3 / 40.0), "8%"},  // 7.5 % goes to 8
      {1500, 1000, bar.left + RoundHalfEven(width * 1.5), "150%"},
  };
  for (const auto& c : cases) {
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
  MeterUpdate(101, 1000);  // still 10 %: the edge moved, nothing drawn
  EXPECT_EQ(sim::GdiCalls().size(), 3u);
  MeterUpdate(1000, 1000, true);  // 100 % is within the bound
  EXPECT_EQ(sim::GdiCalls().size(), 6u);
  EXPECT_EQ(LastPercent, 100);
  MeterUpdate(1010, 1000, true);  // 101 %: above the bound, not drawn
  EXPECT_EQ(sim::GdiCalls().size(), 6u);
  EXPECT_EQ(LastPercent, 100);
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

TEST_F(MeterTest, NothingIsDrawnWhileDetached) {
  sim::ClearGdiCalls();
  MeterUpdate(1, 2);
  EXPECT_TRUE(sim::GdiCalls().empty());
}

}  // namespace
