/*
 * Paints the rows of a list or combo box from pictures held as text, using only GDI fills and text
 * output. DriveIcon and DriveKindText turn a drive letter and type into a picture and a caption.
 * DrawRow lays out one row and calls DrawRowIcon, which looks the picture up by its RowIcon value
 * and takes its colours from PaletteColor. Nothing is kept between calls, so each row is painted
 * afresh from its arguments and the system colours.
 */
#include "ui/browser_draw.h"

#include "platform/scoped.h"
#include "ui/dpi.h"

namespace {

// Each picture is 16 rows of 16 letters naming colours of the palette below;
// "." is background.
const char* const Pictures[][RowIconSize] = {
    // ClosedFolder
    {
        "................",
        "................",
        "..OOOOO.........",
        ".OWYYYWO........",
        "OOOOOOOOOOOOOO..",
        "OWWWWWWWWWWWWOK.",
        "OWYYYYYYYYYYYOK.",
        "OWYYYYYYYYYYYOK.",
        "OWYYYYYYYYYYYOK.",
        "OWYYYYYYYYYYYOK.",
        "OWYYYYYYYYYYYOK.",
        "OWYYYYYYYYYYYOK.",
        "OOOOOOOOOOOOOOK.",
        ".KKKKKKKKKKKKKK.",
        "................",
        "................",
    },
    // OpenFolder
    {
        "................",
        "................",
        "..OOOOO.........",
        ".OWYYYWO........",
        "OWYYYYYOOOOOOO..",
        "OWYYYYYYYYYYYO..",
        "OWYYOOOOOOOOOOOO",
        "OWYOWWWWWWWWWWOK",
        "OWOWYYYYYYYYYOK.",
        "OWOWYYYYYYYYYOK.",
        "OOWYYYYYYYYYOK..",
        "OOWYYYYYYYYYOK..",
        "OOOOOOOOOOOOK...",
        ".KKKKKKKKKKKK...",
        "................",
        "................",
    },
    // FloppyDisk
    {
        "................",
        "..KKKKKKKKKKKK..",
        "..KGSSSSSSSSGK..",
        "..KGSSSSKKSSGK..",
        "..KGSSSSKKSSGK..",
        "..KGSSSSSSSSGK..",
        "..KGGGGGGGGGGK..",
        "..KGWWWWWWWWGK..",
        "..KGWWWWWWWWGK..",
        "..KGWNNNNNNWGK..",
        "..KGWWWWWWWWGK..",
        "..KGWNNNNNWWGK..",
        "..KGWWWWWWWWGK..",
        "..KKKKKKKKKKKK..",
        "................",
        "................",
    },
    // FixedDisk
    {
        "................",
        "................",
        "................",
        "................",
        "...KKKKKKKKKKKK.",
        "..KWWWWWWWWWWSK.",
        ".KWWWWWWWWWWSGK.",
        "KKKKKKKKKKKKKGK.",
        "KSSSSSSSSSSSKGK.",
        "KSSSSSSSSLLSKK..",
        "KGGGGGGGGGGGK...",
        "KKKKKKKKKKKKK...",
        "................",
        "................",
        "................",
        "................",
    },
    // CdRom
    {
        "................",
        "................",
        ".....KKKKKK.....",
        "...KKSSSSWWKK...",
        "..KSSSSSSSWWWK..",
        "..KSSSSSSSSWWK..",
        ".KSSSSSKKSSSSSK.",
        ".KSSSSK..KSSSSK.",
        ".KSSSSK..KSSSSK.",
        ".KSSSSSKKSSSSSK.",
        "..KWWSSSSSSSSK..",
        "..KWWWSSSSSSSK..",
        "...KKWWSSSSKK...",
        ".....KKKKKK.....",
        "................",
        "................",
    },
    // NetworkDrive
    {
        "................",
        "................",
        "...KKKKKKKKKKKK.",
        "..KWWWWWWWWWWSK.",
        ".KWWWWWWWWWWSGK.",
        "KKKKKKKKKKKKKGK.",
        "KSSSSSSSSSSSKGK.",
        "KSSSSSSSSLLSKK..",
        "KGGGGGGGGGGGK...",
        "KKKKKKKKKKKKK...",
        "......KK........",
        "......KK........",
        "..KKKKKKKKKK....",
        "................",
        "................",
        "................",
    },
};
// The enum value is the index into Pictures, with no range check when drawing. This catches a
// missing or extra picture as long as NetworkDrive stays last (5 + 1 = 6), but not two in the
// wrong order: keep both lists in step.
static_assert(sizeof Pictures / sizeof Pictures[0] == static_cast<int>(RowIcon::NetworkDrive) + 1,
              "one picture per RowIcon");

// The background letter "." never gets here, because DrawRowIcon skips it first.
COLORREF PaletteColor(char letter) {
  switch (letter) {
    case 'K': return RGB(0, 0, 0);
    case 'W': return RGB(255, 255, 255);
    case 'S': return RGB(192, 192, 192);
    case 'G': return RGB(128, 128, 128);
    case 'Y': return RGB(255, 255, 0);
    case 'O': return RGB(128, 128, 0);
    case 'N': return RGB(0, 0, 128);
    case 'L': return RGB(0, 255, 0);
    default: return RGB(255, 0, 255);  // a letter without a colour shows up at once
  }
}

constexpr int TextGap = 4;      // between picture and text
constexpr int LeftMargin = 2;   // before the picture
constexpr int LabelLead = 2;    // the highlight and focus box start this far before the text
constexpr int TextHeight = 14;  // the rows' text is centred as if this high

}  // namespace

