// The Eyring plot of a temperature series: ln(k/T) against 1/T, the rates
// of the spectra fitted one by one as points with their error bars, and the
// straight line of the activation parameters fitted to all spectra at once.
// Drawn by the one plot procedure (display/draw_plot.h), on any canvas.
#pragma once

#include <string>
#include <vector>

#include "display/draw_plot.h"
#include "engine/plot_settings.h"

namespace display {

struct EyringPlot {
  // A rate of one spectrum: x = 1/T (1/K), y = ln(k/T) (k in s^-1, T in K),
  // and the standard error of y (that of ln k: the error of k over k); no
  // bar where it is not a positive finite number.
  struct Point {
    double inverseKelvin = 0;
    double value = 0;
    double error = 0;
  };
  std::vector<Point> points;
  // The line ln(k/T) = intercept + slope / T, drawn over the span of the
  // points (and of `lineFrom` .. `lineTo` in 1/T when they are wider).
  double intercept = 0;
  double slope = 0;
  double lineFrom = 0, lineTo = 0;
  std::string pointsLegend = "separate fits";
  std::string lineLegend = "global fit";
};

// Draws the plot on the whole of `canvas` with the title, captions and pen
// of `settings` (the captions are the caller's: "1/T (1/K)", "ln(k/T)").
// Throws engine::Error for a plot without a point or a line that is not
// finite.
PlotFrame DrawEyringPlot(Canvas& canvas, const EyringPlot& plot, const engine::PlotSettings& settings,
                         const PlotInputs& inputs);

}  // namespace display
