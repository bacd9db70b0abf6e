// MAIN: the destination directory stage, and the directory-chain creation
// that the program group stage shares.
#pragma once

#include <string>

#include "platform/win.h"

// Dialog procedure of MAIN. Ends with 1 when a well-formed directory was
// accepted (DestinationDir holds it and it was created), 0 on a confirmed
// exit or when destroyed. Returns 0 for every message.
INT_PTR CALLBACK DestinationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the directory `path` and every missing parent, parents first. One
// trailing backslash is ignored; a path of fewer than 3 characters (a drive
// such as "D:") or one that already is a directory creates nothing. Failed
// creations are not reported. Always returns true.
bool MakeDirectories(const std::string& path);
