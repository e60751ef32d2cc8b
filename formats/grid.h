// The even abscissa grid of a JCAMP-DX (X++(Y..Y)) table. The writer and the
// reader place point i with this same expression, so a table written from a
// grid that matches it reads back to exactly these abscissas.
#pragma once

#include <cstddef>

namespace formats::detail {

// Point i of `count` points from `first` to `last`; exactly `last` at the end.
inline double GridX(double first, double last, std::size_t count, std::size_t i) {
  if (i + 1 == count) return last;
  return first + static_cast<double>(i) * ((last - first) / static_cast<double>(count - 1));
}

}  // namespace formats::detail
