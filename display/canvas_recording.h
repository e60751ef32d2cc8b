// A page composed in full before it goes anywhere: a canvas that keeps every
// drawing call and plays them back, in order, on another canvas of the same
// size. A printer job or an image file is only opened for a page whose
// drawing has succeeded, so a failure while drawing leaves nothing behind.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "display/canvas.h"

namespace display {

class CanvasRecording final : public Canvas {
 public:
  CanvasRecording(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPen(Rgb colour, int width) override { calls_.push_back(Pen{colour, width}); }
  void SetFontSize(int points) override { calls_.push_back(FontSize{points}); }
  void MoveTo(int x, int y) override { calls_.push_back(Move{x, y}); }
  void LineTo(int x, int y) override { calls_.push_back(Line{x, y}); }
  void TextOut(int x, int y, std::string_view text) override { calls_.push_back(Text{x, y, std::string(text)}); }

  // Draws everything recorded so far on `canvas`.
  void PlayBack(Canvas& canvas) const;

 private:
  struct Pen {
    Rgb colour;
    int width;
  };
  struct FontSize {
    int points;
  };
  struct Move {
    int x, y;
  };
  struct Line {
    int x, y;
  };
  struct Text {
    int x, y;
    std::string text;
  };
  int width_, height_;
  std::vector<std::variant<Pen, FontSize, Move, Line, Text>> calls_;
};

}  // namespace display
