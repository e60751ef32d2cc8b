// The Eyring plot of a fitted temperature series, as cwnmr's --plot and the
// windows' series dialog both draw it: the rates of the spectra fitted one by
// one as points (where a spectrum alone determines its rate) and the line of
// the activation parameters fitted to all at once, over the series' 1/T.
#pragma once

#include <algorithm>
#include <cmath>

#include "display/eyring_plot.h"
#include "fitting/series_fit.h"

namespace programs {

inline display::EyringPlot EyringPlotOf(const fitting::SeriesResult& result) {
  display::EyringPlot plot;
  const fitting::EyringLine line =
      fitting::EyringLineOf(result.fit.parameters[0].value, result.fit.parameters[1].value);
  plot.intercept = line.intercept;
  plot.slope = line.slope;
  plot.lineFrom = plot.lineTo = 1 / result.spectra.front().kelvin;
  for (const fitting::SeriesSpectrumResult& part : result.spectra) {
    const double inverse = 1 / part.kelvin;
    plot.lineFrom = std::min(plot.lineFrom, inverse);
    plot.lineTo = std::max(plot.lineTo, inverse);
    if (!part.separateRate || !part.separateRateError || !(*part.separateRate > 0)) continue;
    plot.points.push_back({inverse, std::log(*part.separateRate / part.kelvin),
                           *part.separateRateError / *part.separateRate});
  }
  return plot;
}

}  // namespace programs
