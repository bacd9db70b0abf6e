// PROGRESS: the extraction pass.
#pragma once
#include "platform/win.h"

// Dialog procedure of PROGRESS. Decodes the archive into the unpacked image,
// splits it into the product's files, and ends with ContinueFlag (1 = go on).
// Returns 1 for StartWork, 0 otherwise.
INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
