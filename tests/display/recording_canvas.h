// A canvas that keeps what is drawn on it: every line with its pen, every
// text with its font size, every move.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"

namespace testing_support {

struct RecordedLine {
  int x1, y1, x2, y2;
  display::Rgb colour;
  int width;
};

struct RecordedText {
  int x, y;
  std::string text;
  int fontSize;
};

struct RecordedMove {
  int x, y;
};

class RecordingCanvas : public display::Canvas {
 public:
  RecordingCanvas(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPen(display::Rgb colour, int width) override {
    colour_ = colour;
    penWidth_ = width;
  }
  void SetFontSize(int points) override { fontSize_ = points; }
  void MoveTo(int x, int y) override {
    moves.push_back({x, y});
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) override {
    lines.push_back({x_, y_, x, y, colour_, penWidth_});
    x_ = x;
    y_ = y;
  }
  void TextOut(int x, int y, std::string_view text) override { texts.push_back({x, y, std::string(text), fontSize_}); }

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
  display::Rgb colour_{};  // a fresh surface draws in black
  int penWidth_ = 1;
  int fontSize_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace testing_support
