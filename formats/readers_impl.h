// Template part of readers.h.
#pragma once

#include "formats/format_error.h"
#include "formats/text.h"

namespace formats::detail {

template <class LineOf>
void CheckAbscissa(std::span<const double> x, std::string_view fileName, LineOf lineOf) {
  if (x.size() < 2) {
    throw FormatError(Where(fileName, x.empty() ? 0 : lineOf(0)) +
                      "a spectrum needs at least 2 points, the file holds " + std::to_string(x.size()));
  }
  // The first step sets the direction for the whole list; the repeat check runs before the turn
  // check, so equal first values are reported as a repeat.
  const bool rising = x[1] > x[0];
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] == x[i - 1]) {
      throw FormatError(Where(fileName, lineOf(i)) + "X value " + ShortestText(x[i]) +
                        " repeats the one before it; X must rise or fall throughout");
    }
    // For 1, 2, 3, 2 the turn shows at i = 3: "X value 2 after 3 falls where X rose before".
    if ((x[i] > x[i - 1]) != rising) {
      throw FormatError(Where(fileName, lineOf(i)) + "X value " + ShortestText(x[i]) + " after " +
                        ShortestText(x[i - 1]) + (rising ? " falls where X rose" : " rises where X fell") +
                        " before; X must rise or fall throughout");
    }
  }
}

}  // namespace formats::detail
