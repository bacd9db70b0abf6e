#include "ui/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t Black = 0x00000000;
constexpr uint32_t White = 0x00FFFFFF;
constexpr int32_t ShadowThreshold = 128;

uint8_t Channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xFF); }

uint32_t Compose(const uint8_t rgb[3]) {
  return static_cast<uint32_t>(rgb[0]) | static_cast<uint32_t>(rgb[1]) << 8 | static_cast<uint32_t>(rgb[2]) << 16;
}

// One unit toward the target; the byte range holds because a channel only
// moves while it differs from a target that is itself a byte.
uint8_t StepToward(uint8_t value, uint8_t target) {
  if (value < target) return static_cast<uint8_t>(value + 1);
  if (value > target) return static_cast<uint8_t>(value - 1);
  return value;
}

}  // namespace

std::vector<GradientStrip> GradientFills(uint32_t topColor, uint32_t bottomColor, int32_t height) {
  std::vector<GradientStrip> fills;
  if (height <= 0) return fills;
  uint8_t current[3], target[3];
  int steps = 0;
  for (int c = 0; c < 3; ++c) {
    current[c] = Channel(topColor, 8 * c);
    target[c] = Channel(bottomColor, 8 * c);
    steps = std::max(steps, std::abs(current[c] - target[c]));
  }
  if (steps == 0) {
    fills.push_back({0, height, Compose(current)});
    return fills;
  }
  const int32_t band = height / steps;
  fills.reserve(static_cast<size_t>(height));
  int32_t counter = 0;
  for (int32_t y = 0; y < height; ++y) {
    fills.push_back({y, y + 1, Compose(current)});
    if (++counter >= band) {
      counter = 0;
      for (int c = 0; c < 3; ++c) current[c] = StepToward(current[c], target[c]);
    }
  }
  return fills;
}

int32_t Brightness(uint32_t color) {
  const double value = 0.3 * Channel(color, 0) + 0.59 * Channel(color, 8) + 0.11 * Channel(color, 16);
  // nearbyint rounds in the default mode, to nearest with halves to even.
  return static_cast<int32_t>(std::nearbyint(value));
}

uint32_t ShadowColor(uint32_t titleColor) { return Brightness(titleColor) >= ShadowThreshold ? Black : White; }
