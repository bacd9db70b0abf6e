// The dialog procedure that the two long stages (the volume assembly and the
// extraction pass) share; each supplies only its work and its meter slot.
#pragma once

#include "platform/win.h"
#include "ui/meter.h"

// The work of a long stage: runs while the stage's meter is attached and
// leaves its outcome in ContinueFlag (1 = go on). It may throw; the meter is
// detached all the same.
using LongStageWork = void (*)(HWND dialog);

// Answers `message` for a long-stage dialog:
// - WM_INITDIALOG: caption "Please Stand By...", MeterAttach(dialog, slot)
//   (which centres the dialog and sets ContinueFlag to 1), focus on Cancel,
//   StartWork posted; returns 0;
// - StartWork: runs `work`, detaches the meter (also when `work` throws) and
//   ends the dialog with ContinueFlag; returns 1;
// - WM_COMMAND or WM_SYSCOMMAND with IDCANCEL in the low word of wParam: the
//   exit confirmation (UserConfirmsExit); Yes sets ContinueFlag to 0, which
//   the work hears where it pumps messages; returns 0;
// - WM_DESTROY: ContinueFlag 0; returns 0.
// Any other message: 0.
INT_PTR LongStageMessage(HWND dialog, UINT message, WPARAM wParam, MeterSlot slot, LongStageWork work);
