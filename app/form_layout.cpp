/*
 * Holds the three plot-text edits that every window shares and derives each parameter edit's name
 * from its key.
 */
#include "app/form_layout.h"

#include <array>

namespace app {
namespace {

using P = engine::PlotSettings;
using F = formats::ParameterSet;

// Each row binds an edit and its handler to a PlotSettings member and a ParameterSet member.
constexpr std::array<PlotTextEdit, 3> kPlotTexts{{
    {"PltTitle", "PltTitleChange", &P::Title, &F::title},
    {"PltXlabel", "PltXlabelChange", &P::XLabel, &F::xLabel},
    {"PltYlabel", "PltYlabelChange", &P::YLabel, &F::yLabel},
}};

}  // namespace

// "FNORM" gives "FNORMt".
std::string EditOfKey(std::string_view key) { return std::string(key) + "t"; }

std::span<const PlotTextEdit> PlotTextEdits() { return kPlotTexts; }

}  // namespace app
