// The full-screen painted background behind every stage dialog.
#pragma once
#include "platform/win.h"

// Window procedure of the "BVSetUp" class: WM_PAINT paints the background;
// WM_CLOSE and WM_DESTROY post WM_QUIT; every message then goes to
// DefWindowProcA, whose result is returned.
LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the whole of BackgroundWindow: gradient, title with shadow, logo, notice.
void PaintBackground();
