#include "display/fit_traces.h"

namespace display {

FitPlot MakeFitPlot(std::span<const double> x, std::span<const double> measured, std::span<const double> fitted,
                    std::string measuredName) {
  FitPlot plot{{x.begin(), x.end()}, {measured.begin(), measured.end()}, {fitted.begin(), fitted.end()}, {},
               std::move(measuredName)};
  plot.residual.resize(plot.x.size());
  for (std::size_t k = 0; k < plot.residual.size(); ++k) plot.residual[k] = plot.measured[k] - plot.fitted[k];
  return plot;
}

// The residual keeps its size when the plot normalises: a residual as small
// as the noise must look as small beside the normalised spectra.
std::vector<Trace> FitPlot::Traces() const {
  return {
      {x, fitted, kBlue, "fitted", true, true},
      {x, measured, kMeasuredColour, measuredName, true},
      {x, residual, kResidualColour, "residual", false},
  };
}

}  // namespace display
