#include "ui/dpi.h"

#include "platform/scoped.h"
#include "platform/win.h"

int DisplayDpi() {
  const ScopedDc screen = ScopedDcOf(nullptr);
  const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
  return dpi > 0 ? dpi : 96;
}

int ScaledToDpi(int pixels, int dpi) {
  const long long product = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}
