// The text of a single-line entry field on a stage dialog.
#pragma once

#include <string>

#include "platform/win.h"

// Entry texts are read through a buffer of this size: at most 254 characters.
constexpr int EntryBufferSize = 255;

// The text of the control `id` of `dialog` (WM_GETTEXT), cut to 254
// characters; "" when the control does not exist.
std::string ReadEntryText(HWND dialog, int id);

// Replaces the text of the control `id` of `dialog` (WM_SETTEXT).
void SetEntryText(HWND dialog, int id, const std::string& text);
