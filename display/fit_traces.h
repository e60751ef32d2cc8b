// A fit as every front end draws it: the fitted spectrum over the measured
// one, and the residual (measured - fitted) under them in its own colour, on
// the measured points.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "display/plot_types.h"

namespace display {

struct FitPlot {
  std::vector<double> x, measured, fitted, residual;
  std::string measuredName;

  // The fitted, the measured (unless left out) and the residual trace, in
  // that order, each in one piece per fitted window; they point into this
  // object, which must outlive them.
  std::vector<Trace> Traces(bool withMeasured = true) const;
};

FitPlot MakeFitPlot(std::span<const double> x, std::span<const double> measured, std::span<const double> fitted,
                    std::string measuredName);

}  // namespace display
