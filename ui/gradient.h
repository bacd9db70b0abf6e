// The colour arithmetic of the background: the gradient's rows and the title
// shadow's colour. Plain computation over 0x00BBGGRR colour values; the
// background window turns the results into fills and text.
#pragma once

#include <cstdint>
#include <vector>

// One fill of the gradient: the full-width rows from `top` up to but not
// including `bottom`, in `color` (0x00BBGGRR).
struct GradientStrip {
  int32_t top;
  int32_t bottom;
  uint32_t color;
};

// The fills that paint `height` lines from `topColor` toward `bottomColor`.
//
// Steps is the largest distance of one channel between the two colours. With
// no steps (equal colours) the result is a single fill of all lines.
// Otherwise there is one fill per line, 0 to height - 1, and every channel
// moves one unit toward its target after each band of height / steps lines
// (rounded down); a channel at its target stays. When height is below steps
// the band is 0 lines and the colour moves after every line. No lines: no
// fills.
std::vector<GradientStrip> GradientFills(uint32_t topColor, uint32_t bottomColor, int32_t height);

// 0.3 R + 0.59 G + 0.11 B of `color`, rounded to the nearest integer with
// halves to the even neighbour.
int32_t Brightness(uint32_t color);

// The title's shadow: black (0) for a colour of brightness 128 or more,
// white (0x00FFFFFF) below that.
uint32_t ShadowColor(uint32_t titleColor);
