// The stacked plot of a scan: the spectrum of every run above the one
// before, each scaled to the same height and labelled with its value.
#pragma once

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_plot.h"

namespace display {

// "RT=0.00237137": six digits tell the values of a scan apart on a plot.
inline std::string StackLabel(std::string_view key, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  return std::string(key) + "=" + std::string(text, end);
}

// The trace of one run of a scan, labelled with its value, drawn above the
// one before.
inline Trace StackTrace(std::span<const double> frequency, std::span<const double> intensity, std::string_view key,
                        double value) {
  return {frequency, intensity, kBlue, StackLabel(key, value), true};
}

}  // namespace display
