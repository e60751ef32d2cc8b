// The canvas over a QPainter: the plot window, an image, a PDF or SVG file,
// a printed page. One implementation serves them all; what differs is only
// the device under the painter (its resolution decides how many pixels a
// point or a screen pixel is).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <string_view>

#include "display/canvas.h"

class QPaintDevice;

namespace platform {

// The plot's texts on one device: the application's font family, in the
// sizes the plot asks for, measured as they will be drawn there.
class DeviceText {
 public:
  explicit DeviceText(const QPaintDevice* device);
  QFont Font(int points) const;
  display::TextExtent Measure(int points, std::string_view text) const;
  double PixelsPerInch() const;

  // Sizes above this are drawn at this size: a glyph of 1000 points is
  // already taller than an A3 sheet.
  static constexpr int kLargestFontSize = 1000;

 private:
  const QPaintDevice* device_;
  QFont base_;
};

class PainterCanvas final : public display::Canvas {
 public:
  // Draws on the area (0, 0, width, height) of the painter's device, clipped
  // to it, with texts in `textColour`.
  PainterCanvas(QPainter& painter, int width, int height, QColor textColour = Qt::black);
  ~PainterCanvas() override;
  PainterCanvas(const PainterCanvas&) = delete;
  PainterCanvas& operator=(const PainterCanvas&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double PixelsPerInch() const override { return text_.PixelsPerInch(); }
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    return text_.Measure(points, text);
  }
  void SetPen(display::Rgb colour, double width) override;
  void SetFontSize(int points) override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void TextOut(double x, double y, std::string_view text) override;

 private:
  QPainter& painter_;
  int width_, height_;
  QColor textColour_;
  DeviceText text_;
  // Lines drawn one after another with the same pen go to the painter as one
  // polyline: a spectrum of 25001 points is one path, not 25000 lines.
  void Flush();
  QPen linePen_;
  QPolygonF pending_;
};

}  // namespace platform
