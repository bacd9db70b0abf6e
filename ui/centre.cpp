/*
 * Halves screen and window separately: a window 301 wide on an 800 screen starts at 250.
 */
#include "ui/centre.h"

#include "setup/state.h"

void CentreOnScreen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int x = ScreenWidth / 2 - (r.right - r.left) / 2;
  const int y = ScreenHeight / 2 - (r.bottom - r.top) / 2;
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}
