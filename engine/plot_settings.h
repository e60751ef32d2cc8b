// How a spectrum is drawn and printed. The run's first intake fills the six
// numbers; the plot-option handlers keep them and the texts up to date.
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
  std::string_view edit;
  std::string_view defaultText;
  std::int32_t PlotSettings::*value;
};

// In intake order: PENSIZE, FONTTITLE, FONTAXIS, FONTSCALE, XOFFSET, YOFFSET.
// The offset edits are spelt "Xoffsett"/"Yoffsett" in the three-spin window.
std::span<const PlotNumberField> TwoSpinPlotNumberFields();
std::span<const PlotNumberField> ThreeSpinPlotNumberFields();

}  // namespace engine
