#include "ui/background.h"

#include <gtest/gtest.h>

#include "setup/config.h"
#include "setup/state.h"
#include "sim_fixture.h"

namespace {

class BackgroundTest : public SimTest {
 protected:
  // The window and logo as start-up makes them, on a screen of the given size
  // and DPI.
  void OpenScreen(int width, int height, int dpi = 96) {
    sim::Config config;
    config.screenWidth = width;
    config.screenHeight = height;
    config.dpi = dpi;
    StartWorld(config);
    WNDCLASSA windowClass{};
    windowClass.style = CS_PARENTDC;
    windowClass.lpfnWndProc = BackgroundWndProc;
    windowClass.lpszClassName = "BVSetUp";
    RegisterClassA(&windowClass);
    BackgroundWindow = CreateWindowExA(0, "BVSetUp", "Installation", WS_POPUP | WS_VISIBLE, 0, 0, ScreenWidth,
                                       ScreenHeight, nullptr, nullptr, nullptr, nullptr);
    LogoBitmap = LoadBitmapA(nullptr, LogoPictureFor(dpi).name);
    sim::ClearGdiCalls();
  }

  std::vector<sim::GdiCall> Calls(const std::string& op) {
    std::vector<sim::GdiCall> out;
    for (const auto& c : sim::GdiCalls()) {
      if (c.op == op) out.push_back(c);
    }
    return out;
  }
};

TEST_F(BackgroundTest, PaintsOneFillPerLineWithTheGradientColours) {
  OpenScreen(800, 600);
  SetupConfig.GradientTopColor = RGB(0, 0, 255);
  SetupConfig.GradientBottomColor = RGB(0, 0, 0);
  PaintBackground();
  const auto fills = Calls("FillRect");
  ASSERT_EQ(fills.size(), 600u);
  for (size_t y = 0; y < fills.size(); ++y) {
    const RECT r = fills[y].rect;
    EXPECT_TRUE(r.left == 0 && r.top == static_cast<LONG>(y) && r.right == 800 && r.bottom == r.top + 1) << y;
    EXPECT_EQ(fills[y].window, BackgroundWindow);
  }
  // Blue to black over 600 lines: the blue steps down once every two lines.
  const struct {
    size_t line;
    COLORREF color;
  } cases[] = {{0, RGB(0, 0, 255)},   {1, RGB(0, 0, 255)}, {2, RGB(0, 0, 254)}, {300, RGB(0, 0, 105)},
               {509, RGB(0, 0, 1)},   {510, RGB(0, 0, 0)}, {599, RGB(0, 0, 0)}};
  for (const auto& c : cases) EXPECT_EQ(fills[c.line].color, c.color) << "line " << c.line;
}

TEST_F(BackgroundTest, EqualColoursPaintOneFillOfTheScreen) {
  OpenScreen(800, 600);
  // With equal ends there is nothing to step through, so a single fill replaces the 600 rows.
  SetupConfig.GradientTopColor = SetupConfig.GradientBottomColor = RGB(0, 128, 128);
  PaintBackground();
  const auto fills = Calls("FillRect");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(fills[0].rect.left == 0 && fills[0].rect.top == 0 && fills[0].rect.right == 800 &&
              fills[0].rect.bottom == 600);
  EXPECT_EQ(fills[0].color, RGB(0, 128, 128));
}

TEST_F(BackgroundTest, DrawsTitleShadowLogoAndNoticeAfterTheGradientInPlace) {
  struct Case { int width, height, logoX, logoY, noticeX, noticeY; };
  const Case cases[] = {{800, 600, 298, 528, 550, 580}, {1024, 768, 410, 696, 774, 748}, {640, 480, 218, 408, 390, 460}};
  for (const Case& c : cases) {
    OpenScreen(c.width, c.height);
    PaintBackground();
    const auto& calls = sim::GdiCalls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(c.height) + 4) << c.width;
    const sim::GdiCall& shadow = calls[c.height];
    const sim::GdiCall& title = calls[c.height + 1];
    const sim::GdiCall& logo = calls[c.height + 2];
    const sim::GdiCall& notice = calls[c.height + 3];

    EXPECT_EQ(shadow.op, "TextOut");
    EXPECT_EQ(shadow.text, SetupConfig.TitleText);
    EXPECT_EQ(shadow.rect.left, 24);
    EXPECT_EQ(shadow.rect.top, 28);
    EXPECT_EQ(shadow.color, RGB(0, 0, 0));  // the title colour is bright
    EXPECT_EQ(title.op, "TextOut");
    EXPECT_EQ(title.text, SetupConfig.TitleText);
    EXPECT_EQ(title.rect.left, 22);
    EXPECT_EQ(title.rect.top, 25);
    EXPECT_EQ(title.color, SetupConfig.TitleColor);
    for (const sim::GdiCall* t : {&shadow, &title}) {
      EXPECT_EQ(t->font, "Times New Roman");
      EXPECT_EQ(t->fontHeight, 44);
      EXPECT_EQ(t->fontWeight, 900);
      EXPECT_TRUE(t->fontItalic);
      EXPECT_EQ(t->bkMode, TRANSPARENT);
    }

    EXPECT_EQ(logo.op, "BitBlt");
    EXPECT_EQ(logo.rect.left, c.logoX);
    EXPECT_EQ(logo.rect.top, c.logoY);
    EXPECT_EQ(logo.rect.right - logo.rect.left, 204);
    EXPECT_EQ(logo.rect.bottom - logo.rect.top, 66);
    EXPECT_EQ(logo.rop, SRCCOPY);
    EXPECT_EQ(logo.window, BackgroundWindow);

    EXPECT_EQ(notice.op, "TextOut");
    EXPECT_EQ(notice.text, SetupConfig.FooterText);
    EXPECT_EQ(notice.rect.left, c.noticeX);
    EXPECT_EQ(notice.rect.top, c.noticeY);
    EXPECT_EQ(notice.color, SetupConfig.TitleColor);
    EXPECT_EQ(notice.font, "Small");
    EXPECT_EQ(notice.fontHeight, 12);
    EXPECT_EQ(notice.fontWeight, 900);
    EXPECT_FALSE(notice.fontItalic);
    EXPECT_EQ(notice.bkMode, TRANSPARENT);
  }
}

