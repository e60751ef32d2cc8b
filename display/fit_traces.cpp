#include "display/fit_traces.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace display {

FitPlot MakeFitPlot(std::span<const double> x, std::span<const double> measured, std::span<const double> fitted,
                    std::string measuredName) {
  FitPlot plot{{x.begin(), x.end()}, {measured.begin(), measured.end()}, {fitted.begin(), fitted.end()}, {},
               std::move(measuredName)};
  plot.residual.resize(plot.x.size());
  for (std::size_t k = 0; k < plot.residual.size(); ++k) plot.residual[k] = plot.measured[k] - plot.fitted[k];
  return plot;
}

// Each window of the fit is a piece of its own, so that no line is drawn
// across a gap where nothing was fitted: a step above twice the median step
// starts a new piece. The legend names the first piece of each kind. The
// residual keeps its size when the plot normalises: a residual as small as
// the noise must look as small beside the normalised spectra.
std::vector<Trace> FitPlot::Traces(bool withMeasured) const {
  std::vector<double> steps;
  for (std::size_t k = 1; k < x.size(); ++k) steps.push_back(std::fabs(x[k] - x[k - 1]));
  std::vector<double> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double spacing = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  std::vector<std::pair<std::size_t, std::size_t>> pieces{{0, x.size()}};
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k] > 2 * spacing) {
      pieces.back().second = k + 1;
      pieces.push_back({k + 1, x.size()});
    }
  }
  const auto piece = [](const std::vector<double>& v, const std::pair<std::size_t, std::size_t>& p) {
    return std::span<const double>(v).subspan(p.first, p.second - p.first);
  };
  const struct {
    const std::vector<double>* y;
    Rgb colour;
    const std::string legend;
    bool normalise, onTop;
  } kinds[] = {{&fitted, kBlue, "fitted", true, true},
               {&measured, kMeasuredColour, measuredName, true, false},
               {&residual, kResidualColour, "residual", false, false}};
  std::vector<Trace> traces;
  for (const auto& kind : kinds) {
    if (!withMeasured && kind.y == &measured) continue;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      traces.push_back({piece(x, pieces[p]), piece(*kind.y, pieces[p]), kind.colour,
                        p == 0 ? kind.legend : std::string(), kind.normalise, kind.onTop});
    }
  }
  return traces;
}

}  // namespace display
