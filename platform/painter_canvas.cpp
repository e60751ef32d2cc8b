#include "platform/painter_canvas.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <algorithm>

#include "platform/controls.h"

namespace platform {

DeviceText::DeviceText(const QPaintDevice* device) : device_(device), base_(QGuiApplication::font()) {
  // Every glyph as it stands, without ligatures: a reader copying "fi" from
  // a page or a PDF gets the two letters.
  base_.setStyleStrategy(QFont::PreferNoShaping);
}

QFont DeviceText::Font(int points) const {
  QFont font = base_;
  if (points >= 1) font.setPointSize(std::min(points, kLargestFontSize));
  return font;
}

display::TextExtent DeviceText::Measure(int points, std::string_view text) const {
  // QFontMetricsF takes a non-const device only to read its resolution.
  const QFontMetricsF metrics(Font(points), const_cast<QPaintDevice*>(device_));
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

double DeviceText::PixelsPerInch() const { return device_->logicalDpiY(); }

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, QColor textColour)
    : painter_(painter),
      width_(width),
      height_(height),
      textColour_(textColour),
      text_(painter.device()),
      linePen_(Qt::black, 0) {
  pending_ << QPointF(0, 0);  // the current position
  painter_.setFont(text_.Font(0));
  painter_.setClipRect(0, 0, width_, height_);
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::TextAntialiasing);
  painter_.setPen(linePen_);
}

PainterCanvas::~PainterCanvas() { Flush(); }

void PainterCanvas::Flush() {
  if (pending_.size() == 2) {
    painter_.drawLine(pending_[0], pending_[1]);  // a lone point too: a line of no length with a round cap
  } else if (pending_.size() > 2) {
    painter_.drawPolyline(pending_);
  }
  // The current position stays: the next line starts there.
  if (pending_.size() > 1) {
    const QPointF last = pending_.back();
    pending_.clear();
    pending_ << last;
  }
}

void PainterCanvas::SetPen(display::Rgb colour, double width) {
  Flush();
  // Width 0 is Qt's cosmetic pen, the thinnest line the device draws.
  linePen_ = QPen(QColor(colour.red, colour.green, colour.blue), std::max(width, 0.0), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
  painter_.setPen(linePen_);
}

void PainterCanvas::SetFontSize(int points) { painter_.setFont(text_.Font(points)); }

void PainterCanvas::MoveTo(double x, double y) {
  Flush();
  pending_.clear();
  pending_ << QPointF(x, y);
}

void PainterCanvas::LineTo(double x, double y) { pending_ << QPointF(x, y); }

void PainterCanvas::TextOut(double x, double y, std::string_view text) {
  Flush();
  painter_.setPen(textColour_);
  // The baseline lies one ascent below the top of the text.
  const QFontMetricsF metrics(painter_.font(), painter_.device());
  painter_.drawText(QPointF(x, y + metrics.ascent()), ToQString(text));
  painter_.setPen(linePen_);
}

}  // namespace platform