// At 150 % and 200 % every size and offset of the 96-DPI picture is scaled,
// and the logo is the one drawn for that size, placed at its own size.
TEST_F(BackgroundTest, AtAHigherDpiTheTitleLogoAndNoticeScaleWithTheDisplay) {
  struct Case {
    int dpi, width, height;
    int titleHeight, titleX, titleY, shadowX, shadowY;
    int logoWidth, logoHeight, logoX, logoY;
    int noticeHeight, noticeX, noticeY;
  };
  const Case cases[] = {
      {144, 1600, 1200, 66, 33, 38, 36, 42, 306, 99, 647, 1092, 18, 1225, 1170},
      {192, 2048, 1536, 88, 44, 50, 48, 56, 408, 132, 820, 1392, 24, 1548, 1496},
      // Between the pictures' sizes the nearer larger one is drawn.
      {120, 1280, 960, 55, 28, 31, 30, 35, 306, 99, 487, 870, 15, 967, 935},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI");
    OpenScreen(c.width, c.height, c.dpi);
    PaintBackground();
    const auto texts = Calls("TextOut");
    const auto blits = Calls("BitBlt");
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(Calls("FillRect").size(), static_cast<size_t>(c.height)) << "one fill per line of the screen";
    const sim::GdiCall &shadow = texts[0], &title = texts[1], &notice = texts[2], &logo = blits[0];
    EXPECT_EQ(shadow.fontHeight, c.titleHeight);
    EXPECT_EQ(title.fontHeight, c.titleHeight);
    EXPECT_EQ(title.rect.left, c.titleX);
    EXPECT_EQ(title.rect.top, c.titleY);
    EXPECT_EQ(shadow.rect.left, c.shadowX);
    EXPECT_EQ(shadow.rect.top, c.shadowY);
    EXPECT_EQ(logo.rect.right - logo.rect.left, c.logoWidth);
    EXPECT_EQ(logo.rect.bottom - logo.rect.top, c.logoHeight);
    EXPECT_EQ(logo.rect.left, c.logoX);
    EXPECT_EQ(logo.rect.top, c.logoY);
    EXPECT_EQ(notice.fontHeight, c.noticeHeight);
    EXPECT_EQ(notice.rect.left, c.noticeX);
    EXPECT_EQ(notice.rect.top, c.noticeY);
  }
}

TEST(LogoPictureFor, NamesTheBitmapDrawnForTheDisplaysDpi) {
  const struct {
    int dpi;
    const char* name;
    int width, height;
  } cases[] = {{96, "logo", 204, 66},     {119, "logo", 204, 66},     {120, "logo150", 306, 99},
               {144, "logo150", 306, 99}, {168, "logo200", 408, 132}, {288, "logo200", 408, 132}};
  for (const auto& c : cases) {
    const LogoPicture picture = LogoPictureFor(c.dpi);
    EXPECT_STREQ(picture.name, c.name) << c.dpi;
    EXPECT_EQ(picture.width, c.width) << c.dpi;
    EXPECT_EQ(picture.height, c.height) << c.dpi;
  }
}

TEST_F(BackgroundTest, ADarkTitleGetsAWhiteShadow) {
  OpenScreen(800, 600);
  // 127 in each channel is just below the middle of the range and still counts as dark. The notice
  // shares the title's colour but has no shadow, hence three texts.
  SetupConfig.TitleColor = RGB(127, 127, 127);
  PaintBackground();
  const auto texts = Calls("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].color, RGB(255, 255, 255));
  EXPECT_EQ(texts[1].color, RGB(127, 127, 127));
  EXPECT_EQ(texts[2].color, RGB(127, 127, 127));
}

TEST_F(BackgroundTest, KeepsNoDrawingObjectOrContextAfterAPaint) {
  OpenScreen(800, 600);
  const int before = sim::LiveGdiObjects();  // the logo
  PaintBackground();
  PaintBackground();
  // Painting twice shows that the count does not grow from one paint to the next.
  EXPECT_EQ(sim::LiveGdiObjects(), before);
  EXPECT_EQ(sim::LiveDcs(), 0);
}

TEST_F(BackgroundTest, WithoutALogoTheRestIsStillPainted) {
  OpenScreen(800, 600);
  LogoBitmap = nullptr;
  PaintBackground();
  EXPECT_TRUE(Calls("BitBlt").empty());
  EXPECT_EQ(Calls("TextOut").size(), 3u);
  EXPECT_EQ(Calls("FillRect").size(), 600u);
}

TEST_F(BackgroundTest, PaintMessagePaintsTheWholeWindow) {
  OpenScreen(800, 600);
  SendMessageA(BackgroundWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(Calls("FillRect").size(), 600u);
  EXPECT_EQ(Calls("BitBlt").size(), 1u);
}

TEST_F(BackgroundTest, CloseRequestDestroysTheWindowAndPostsQuitTwice) {
  OpenScreen(800, 600);
  SendMessageA(BackgroundWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(BackgroundWindow));
  int quits = 0;
  MSG msg{};
  // Empties the queue, which must hold nothing but quit messages with exit code 0.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
    ++quits;
  }
  EXPECT_EQ(quits, 2);
}

}  // namespace
