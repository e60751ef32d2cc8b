// The standard errors of a fit's values at its solution, their correlations,
// and which values the data do not determine. Internal to nmr_fitting.
#pragma once

#include <ceres/ceres.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fitting/fit.h"

namespace fitting::detail {

// Which of the parameter blocks (one value each) of `problem` the data do
// not determine where they stand: a zero column of the Jacobian, or a share
// above 1e-2 in a direction whose singular value is below 1e-6 of the
// largest, the columns scaled to unit length so that the test does not
// depend on the units. Throws FitError when the Jacobian cannot be evaluated
// there.
std::vector<bool> Undetermined(ceres::Problem& problem, const std::vector<double*>& blocks);

struct Uncertainty {
  std::vector<std::optional<double>> error;      // per block, in its coordinate; none where not determined
  std::vector<std::vector<double>> correlation;  // NaN in the row and column of a value not determined
};

// The standard errors and correlations of the blocks, from the covariance of
// those the data determine (the others are held constant in `problem` from
// here on) scaled by the residual variance rss / (points - determined). An
// error that is not finite or above limits[j], the largest that still says
// something of block j's value, is not determined either. Throws FitError
// when the covariance cannot be computed.
Uncertainty Errors(ceres::Problem& problem, const std::vector<double*>& blocks, const std::vector<bool>& undetermined,
                   std::span<const double> limits, std::size_t points, double rss);

// The largest standard error, in the minimiser's coordinate, that still says
// something of a value of this kind: the fitted span for a frequency, a
// factor of 10 for a lifetime, the interval for a bounded fraction, 10 times
// the value (at least its typical size) for an amount.
double LargestMeaningfulError(const ParameterRule& rule, double value, double span);

}  // namespace fitting::detail
