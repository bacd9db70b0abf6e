// The owner-drawn rows of the directory browser: a 16 x 16 picture in the
// 16-colour palette (folders, drives) and the row's text, highlighted when
// selected. Used by Unit1's form; drawn through GDI only (solid fills and
// text), so the rows look alike on every display depth.
#pragma once

#include <string>

#include "platform/win.h"

enum class RowIcon { ClosedFolder, OpenFolder, FloppyDisk, FixedDisk, CdRom, NetworkDrive };

// Pixel size of the pictures; rows are at least this high.
constexpr int RowIconSize = 16;

// The picture for a drive of GetDriveTypeA's `type` with letter `letter`
// (A and B are floppy drives whatever the type).
RowIcon DriveIcon(char letter, UINT type);

// What the drive selector shows after the letter: "Local disk" and the like.
const char* DriveKindText(char letter, UINT type);

// Draws `icon` with its top-left corner at x, y, RowIconSize pixels at 96
// DPI scaled to `dpi` (each picture pixel a block from ScaledToDpi(i) to
// ScaledToDpi(i + 1), so it stays sharp); its background pixels are left as
// they are.
void DrawRowIcon(HDC dc, int x, int y, RowIcon icon, int dpi);

// Draws one row of a list or combo box from its WM_DRAWITEM record: the
// window colour over the whole row, the picture `indent` pixels in, then
// `text` in `font`; a selected row has the highlight behind the text, a
// focused one the focus rectangle around it. The picture and the gaps
// around it are pixels at 96 DPI scaled to `dpi`; `indent` is in pixels of
// the screen.
void DrawRow(const DRAWITEMSTRUCT& item, HFONT font, RowIcon icon, int indent, const std::string& text, int dpi);
