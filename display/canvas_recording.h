// A page composed in full before it goes anywhere: a canvas that keeps every
// drawing call and plays them back, in order, on another canvas of the same
// size. A printer job or an image file is only opened for a page whose
// drawing has succeeded, so a failure while drawing leaves nothing behind.
// The recording measures its texts as the surface it is meant for will.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "display/canvas.h"

namespace display {

using TextMeasure = std::function<TextExtent(int points, std::string_view text)>;

class CanvasRecording final : public Canvas {
 public:
  CanvasRecording(int width, int height, double pixelsPerInch, TextMeasure measure)
      : width_(width), height_(height), pixelsPerInch_(pixelsPerInch), measure_(std::move(measure)) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double PixelsPerInch() const override { return pixelsPerInch_; }
  TextExtent MeasureText(int points, std::string_view text) const override { return measure_(points, text); }
  void SetPen(Rgb colour, double width) override { calls_.push_back(Pen{colour, width}); }
  void SetFontSize(int points) override { calls_.push_back(FontSize{points}); }
  void MoveTo(double x, double y) override { calls_.push_back(Move{x, y}); }
  void LineTo(double x, double y) override { calls_.push_back(Line{x, y}); }
  void TextOut(double x, double y, std::string_view text) override {
    calls_.push_back(Text{x, y, std::string(text)});
  }

  // Draws everything recorded so far on `canvas`.
  void PlayBack(Canvas& canvas) const;

 private:
  struct Pen {
    Rgb colour;
    double width;
  };
  struct FontSize {
    int points;
  };
  struct Move {
    double x, y;
  };
  struct Line {
    double x, y;
  };
  struct Text {
    double x, y;
    std::string text;
  };
  int width_, height_;
  double pixelsPerInch_;
  TextMeasure measure_;
  std::vector<std::variant<Pen, FontSize, Move, Line, Text>> calls_;
};

}  // namespace display
