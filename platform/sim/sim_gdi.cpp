// Simulated GDI: drawing objects and device contexts as records, and every
// drawing call appended to a log that tests read back.
#include <memory>
#include <vector>

#include "platform/sim/sim_internal.h"

// Keeps pens, brushes, fonts and bitmaps as plain records, and device contexts as records that
// point to them. One static GdiState owns the created records and the log: creators add to it,
// SelectObject points a context at an object, and a successful drawing call appends a GdiCall with
// copies of the values it used. GdiCalls and GdiTexts then read that log. Deleting or releasing
// only sets a flag, so a stale handle can still be checked, and the leak counts work, until
// ResetGdi frees the records.
struct SimGdi_ {
  enum Kind { Pen, Brush, Font, Bitmap } kind;
  COLORREF color = 0;
  std::string face;
  int height = 0, weight = 0;
  bool italic = false;
  int width = 0;
  // DeleteObject reports success for a stock object but leaves it usable.
  bool stock = false;
  bool deleted = false;
};

struct SimDc_ {
  HWND window = nullptr;
  // Decides which call ends the context, DeleteDC when true and ReleaseDC when false, and whether
  // a bitmap may be selected.
  bool memory = false;
  bool released = false;
  // Pointers that don't own their objects. GetDC sets the first three to stock objects; bitmap
  // stays null except in a memory context.
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

namespace sim::detail {
namespace {

struct GdiState {
  // Handles are the addresses of these records, so each is allocated on its own and stays put when
  // the vector grows.
  std::vector<std::unique_ptr<SimGdi_>> objects;
  std::vector<std::unique_ptr<SimDc_>> dcs;
  std::vector<GdiCall> calls;
  // The stock objects live outside the objects list, so ResetGdi leaves them alone and
  // LiveGdiObjects doesn't count them.
  SimGdi_ stockPen{SimGdi_::Pen, RGB(0, 0, 0)};
  SimGdi_ stockBrush{SimGdi_::Brush, RGB(255, 255, 255)};
  SimGdi_ stockFont{SimGdi_::Font};
  SimGdi_ stockBitmap{SimGdi_::Bitmap};
  GdiState() {
    stockPen.stock = stockBrush.stock = stockFont.stock = stockBitmap.stock = true;
    stockFont.face = "System";
    stockFont.height = 16;
  }
};

GdiState& Gdi() {
  static GdiState state;
  return state;
}

HGDIOBJ Make(SimGdi_ object) {
  Gdi().objects.push_back(std::make_unique<SimGdi_>(object));
  return Gdi().objects.back().get();
}

// Reads the record itself, so a released context can be tested here only until ResetGdi frees it.
bool LiveDc(HDC dc) { return dc && !dc->released; }

}  // namespace

// Frees the records behind all handles given out so far; none of them may be used after this.
void ResetGdi() {
  Gdi().objects.clear();
  Gdi().dcs.clear();
  Gdi().calls.clear();
}

HBITMAP MakeBitmap(int width, int height) {
  SimGdi_ b{SimGdi_::Bitmap};
  b.width = width;
  b.height = height;
  return Make(b);
}

}  // namespace sim::detail

using sim::detail::Gdi;

HDC GetDC(HWND hwnd) {
  auto dc = std::make_unique<SimDc_>();
  dc->window = hwnd;
  dc->pen = &Gdi().stockPen;
  dc->brush = &Gdi().stockBrush;
  dc->font = &Gdi().stockFont;
  Gdi().dcs.push_back(std::move(dc));
  return Gdi().dcs.back().get();
}

int ReleaseDC(HWND hwnd, HDC dc) {
  // The window must be the one given to GetDC, and a second release of the same context returns 0.
  if (!sim::detail::LiveDc(dc) || dc->memory || dc->window != hwnd) return 0;
  dc->released = true;
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  // Starts as a context without a window, so drawing into it is logged with a null window.
  HDC dc = GetDC(nullptr);
  dc->memory = true;
  dc->bitmap = &Gdi().stockBitmap;
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!sim::detail::LiveDc(dc) || !dc->memory) return FALSE;
  dc->released = true;
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) { return sim::detail::Make({SimGdi_::Brush, color}); }

