// The stacked plot of a scan: the spectrum of every run above the one
// before, each scaled to the same height and labelled with its value.
#pragma once

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_plot.h"
#include "engine/program.h"

namespace display {

// "RT=0.00237137": six digits tell the values of a scan apart on a plot.
inline std::string StackLabel(std::string_view key, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  return std::string(key) + "=" + std::string(text, end);
}

// The traces of the runs that completed (each has a value and a program).
template <class Run>
std::vector<Trace> StackTraces(std::span<const Run* const> runs, std::string_view key) {
  std::vector<Trace> traces;
  for (const Run* run : runs) {
    const engine::SpectrumTable& table = run->program->Spectrum;
    const auto points = static_cast<std::size_t>(table.PointCount + 1);
    traces.push_back({std::span(table.Frequency).first(points), std::span(table.Intensity).first(points), kBlue,
                      StackLabel(key, run->value), true});
  }
  return traces;
}

}  // namespace display
