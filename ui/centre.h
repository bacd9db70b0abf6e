#pragma once
#include "platform/win.h"

// Moves window, keeping its size, so that its window rectangle is centred on
// the ScreenWidth x ScreenHeight screen (each halving an integer division),
// and raises it to the top of the z-order.
void CentreOnScreen(HWND window);
