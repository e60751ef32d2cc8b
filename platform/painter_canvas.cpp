#include "platform/painter_canvas.h"

#include <algorithm>

#include "platform/controls.h"

namespace platform {

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, QColor textColour)
    : painter_(painter),
      width_(width),
      height_(height),
      textColour_(textColour),
      defaultFont_(painter.font()),
      linePen_(Qt::black, 0) {
  // Every glyph as it stands, without ligatures: a reader copying "fi" from
  // a page or a PDF gets the two letters.
  defaultFont_.setStyleStrategy(QFont::PreferNoShaping);
  painter_.setFont(defaultFont_);
  painter_.setClipRect(0, 0, width_, height_);
  // Smooth edges for the trace; the red axes and ticks run along whole pixels
  // and keep their pure colour.
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::TextAntialiasing);
  painter_.setPen(linePen_);
}

void PainterCanvas::SetPen(display::Rgb colour, int width) {
  // Width 0 is Qt's cosmetic pen, the thinnest line the device draws.
  linePen_ = QPen(QColor(colour.red, colour.green, colour.blue), std::max(width, 0), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
  painter_.setPen(linePen_);
}

void PainterCanvas::SetFontSize(int points) {
  QFont font = defaultFont_;
  if (points >= 1) font.setPointSize(std::min(points, kLargestFontSize));
  painter_.setFont(font);
}

void PainterCanvas::MoveTo(int x, int y) { position_ = {x, y}; }

void PainterCanvas::LineTo(int x, int y) {
  painter_.drawLine(position_, QPoint(x, y));
  position_ = {x, y};
}

void PainterCanvas::TextOut(int x, int y, std::string_view text) {
  painter_.setPen(textColour_);
  // The baseline lies one ascent below the top of the text.
  painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()), ToQString(text));
  painter_.setPen(linePen_);
}

}  // namespace platform