HPEN CreatePen(int, int width, COLORREF color) {
  SimGdi_ pen{SimGdi_::Pen, color};
  pen.width = width;
  return sim::detail::Make(pen);
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, DWORD, LPCSTR face) {
  SimGdi_ font{SimGdi_::Font};
  font.height = height;
  font.weight = weight;
  font.italic = italic != 0;
  // A null face is stored as an empty string, since std::string can't be built from a null
  // pointer.
  font.face = face ? face : "";
  return sim::detail::Make(font);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  if (!sim::detail::LiveDc(dc) || !obj || obj->deleted) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (obj->kind) {
    case SimGdi_::Pen: slot = &dc->pen; break;
    case SimGdi_::Brush: slot = &dc->brush; break;
    case SimGdi_::Font: slot = &dc->font; break;
    case SimGdi_::Bitmap:
      // A window context has no bitmap slot to fill, so this fails and changes nothing.
      if (!dc->memory) return nullptr;
      slot = &dc->bitmap;
      break;
  }
  // The caller gets the old object back to restore it later; the first pen selected into a new
  // context returns the stock pen.
  HGDIOBJ previous = *slot;
  *slot = obj;
  return previous;
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj || obj->deleted) return FALSE;
  if (obj->stock) return TRUE;
  // The record stays in the list, so a context that still has it selected can go on reading its
  // values.
  obj->deleted = true;
  return TRUE;
}

int SetBkMode(HDC dc, int mode) {
  if (!sim::detail::LiveDc(dc)) return 0;
  const int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  // This failure value can't be mistaken for an old colour made by RGB, which leaves the top byte
  // zero.
  if (!sim::detail::LiveDc(dc)) return 0xFFFFFFFFu;
  const COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!sim::detail::LiveDc(dc)) return 0xFFFFFFFFu;
  const COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!sim::detail::LiveDc(dc) || !rect || !brush || brush->deleted) return 0;
  sim::GdiCall call;
  call.op = "FillRect";
  call.rect = *rect;
  // Takes the colour from the brush passed in, not the one selected, and copies it, so the log
  // entry outlives the brush.
  call.color = brush->color;
  call.window = dc->window;
  Gdi().calls.push_back(call);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!sim::detail::LiveDc(dc)) return FALSE;
  sim::GdiCall call;
  call.op = "Rectangle";
  call.rect = {left, top, right, bottom};
  // color is the fill from the selected brush, color2 the outline from the selected pen.
  call.color = dc->brush->color;
  call.color2 = dc->pen->color;
  call.window = dc->window;
  Gdi().calls.push_back(call);
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (!sim::detail::LiveDc(dc) || !text || length < 0) return FALSE;
  sim::GdiCall call;
  call.op = "TextOut";
  // Only the position is known; the text isn't measured, so right and bottom stay 0.
  call.rect = {x, y, 0, 0};
  // Takes exactly length characters, so the text needs no terminating zero, and a length of 0 logs
  // an empty text.
  call.text.assign(text, static_cast<size_t>(length));
  call.color = dc->textColor;
  call.color2 = dc->bkColor;
  call.bkMode = dc->bkMode;
  // A stock font is logged without a face name, though its height of 16 is still recorded.
  call.font = dc->font->stock ? "" : dc->font->face;
  call.fontHeight = dc->font->height;
  call.fontWeight = dc->font->weight;
  call.fontItalic = dc->font->italic;
  call.window = dc->window;
  Gdi().calls.push_back(call);
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int, int, DWORD rop) {
  if (!sim::detail::LiveDc(dest) || !sim::detail::LiveDc(src)) return FALSE;
  sim::GdiCall call;
  call.op = "BitBlt";
  // Turns the size into edges: x 10, y 20, width 30 and height 40 give {10, 20, 40, 60}.
  call.rect = {x, y, x + width, y + height};
  call.rop = rop;
  call.window = dest->window;
  Gdi().calls.push_back(call);
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!sim::detail::LiveDc(dc)) return 0;
  // Both axes report the one configured dpi; other indexes give 0.
  return index == LOGPIXELSX || index == LOGPIXELSY ? sim::CurrentConfig().dpi : 0;
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    default: return RGB(0, 0, 0);
  }
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!sim::detail::LiveDc(dc) || !rect) return FALSE;
  sim::GdiCall call;
  call.op = "FocusRect";
  call.rect = *rect;
  call.window = dc->window;
  Gdi().calls.push_back(call);
  return TRUE;
}

namespace sim {

// Returns the log itself, not a copy, so later drawing or clearing changes what the caller sees.
const std::vector<GdiCall>& GdiCalls() { return detail::Gdi().calls; }
void ClearGdiCalls() { detail::Gdi().calls.clear(); }
std::vector<std::string> GdiTexts() {
  std::vector<std::string> texts;
  for (const GdiCall& call : GdiCalls()) {
    if (call.op == "TextOut") texts.push_back(call.text);
  }
  return texts;
}

int LiveGdiObjects() {
  int n = 0;
  // Counts created objects not yet deleted, whether or not a context has them selected.
  for (const auto& o : detail::Gdi().objects) n += o->deleted ? 0 : 1;
  return n;
}

int LiveDcs() {
  int n = 0;
  // Window and memory contexts both count until ReleaseDC or DeleteDC marks them.
  for (const auto& d : detail::Gdi().dcs) n += d->released ? 0 : 1;
  return n;
}

}  // namespace sim
