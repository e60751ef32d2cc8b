// A canvas that keeps what is drawn on it: every line with its pen, every
// text with its font size and box, every move. Texts are measured as a
// typical sans-serif face would take them: 0.65 em per character, lines of
// 1.2 em. And the plot options that the drawings start from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"
#include "engine/plot_settings.h"

namespace testing_support {

struct RecordedLine {
  double x1, y1, x2, y2;
  display::Rgb colour;
  double width;
  int order;  // of the drawing calls, lines and texts alike
};

struct RecordedText {
  double x, y;
  std::string text;
  int fontSize;
  double width, height;  // the box measured when it was drawn
  int order;             // of the drawing calls, lines and texts alike
  bool Overlaps(const RecordedText& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
  }
};

struct RecordedMove {
  double x, y;
};

class RecordingCanvas : public display::Canvas {
 public:
  RecordingCanvas(int width, int height, double pixelsPerInch = display::kScreenPixelsPerInch)
      : width_(width), height_(height), pixelsPerInch_(pixelsPerInch) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double PixelsPerInch() const override { return pixelsPerInch_; }
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    const double em = (points >= 1 ? points : 9) * pixelsPerInch_ / 72;
    std::size_t characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return {0.65 * em * static_cast<double>(characters), 1.2 * em};
  }
  void SetPen(display::Rgb colour, double width) override {
    colour_ = colour;
    penWidth_ = width;
  }
  void SetFontSize(int points) override { fontSize_ = points; }
  void MoveTo(double x, double y) override {
    moves.push_back({x, y});
    x_ = x;
    y_ = y;
  }
  void LineTo(double x, double y) override {
    lines.push_back({x_, y_, x, y, colour_, penWidth_, calls_++});
    x_ = x;
    y_ = y;
  }
  void TextOut(double x, double y, std::string_view text) override {
    const auto extent = MeasureText(fontSize_, text);
    texts.push_back({x, y, std::string(text), fontSize_, extent.width, extent.height, calls_++});
  }

  std::vector<RecordedLine> LinesIn(display::Rgb colour) const {
    std::vector<RecordedLine> result;
    for (const auto& line : lines) {
      if (line.colour == colour) result.push_back(line);
    }
    return result;
  }
  const RecordedText* FindText(std::string_view text) const {
    for (const auto& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }

  std::vector<RecordedLine> lines;
  std::vector<RecordedText> texts;
  std::vector<RecordedMove> moves;

 private:
  int width_, height_;
  double pixelsPerInch_;
  display::Rgb colour_{};  // a fresh surface draws in black
  double penWidth_ = 1;
  int fontSize_ = 0;
  double x_ = 0, y_ = 0;
  int calls_ = 0;
};

// The plot options as the windows start with them.
inline engine::PlotSettings DesignedSettings() {
  return {.Title = "Title for Plot",
          .XLabel = "X axis label (Frequency)",
          .YLabel = "Y axis label (Intensity)",
          .PENSIZE = 2,
          .FONTTITLE = 14,
          .FONTAXIS = 10,
          .FONTSCALE = 6,
          .XOFFSET = 5,
          .YOFFSET = 5,
          .Normalise = false};
}

}  // namespace testing_support
