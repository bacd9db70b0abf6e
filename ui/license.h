// LICENSE: the licence agreement stage.
#pragma once
#include "platform/win.h"

// The licence agreement, CR LF paragraphs (generated from resources/license.txt).
extern const char* const LicenseText;

// Dialog procedure of LICENSE: "I Agree" ends with 1; "Exit" asks the exit
// confirmation and ends with 0 on Yes; destruction ends with 0.
INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
