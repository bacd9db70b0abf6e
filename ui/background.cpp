// Stand-in for the background window until it is written: a plain fill.
#include "ui/background.h"

#include "setup/state.h"

void PaintBackground() {
  HDC dc = GetDC(BackgroundWindow);
  RECT all{0, 0, ScreenWidth, ScreenHeight};
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(BackgroundWindow, dc);
}

LRESULT CALLBACK BackgroundWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) PaintBackground();
  if (message == WM_CLOSE || message == WM_DESTROY) PostMessageA(window, WM_QUIT, 0, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}
