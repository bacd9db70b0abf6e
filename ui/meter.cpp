#include "ui/meter.h"

#include <cmath>
#include <string>

#include "package/lzh_unpack.h"
#include "platform/explicit_lifetime.h"
#include "platform/scoped.h"
#include "ui/centre.h"
#include "ui/dpi.h"

int32_t LastPercent = -1;

namespace {

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF LightGrey = RGB(192, 192, 192);
constexpr int FontHeight = 16;
constexpr int SlotCount = 2;
static_assert(static_cast<int>(MeterSlot::Extract) < SlotCount, "one drawing-context slot per stage");

struct ProgressMeter {
  ScopedDc dc[SlotCount];
  int slot = -1;  // the slot of the stage that is attached, -1 when none
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width = 0;
  int32_t textX = 0, textY = 0;
  int32_t textGap = 0;  // between the text's place and the bar's height
  ScopedGdiObject<HPEN> redPen, whitePen;
  ScopedGdiObject<HBRUSH> redBrush, whiteBrush;
  ScopedGdiObject<HFONT> font;
  // What was selected before the meter's pen, brush and font.
  ScopedSelection savedPen, savedBrush, savedFont;
  int32_t percentage = 0;
};

ExplicitLifetime<ProgressMeter> Meter;

int SlotIndex(MeterSlot slot) { return static_cast<int>(slot); }

}  // namespace

int32_t RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  // 2.5 has the even floor 2 and stays 2; 3.5 has the odd floor 3 and becomes 4.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
  return static_cast<int32_t>(rounded);
}

void MeterAttach(HWND dialog, MeterSlot slot) {
  Meter->dc[SlotIndex(slot)] = ScopedDcOf(dialog);
  HDC dc = Meter->dc[SlotIndex(slot)].get();
  Meter->slot = SlotIndex(slot);

  RECT frame{}, window{};
  GetWindowRect(GetDlgItem(dialog, MeterFrameId), &frame);
  GetWindowRect(dialog, &window);
  const int bx = GetSystemMetrics(SM_CXBORDER);
  const int by = GetSystemMetrics(SM_CYBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int dpi = DisplayDpi();
  const auto px = [dpi](int pixels) { return ScaledToDpi(pixels, dpi); };
  Meter->left = frame.left - window.left - bx;
  Meter->top = frame.top - window.top - caption - by;
  Meter->right = frame.right - window.left - bx - px(4);
  Meter->bottom = frame.bottom - window.top - caption - by - px(4);
  Meter->textX = (Meter->right - Meter->left) / 2 + Meter->left - px(10);
  Meter->textY = (Meter->bottom - Meter->top) / 2 + Meter->top - px(8);
  Meter->textGap = px(8);
  Meter->width = Meter->right - Meter->left + 1;

  Meter->redPen.reset(CreatePen(PS_SOLID, 1, Red));
  Meter->whitePen.reset(CreatePen(PS_SOLID, 1, White));
  Meter->savedPen = ScopedSelect(dc, Meter->redPen.get());
  Meter->redBrush.reset(CreateSolidBrush(Red));
  Meter->whiteBrush.reset(CreateSolidBrush(White));
  Meter->savedBrush = ScopedSelect(dc, Meter->redBrush.get());

  CentreOnScreen(dialog);
  ContinueFlag = 1;

  Meter->font.reset(CreateFontA(px(FontHeight), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial"));
  Meter->savedFont = ScopedSelect(dc, Meter->font.get());
  SetTextColor(dc, Black);
  SetBkColor(dc, LightGrey);
}

void MeterUpdate(int32_t done, int32_t total, bool atMost100) {
  if (Meter->slot < 0 || total <= 0) return;
  HDC dc = Meter->dc[Meter->slot].get();
  // Each step is stored as a double, so that the x87 unit of the i686 build
  // rounds exactly as a plain double machine does (no excess precision).
  volatile double share = static_cast<double>(done) / static_cast<double>(total);
  volatile double extent = Meter->width * share;
  volatile double percent = share * 100.0;
  const int32_t fill = Meter->left + RoundHalfEven(extent);
  Meter->percentage = RoundHalfEven(percent);
  if (Meter->percentage == LastPercent || (atMost100 && Meter->percentage > 100)) return;

  SelectObject(dc, Meter->redBrush.get());
  SelectObject(dc, Meter->redPen.get());
  Rectangle(dc, Meter->left, Meter->top, fill, Meter->bottom);
  LastPercent = Meter->percentage;
  SelectObject(dc, Meter->whiteBrush.get());
  SelectObject(dc, Meter->whitePen.get());
  Rectangle(dc, fill, Meter->top, Meter->right, Meter->bottom);
  const std::string text = std::to_string(Meter->percentage) + "%";
  TextOutA(dc, Meter->textX, Meter->bottom - Meter->top + Meter->textY + Meter->textGap, text.c_str(),
           static_cast<int>(text.size()));
}

void MeterDetach(HWND, MeterSlot slot) {
  // In this order: each object is selected out before it is deleted, and the
  // drawing context goes last (to the dialog it was taken from).
  Meter->savedFont.reset();
  Meter->font.reset();
  Meter->savedPen.reset();
  Meter->savedBrush.reset();
  Meter->redPen.reset();
  Meter->whitePen.reset();
  Meter->redBrush.reset();
  Meter->whiteBrush.reset();
  Meter->dc[SlotIndex(slot)].reset();
  if (Meter->slot == SlotIndex(slot)) Meter->slot = -1;
}

void EndMeter() {
  // The members end in the reverse of their order: the selections, then
  // the meter's own objects, the drawing contexts last.
  Meter.End();
  LastPercent = -1;
}
