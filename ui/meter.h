// ProgressMeter: the red-and-white bar with its percentage that the two long
// stages draw inside their frame control (control 101). It draws straight
// onto the dialog's client area through a drawing context held from the
// stage's initialisation to the end of its work, and only when a stage
// reports progress; nothing repaints it in between. One process-wide set of
// state serves both stages, which never run at the same time.
#pragma once

#include <cstdint>

#include "platform/scoped.h"
#include "platform/win.h"

// The frame control inside which the bar is drawn.
constexpr int MeterFrameId = 101;

// Which stage holds the meter: each has its own drawing-context slot.
enum class MeterSlot { Volumes, Extract };

// The percentage drawn last; -1 means none yet. Not reset by MeterAttach: the
// volume stage sets -1 when it starts copying, and the extraction stage's
// first update compares against what the volume stage left, so it draws.
extern int32_t LastPercent;

// Attaches the meter to a stage dialog during its WM_INITDIALOG: until
// MeterDetach, `slot` holds the dialog's client drawing context with the
// meter's red and white pens and brushes and its 16-pixel Arial font
// selected, black text on light grey, and the bar placed just inside control
// 101. The dialog is centred on the screen and ContinueFlag is 1. The font,
// the bar's inset and the text's offsets are pixels at 96 DPI, scaled to
// DisplayDpi (ui/dpi.h); the frame itself is laid out by the dialog.
void MeterAttach(HWND dialog, MeterSlot slot);

// Progress of `done` out of `total` bytes (total > 0): the fill edge is
// left + round(width x done / total) and the percentage round(done / total x
// 100), both rounded half to even. Redraws the bar (red up to the fill edge,
// white after it) and the text "<percentage>%" below its middle only when the
// percentage differs from LastPercent and, when `atMost100` is set, is not
// above 100; LastPercent then takes the new value. Does nothing when no meter
// is attached or total is not above 0.
void MeterUpdate(int32_t done, int32_t total, bool atMost100 = false);

// Gives back what MeterAttach took for `slot` on `dialog`, at the end of the
// stage's work: the drawing context has its earlier font, pen and brush
// selected again and is released; the meter's own are deleted.
void MeterDetach(HWND dialog, MeterSlot slot);

// Puts the meter back as at process start: what a stage left attached is
// given back (its selections first, the drawing contexts last) and
// LastPercent is -1. For the run's final clean-up and the tests' reset.
void EndMeter();

// The rounding of MeterUpdate: nearest integer, an exact half to the even
// neighbour.
int32_t RoundHalfEven(double value);

namespace meter {
// The meter attached to `dialog` in `slot`; nullptr dialog: none.
struct Attachment {
  HWND dialog;
  MeterSlot slot;
  bool operator==(const Attachment& other) const { return dialog == other.dialog && slot == other.slot; }
};
inline void Detach(Attachment attachment) { MeterDetach(attachment.dialog, attachment.slot); }
}  // namespace meter

// Holds the meter that a stage attached during its initialisation for the
// stage's work, and detaches it (MeterDetach) when the owner ends: on every
// way out of the work, also when an error leaves it.
using ScopedMeter = Scoped<meter::Attachment, meter::Detach>;
