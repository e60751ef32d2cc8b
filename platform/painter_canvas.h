// The canvas over a QPainter: the plot window, an image, a PDF or SVG file,
// a printed page. One implementation serves them all; what differs is only
// the device under the painter (its resolution decides how many pixels a
// point is).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <string_view>

#include "display/canvas.h"

namespace platform {

class PainterCanvas final : public display::Canvas {
 public:
  // Draws on the area (0, 0, width, height) of the painter's device, clipped
  // to it, with the painter's font as the surface's default face and size and
  // texts in `textColour`.
  PainterCanvas(QPainter& painter, int width, int height, QColor textColour = Qt::black);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPen(display::Rgb colour, int width) override;
  void SetFontSize(int points) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, std::string_view text) override;

  // Sizes above this are drawn at this size: a glyph of 1000 points is
  // already taller than an A3 sheet.
  static constexpr int kLargestFontSize = 1000;

 private:
  QPainter& painter_;
  int width_, height_;
  QColor textColour_;
  QFont defaultFont_;
  QPen linePen_;
  QPoint position_;
};

}  // namespace platform
