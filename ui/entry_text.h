// The text of a single-line entry field on a stage dialog.
#pragma once

#include <string>

#include "platform/win.h"

// The whole text of the control `id` of `dialog`, however long (an entry is
// never cut); "" when the control does not exist.
std::string ReadEntryText(HWND dialog, int id);

// Replaces the text of the control `id` of `dialog` (WM_SETTEXT).
void SetEntryText(HWND dialog, int id, const std::string& text);
