// The handlers of the plot options, as data: which edit feeds which field of
// the plot settings, under which handler name and on which events.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/plot_settings.h"

namespace display {

// The designed texts of the three text edits.
inline constexpr std::string_view kTitleForPlot = "Title for Plot";
inline constexpr std::string_view kXAxisLabel = "X axis label (Frequency)";
inline constexpr std::string_view kYAxisLabel = "Y axis label (Intensity)";

// A text option: its handler copies the whole text of the edit, the empty
// text included, on every change.
struct PlotTextOption {
  std::string_view edit;     // "PltTitle"
  std::string_view handler;  // "PltTitleChange"
  std::string_view designedText;
  std::string engine::PlotSettings::*field;
};

// A numeric option with a handler. The edits of the two-spin offsets have
// none: their margins are read once, by the first Calculate.
struct PlotNumberOption {
  std::string_view edit;     // "PENSIZEt"; the field is the plot settings' entry for this edit
  std::string_view handler;  // "PenSizetChange"
  bool onExit;               // bound to the exit event as well as to the change event
};

std::span<const PlotTextOption> PlotTextOptions();
std::span<const PlotNumberOption> PlotNumberOptions();

void ApplyPlotText(const PlotTextOption& option, engine::PlotSettings& settings, std::string_view text);

// An empty text changes nothing (the user is between two numbers); any other
// text must be a whole number, stored as it is, zero and negative values
// included. A text that is not one raises ConversionError and leaves the
// field as it was.
void ApplyPlotNumber(const engine::PlotNumberField& field, engine::PlotSettings& settings, std::string_view text);

}  // namespace display
