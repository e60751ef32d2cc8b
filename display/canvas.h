// The drawing surface that the plot is drawn on: the plot window, a printed
// page or an image file. Coordinates are in the surface's pixels with the
// origin at the top left and y growing downwards; they are real numbers, so
// that a point of a spectrum lies where its value puts it and not on the
// nearest whole pixel.
//
// Coordinates may lie outside the drawable area: the surface clips them. They
// stay within a few million pixels of the origin.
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

// The box of a text in pixels: its advance and the height of its line.
struct TextExtent {
  double width = 0;
  double height = 0;
};

// Lengths of the drawing (pen widths, tick lengths, gaps) are given in screen
// pixels of 1/96 inch and drawn at the same physical size on every surface.
inline constexpr double kScreenPixelsPerInch = 96;

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The drawable area in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // How many of the surface's pixels make an inch: 96 on the screen and in
  // images, the printer's resolution on a page.
  virtual double PixelsPerInch() const = 0;
  // The box that `text` takes in the font size `points` (below 1: the
  // surface's default size), as TextOut will draw it.
  virtual TextExtent MeasureText(int points, std::string_view text) const = 0;

  // Pen of the lines that follow, its width in the surface's pixels: 0 or
  // less means the thinnest line the surface can draw.
  virtual void SetPen(Rgb colour, double width) = 0;

  // Size in points of the texts that follow. Printed sizes come unchecked
  // from the plot options: below 1, keep the surface's default size. Texts use
  // the surface's default family and text colour, never the pen colour.
  virtual void SetFontSize(int points) = 0;

  // Moves the current position without drawing.
  virtual void MoveTo(double x, double y) = 0;
  // Draws a line with the current pen from the current position to (x, y),
  // which becomes the current position.
  virtual void LineTo(double x, double y) = 0;
  // Draws a text (UTF-8) with the top-left corner of its box at (x, y).
  virtual void TextOut(double x, double y, std::string_view text) = 0;
};

}  // namespace display
