// Whole-pixel arithmetic shared by the plot and the parameter listing.
#pragma once

#include <cstdint>

namespace display {

// Whole-pixel arithmetic runs in 64 bits: a margin is the product of a
// percentage and a size, both 32-bit numbers typed by the user or given by the
// surface, and must not wrap.
using Pixels = std::int64_t;

// Coordinates handed to the canvas stay within this bound, so that they fit an
// int and the fixed-point arithmetic of any surface. A point beyond it lies far
// off every real surface, and moving it there changes no visible pixel.
inline constexpr double kCoordinateLimit = 1 << 22;

inline int ToCoordinate(double v) {
  if (v > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  if (v >= -kCoordinateLimit) return static_cast<int>(v);
  // Also a NaN, which only follows an arithmetic fault that is reported
  // before anything is drawn.
  return static_cast<int>(-kCoordinateLimit);
}

inline int ToCoordinate(Pixels v) { return ToCoordinate(static_cast<double>(v)); }

// A margin of `percent` per cent of `size` pixels. Integer division truncates
// toward zero, as trunc of the real quotient does.
inline Pixels Margin(std::int32_t percent, int size) { return Pixels{percent} * size / 100; }

}  // namespace display
