// IPROGRESS: joins the archive volumes into the archive in DestinationDir.
#pragma once
#include "platform/win.h"

// Dialog procedure of IPROGRESS. Reads the catalogue, copies the volumes
// (asking for each further disk) and ends with ContinueFlag: 1 when copying
// ran to its end, 0 when stopped. Returns 1 for StartWork, 0 otherwise.
INT_PTR CALLBACK VolumesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
