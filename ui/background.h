// The full-screen background window behind every stage dialog.
#pragma once
#include "platform/win.h"

// Window procedure of the "BVSetUp" class. WM_PAINT paints the background
// (PaintBackground); WM_CLOSE and WM_DESTROY post WM_QUIT to the window, so a
// close request posts it twice. Every message, these included, then goes to
// DefWindowProcA, whose result is returned.
LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the whole of BackgroundWindow through its window DC, whatever part
// needed it: one solid fill per line of the gradient from GradientTopColor
// toward GradientBottomColor (a single fill when they are equal); TitleText
// in 44-pixel heavy italic "Times New Roman", first at 24,28 in the shadow
// colour, then at 22,25 in TitleColor; the 204x66 logo at ScreenWidth / 2 -
// 102 (rounded down), ScreenHeight - 72 (left out when LogoBitmap is missing); FooterText
// in 12-pixel heavy "Small" at ScreenWidth - 250, ScreenHeight - 20 in
// TitleColor. Text is transparent over the gradient. Every brush, font and
// memory DC is made and deleted within the call.
void PaintBackground();
