// The spectrum plot: red axes with labelled ticks, the title, the two axis
// captions and the spectrum as a blue polyline, with any further traces (a
// measured spectrum, held runs, a fit's residual) in their own colours and a
// legend. One procedure draws it in the plot window, on the printed page and
// in image files.
//
// The plot reads true: a point of a trace lies where the tick labels put its
// frequency and intensity, the whole sweep lies inside the plot area, and no
// text is drawn over another.
#pragma once

#include <cstddef>
#include <span>

#include "display/canvas.h"
#include "display/plot_ticks.h"
#include "display/plot_types.h"
#include "engine/plot_settings.h"
#include "engine/plot_settings.h"
#include "engine/spectrum_table.h"

namespace display {

// Draws the traces (the first is the spectrum, drawn over the others but for
// those marked onTop) on the whole of `canvas` with the texts, pen width,
// margins and normalise choice of `settings` (on the page the caller sets
// Normalise from the check box). Keeps no state.
//
// Throws engine::ArithmeticError, before anything is drawn, when the scaling
// overflows (only values such as 1e308 beside -1e308), and engine::Error when
// a reserved band leaves less than a tenth of the surface for the plot;
// degenerate traces (one point, no span, no points) are drawn with fallbacks
// instead.
PlotFrame DrawTraces(Canvas& canvas, std::span<const Trace> traces, const engine::PlotSettings& settings,
                     const PlotInputs& inputs);

// The points of a table that a plot draws: 0 .. PointCount, as far as the
// table holds them; none for a negative count (a run that stopped before
// its sweep).
std::size_t TablePoints(const engine::SpectrumTable& table);

// The spectrum of the table (its TablePoints), then inputs.traces.
PlotFrame DrawPlot(Canvas& canvas, const engine::SpectrumTable& table, const engine::PlotSettings& settings,
                   const PlotInputs& inputs);

}  // namespace display
