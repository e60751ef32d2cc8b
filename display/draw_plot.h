// The spectrum plot: red axes with ten labelled ticks each, the title, the two
// axis labels and the spectrum as a blue polyline. One procedure draws it in
// the plot window and on the printed page.
#pragma once

#include "display/canvas.h"
#include "engine/plot_settings.h"
#include "engine/program.h"

namespace display {

// The window uses fixed font sizes; the page those of the plot options.
enum class Surface { Window, Page };

// The two programs differ in where the trace starts and where the label of
// the frequency axis stands.
enum class Spins { Two, Three };

struct PlotInputs {
  double FMIN = 0;   // FMIN of the last Calculate: the first frequency label
  double FNORM = 1;  // FNORM as it stands when the plot is drawn: the top when above 1
  bool AllPopulationsObserved = false;  // of the last Calculate: top 2.0
  Spins spins = Spins::Three;
  Surface surface = Surface::Window;
};

// Draws the points 0 .. PointCount of `table` on the whole of `canvas`, with
// the texts, pen width, margins and normalise choice of `settings` (on the
// page the caller sets Normalise from the check box). Keeps no state.
//
// Throws engine::ArithmeticError, before anything is drawn, when the scaling
// overflows (only tables with absurd values, such as 1e308 beside -1e308);
// degenerate tables (one point, no span, no usable points) are drawn with
// fallbacks instead.
void DrawPlot(Canvas& canvas, const engine::SpectrumTable& table, const engine::PlotSettings& settings,
              const PlotInputs& inputs);

}  // namespace display
