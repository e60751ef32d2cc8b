/*
 * Holds the tables of plot-option edits with their handler names. ApplyPlotText and
 * ApplyPlotNumber write an edit's text into the plot settings through a pointer to the member.
 */
#include "display/plot_options.h"

#include <array>

#include "engine/conversions.h"

namespace display {
namespace {

using P = engine::PlotSettings;

// Each entry binds an edit to the settings string that it writes through a member pointer.
constexpr std::array<PlotTextOption, 3> kTexts{{
    {"PltTitle", "PltTitleChange", kTitleForPlot, &P::Title},
    {"PltXlabel", "PltXlabelChange", kXAxisLabel, &P::XLabel},
    {"PltYlabel", "PltYlabelChange", kYAxisLabel, &P::YLabel},
}};

// Only the pen size edit is bound to the exit event as well.
constexpr std::array<PlotNumberOption, 6> kNumbers{{
    {"PENSIZEt", "PenSizetChange", true},
    {"FONTTITLEt", "FONTTITLEtChange", false},
    {"FONTAXISt", "FONTAXIStChange", false},
    {"FONTSCALEt", "FONTSCALEtChange", false},
    {"Xoffsett", "XoffsettChange", false},
    {"Yoffsett", "YoffsettChange", false},
}};

}  // namespace

std::span<const PlotTextOption> PlotTextOptions() { return kTexts; }
std::span<const PlotNumberOption> PlotNumberOptions() { return kNumbers; }

void ApplyPlotText(const PlotTextOption& option, engine::PlotSettings& settings, std::string_view text) {
  settings.*option.field = std::string(text);
}

void ApplyPlotNumber(const engine::PlotNumberField& field, engine::PlotSettings& settings, std::string_view text) {
  if (text.empty()) return;
  // The assignment runs only after the conversion returns, so a text that fails to convert leaves
  // the field as it was.
  settings.*field.value = engine::TextToInt32(text);
}

}  // namespace display
