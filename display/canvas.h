// The drawing surface that the plot is drawn on: the plot window, a printed
// page or an image file. Pixel coordinates are integers with the origin at the
// top left and y growing downwards.
//
// Coordinates may lie outside the drawable area (the right end of a spectrum
// runs past the right edge, a normalised peak past the top edge): the surface
// clips them. They stay within a few million pixels of the origin.
#pragma once

#include <cstdint>
#include <string_view>

namespace display {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The drawable area in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Pen of the lines that follow. The width is in device pixels and comes
  // unchecked from the plot options: 0 or less means the thinnest line the
  // surface can draw.
  virtual void SetPen(Rgb colour, int width) = 0;

  // Size in points of the texts that follow. Printed sizes come unchecked
  // from the plot options: below 1, keep the surface's default size. Texts use
  // the surface's default family and text colour, never the pen colour.
  virtual void SetFontSize(int points) = 0;

  // Moves the current position without drawing.
  virtual void MoveTo(int x, int y) = 0;
  // Draws a line with the current pen from the current position to (x, y),
  // which becomes the current position.
  virtual void LineTo(int x, int y) = 0;
  // Draws a text (UTF-8) with its top-left corner at (x, y).
  virtual void TextOut(int x, int y, std::string_view text) = 0;
};

}  // namespace display
