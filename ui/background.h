// The full-screen background window behind every stage dialog.
#pragma once
#include "platform/win.h"

// Window procedure of the "BVSetUp" class. WM_PAINT paints the background
// (PaintBackground); WM_CLOSE and WM_DESTROY post WM_QUIT to the window, so a
// close request posts it twice. Every message, these included, then goes to
// DefWindowProcA, whose result is returned.
LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The logo bitmap resource drawn at `dpi` and its size in pixels: "logo"
// (204 x 66) below 120 DPI, "logo150" (306 x 99) below 168, else "logo200"
// (408 x 132); each is drawn at its own size, never stretched.
struct LogoPicture {
  const char* name;
  int width, height;
};
LogoPicture LogoPictureFor(int dpi);

// Paints the whole of BackgroundWindow through its window DC, whatever part
// needed it: one solid fill per line of the gradient from GradientTopColor
// toward GradientBottomColor (a single fill when they are equal); TitleText
// in 44-pixel heavy italic "Times New Roman", first at 24,28 in the shadow
// colour, then at 22,25 in TitleColor; the logo (LogoPictureFor, 204x66 at 96
// DPI) at ScreenWidth / 2 - its width / 2 (rounded down), ScreenHeight - 72
// (left out when LogoBitmap is missing); FooterText in 12-pixel heavy "Small"
// at ScreenWidth - 250, ScreenHeight - 20 in TitleColor. These sizes and
// offsets are those at 96 DPI, scaled to DisplayDpi (ui/dpi.h). Text is
// transparent over the gradient. Every brush, font and memory DC is made and
// deleted within the call.
void PaintBackground();
