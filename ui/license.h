// LICENSE: the licence agreement stage.
#pragma once
#include "platform/win.h"

// The licence agreement, paragraphs separated by CR LF pairs (built from
// resources/license.txt).
extern const char* const LicenseText;

// Control identifiers of the LICENSE template.
constexpr int IdLicenseAgree = 1;
constexpr int IdLicenseExit = 2;

// Dialog procedure of LICENSE; returns 0 for every message.
//
// Initialisation: a read-only, multi-line, vertically scrolling "Edit" box
// with a sunken edge and identifier 0 is created at 10, 10 of the client
// area, client width - 20 by client height - 90, holding LicenseText (no font
// is given to it, so it shows the system's default font; it covers the top
// label); the dialog is centred and "I Agree" takes the focus.
// "I Agree" ends the dialog with 1 at once. "Exit" (also Esc and the close
// box) asks the exit confirmation; Yes ends it with 0, No leaves it as it
// was. Destruction ends it with 0.
INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