// The letter is tested before the type and only in upper case; "a" would be judged by its type.
// RAM disks and unknown types fall to the fixed disk picture.
RowIcon DriveIcon(char letter, UINT type) {
  if (letter == 'A' || letter == 'B') return RowIcon::FloppyDisk;
  switch (type) {
    case DRIVE_REMOVABLE: return RowIcon::FloppyDisk;
    case DRIVE_REMOTE: return RowIcon::NetworkDrive;
    case DRIVE_CDROM: return RowIcon::CdRom;
    default: return RowIcon::FixedDisk;
  }
}

// Follows the order of DriveIcon, but gives RAM disks a text of their own. The result is a string
// literal, so the caller has nothing to free.
const char* DriveKindText(char letter, UINT type) {
  if (letter == 'A' || letter == 'B') return "Floppy disk";
  switch (type) {
    case DRIVE_REMOVABLE: return "Removable disk";
    case DRIVE_REMOTE: return "Network drive";
    case DRIVE_CDROM: return "CD-ROM";
    case DRIVE_RAMDISK: return "RAM disk";
    default: return "Local disk";
  }
}

void DrawRowIcon(HDC dc, int x, int y, RowIcon icon, int dpi) {
  const char* const* rows = Pictures[static_cast<int>(icon)];
  for (int j = 0; j < RowIconSize; ++j) {
    // One fill per run of equal letters.
    for (int i = 0; i < RowIconSize;) {
      const char letter = rows[j][i];
      // Starting one past i makes every pass advance by at least one pixel, so the loop ends.
      int end = i + 1;
      while (end < RowIconSize && rows[j][end] == letter) ++end;
      if (letter != '.') {
        // Both edges are scaled, not a start and a width, so neighbouring runs share an edge and
        // rounding leaves no gap or overlap. FillRect leaves out the right and bottom edges:
        // "..OOOOO." gives i = 2 and end = 7, which at 96 DPI fills columns 2 to 6.
        const RECT run{x + ScaledToDpi(i, dpi), y + ScaledToDpi(j, dpi), x + ScaledToDpi(end, dpi),
                       y + ScaledToDpi(j + 1, dpi)};
        ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(PaletteColor(letter)));
        FillRect(dc, &run, brush.get());
      }
      i = end;
    }
  }
}

void DrawRow(const DRAWITEMSTRUCT& item, HFONT font, RowIcon icon, int indent, const std::string& text, int dpi) {
  const auto px = [dpi](int pixels) { return ScaledToDpi(pixels, dpi); };
  HDC dc = item.hDC;
  const RECT& row = item.rcItem;
  {
    // Filling the whole row first wipes any highlight or focus box from an earlier state.
    ScopedGdiObject<HBRUSH> window(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
    FillRect(dc, &row, window.get());
  }
  // Windows passes item -1 for an empty list or a combo box with no selection; there is no text or
  // picture to draw, only the focus to show.
  if (item.itemID == static_cast<UINT>(-1)) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
    return;
  }
  const int height = row.bottom - row.top;
  // The indent is already in screen pixels, so scaling it here would apply the DPI twice.
  const int iconX = row.left + px(LeftMargin) + indent;
  // At 96 DPI with row.left 0 and indent 0, the picture starts at 2, the text at 2 + 16 + 4 = 22
  // and the label at 20.
  const int textX = iconX + px(RowIconSize) + px(TextGap);
  DrawRowIcon(dc, iconX, row.top + (height - px(RowIconSize)) / 2, icon, dpi);

  // The label runs to the row's right edge but starts after the picture, which therefore keeps the
  // window colour behind it when selected.
  const RECT label{textX - px(LabelLead), row.top, row.right, row.bottom};
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  if (selected) {
    ScopedGdiObject<HBRUSH> highlight(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
    FillRect(dc, &label, highlight.get());
  }
  const ScopedSelection selectedFont = ScopedSelect(dc, font);
  // Without this, TextOutA would fill the box behind the letters with the context's background
  // colour, over the highlight.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TextOutA(dc, textX, row.top + (height - px(TextHeight)) / 2, text.c_str(), static_cast<int>(text.size()));
  // DrawFocusRect inverts pixels by XOR, so it comes last, over the finished row, and once only: a
  // second call would erase it.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &label);
}
