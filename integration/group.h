// GROUP: the program group folder and the product's shortcut.
#pragma once
#include "platform/win.h"

// Dialog procedure of GROUP. OK records LNKDir, creates the folder, makes
// ShortcutName the shortcut's full path (without ".LNK") and ends with 1;
// Cancel ends with 0 at once. Returns 0 for every message.
INT_PTR CALLBACK GroupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Writes ShortcutName + ".LNK", a shell link to the ".Exe" form of
// MainExeName in DestinationDir, working folder DestinationDir, show command 1.
// Failures are silent.
void CreateProductShortcut();
