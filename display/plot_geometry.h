// Rectangles and line segments of a plot in surface pixels (y downwards).
#pragma once

namespace display {

struct Box {
  double left, top, right, bottom;
  // Whether the two share any area; boxes that only touch do not.
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct Segment {
  double x1, y1, x2, y2;
};

}  // namespace display
