// REPLACE ("Windows Interface"): whether the product replaces the Windows
// Task Manager and whether it becomes the Windows desktop. The system
// changes that follow the stage are declared in completion_steps.h.
#pragma once

#include "integration/completion_steps.h"
#include "platform/win.h"

// Control identifiers of the REPLACE template.
constexpr int ReplaceTaskManagerBox = 103;
constexpr int ActiveDesktopBox = 104;

// Dialog procedure of REPLACE. Initialisation: caption "Windows Interface",
// centred on the screen, focus on OK; both boxes start unchecked. OK sets
// ReplaceTaskManager from box 103 and MakeActiveDesktop from box 104 (checked
// when IsDlgButtonChecked gives 1) and ends with 1. Cancel (also Esc and the
// close box) ends with 0 at once, without confirmation, leaving both flags as
// they were. Destruction ends with 0. Returns 0 for every message.
INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
