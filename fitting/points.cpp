// The measured points a fit compares: checked, put in rising order,
// restricted to the range and scaled; and the noise they show.
#include "fitting/points.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>

namespace fitting::detail {

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

Points PreparePoints(const MeasuredData& data, const FitOptions& options, int parameterCount) {
  const std::size_t n = data.x.size();
  if (data.y.size() != n) {
    throw FitError("The measured spectrum has " + std::to_string(n) + " frequencies but " +
                   std::to_string(data.y.size()) + " intensities");
  }
  if (n < 2) throw FitError("The measured spectrum has fewer than 2 points");
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(data.x[k]) || !std::isfinite(data.y[k])) {
      throw FitError("The measured spectrum has a value that is not a finite number at point " +
                     std::to_string(k + 1));
    }
  }
  const bool rising = data.x[1] > data.x[0];
  for (std::size_t k = 1; k < n; ++k) {
    if (rising ? !(data.x[k] > data.x[k - 1]) : !(data.x[k] < data.x[k - 1])) {
      throw FitError("The measured frequencies neither rise nor fall throughout: point " + std::to_string(k + 1) +
                     " (" + RoundTripText(data.x[k]) + " Hz) breaks the order");
    }
  }

  // The windows, each with a point in it: a window without one is a typing
  // slip (a limit in other units, a digit dropped), not a wish to fit less.
  const auto inside = [&](double x, const std::pair<double, double>& window) {
    return x >= std::min(window.first, window.second) && x <= std::max(window.first, window.second);
  };
  for (const auto& window : options.ranges) {
    if (!std::isfinite(window.first) || !std::isfinite(window.second)) {
      throw FitError("The fit range must have finite limits");
    }
    if (std::none_of(data.x.begin(), data.x.end(), [&](double x) { return inside(x, window); })) {
      throw FitError("No measured point lies in the range " + RoundTripText(std::min(window.first, window.second)) +
                     ":" + RoundTripText(std::max(window.first, window.second)) + " (the spectrum runs from " +
                     RoundTripText(std::min(data.x.front(), data.x.back())) + " to " +
                     RoundTripText(std::max(data.x.front(), data.x.back())) + " Hz)");
    }
  }
  Points points;
  for (std::size_t m = 0; m < n; ++m) {
    const std::size_t k = rising ? m : n - 1 - m;
    if (!options.ranges.empty() &&
        std::none_of(options.ranges.begin(), options.ranges.end(), [&](const auto& w) { return inside(data.x[k], w); })) {
      continue;
    }
    points.x.push_back(data.x[k]);
    points.y.push_back(data.y[k]);
    points.index.push_back(k);
  }
  if (static_cast<int>(points.x.size()) <= parameterCount) {
    throw FitError("The fit has " + std::to_string(parameterCount) + " parameters but only " +
                   std::to_string(points.x.size()) + (points.x.size() == 1 ? " measured point" : " measured points") +
                   (options.ranges.empty() ? "" : " in the range") + "; it needs more points than parameters");
  }
  double largest = 0;
  for (double v : points.y) largest = std::max(largest, std::abs(v));
  if (largest == 0) throw FitError("The measured spectrum is zero at every point fitted");
  points.yUnit = largest;
  for (double& v : points.y) v /= largest;

  std::vector<double> gaps;
  for (std::size_t k = 1; k < points.x.size(); ++k) gaps.push_back(points.x[k] - points.x[k - 1]);
  points.spacing = Median(gaps);
  points.span = points.x.back() - points.x.front();
  return points;
}

// The spread of the second differences is taken as the median absolute
// deviation, so that the lines, a minority of the points, do not count.
// Where more than half the points lie exactly on straight lines (a baseline
// written as zeros) that spread is zero and says nothing of the noise; the
// rms of all second differences stands in, which the lines raise, so that
// such data are judged leniently.
double NoiseLevel(std::span<const double> y) {
  if (y.size() < 3) return kExact;
  std::vector<double> d;
  for (std::size_t i = 1; i + 1 < y.size(); ++i) d.push_back(y[i + 1] - 2 * y[i] + y[i - 1]);
  double squares = 0;
  for (double v : d) squares += v * v;
  const double centre = Median(d);
  for (double& v : d) v = std::abs(v - centre);
  // A second difference of white noise of deviation s has deviation s * sqrt(6).
  double noise = 1.4826 * Median(d) / std::sqrt(6.0);
  if (noise == 0) noise = std::sqrt(squares / static_cast<double>(d.size()) / 6.0);
  return std::max(noise, kExact);
}

}  // namespace fitting::detail
