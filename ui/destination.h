// MAIN: the destination directory stage.
#pragma once
#include "platform/win.h"

// Dialog procedure of MAIN. Ends with 1 when a well-formed directory was
// accepted (DestinationDir holds it and it was created), 0 on a confirmed
// exit or when destroyed. Returns 0 for every message.
INT_PTR CALLBACK DestinationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
