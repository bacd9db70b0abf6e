// The full-screen background: a vertical gradient, the title with its drop
// shadow at the top left, the logo at the bottom centre and the maker's
// notice at the bottom right. Everything is repainted on every paint, from
// the settings, through a drawing context that covers the whole window.
#include "ui/background.h"

#include "platform/scoped.h"
#include "setup/callback_guard.h"
#include "setup/config.h"
#include "setup/state.h"
#include "ui/dpi.h"
#include "ui/gradient.h"

namespace {

constexpr int TitleHeight = 44;
constexpr int TitleWeight = 900;
constexpr int TitleX = 22, TitleY = 25;
constexpr int ShadowX = 24, ShadowY = 28;
constexpr int LogoBottomOffset = 72;  // the logo's top, counted from the screen's bottom
constexpr int NoticeHeight = 12;
constexpr int NoticeWeight = 900;
constexpr int NoticeRightOffset = 250, NoticeBottomOffset = 20;
static_assert(ShadowX - TitleX == 2 && ShadowY - TitleY == 3, "the shadow falls 2 right and 3 down");

HFONT MakeFont(int height, int weight, bool italic, const char* face) {
  return CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

void PaintGradient(HDC dc) {
  for (const GradientStrip& fill : GradientFills(SetupConfig.GradientTopColor, SetupConfig.GradientBottomColor,
                                                ScreenHeight)) {
    const RECT row{0, fill.top, ScreenWidth, fill.bottom};
    ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(fill.color));
    FillRect(dc, &row, brush.get());
  }
}

void PutText(HDC dc, int x, int y, const std::string& text) {
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void PaintTitle(HDC dc, int dpi) {
  ScopedGdiObject<HFONT> font(MakeFont(ScaledToDpi(TitleHeight, dpi), TitleWeight, true, "Times New Roman"));
  const ScopedSelection selected = ScopedSelect(dc, font.get());
  SetTextColor(dc, ShadowColor(SetupConfig.TitleColor));
  PutText(dc, ScaledToDpi(ShadowX, dpi), ScaledToDpi(ShadowY, dpi), SetupConfig.TitleText);
  SetTextColor(dc, SetupConfig.TitleColor);
  PutText(dc, ScaledToDpi(TitleX, dpi), ScaledToDpi(TitleY, dpi), SetupConfig.TitleText);
}

// Without a loaded logo its place keeps the gradient.
void PaintLogo(HDC dc, int dpi) {
  if (LogoBitmap == nullptr) return;
  const LogoPicture logo = LogoPictureFor(dpi);
  const ScopedMemDc memory(CreateCompatibleDC(dc));
  const ScopedSelection selected = ScopedSelect(memory.get(), LogoBitmap);
  BitBlt(dc, ScreenWidth / 2 - logo.width / 2, ScreenHeight - ScaledToDpi(LogoBottomOffset, dpi), logo.width,
         logo.height, memory.get(), 0, 0, SRCCOPY);
}

// Drawn in the text colour the title left behind.
void PaintNotice(HDC dc, int dpi) {
  ScopedGdiObject<HFONT> font(MakeFont(ScaledToDpi(NoticeHeight, dpi), NoticeWeight, false, "Small"));
  const ScopedSelection selected = ScopedSelect(dc, font.get());
  PutText(dc, ScreenWidth - ScaledToDpi(NoticeRightOffset, dpi), ScreenHeight - ScaledToDpi(NoticeBottomOffset, dpi),
          SetupConfig.FooterText);
}

}  // namespace

LogoPicture LogoPictureFor(int dpi) {
  if (dpi < 120) return {"logo", 204, 66};
  if (dpi < 168) return {"logo150", 306, 99};
  return {"logo200", 408, 132};
}

void PaintBackground() {
  const int dpi = DisplayDpi();
  const ScopedDc dc = ScopedDcOf(BackgroundWindow);
  PaintGradient(dc.get());
  SetBkMode(dc.get(), TRANSPARENT);
  PaintTitle(dc.get(), dpi);
  PaintLogo(dc.get(), dpi);
  PaintNotice(dc.get(), dpi);
}

LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardWindow(window, message, wParam, lParam, [&] {
    if (message == WM_PAINT) PaintBackground();
    if (message == WM_CLOSE || message == WM_DESTROY) PostMessageA(window, WM_QUIT, 0, 0);
    return DefWindowProcA(window, message, wParam, lParam);
  });
}
