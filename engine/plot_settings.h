// How a spectrum is drawn and printed. The six numbers are plot options by key,
// as a parameter file and the command line name them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct PlotSettings {
  std::string Title;
  std::string XLabel;
  std::string YLabel;
  std::int32_t PENSIZE = 0;    // pen width of the trace, device pixels
  std::int32_t FONTTITLE = 0;  // printed title, points
  std::int32_t FONTAXIS = 0;   // printed axis labels, points
  std::int32_t FONTSCALE = 0;  // printed tick labels and parameter listing, points
  std::int32_t XOFFSET = 0;    // horizontal margin, percent of the width
  std::int32_t YOFFSET = 0;    // vertical margin, percent of the height
  bool Normalise = false;
};

struct PlotNumberField {
  std::string_view key;  // "PENSIZE"
  std::string_view defaultText;
  std::int32_t PlotSettings::*value;
};

// The whole-number plot options of every program, in intake order: PENSIZE,
// FONTTITLE, FONTAXIS, FONTSCALE, XOFFSET, YOFFSET.
std::span<const PlotNumberField> PlotNumberFields();

}  // namespace engine
