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

namespace {

// One spectrum's points in the windows, rising, unscaled.
Points Restrict(const MeasuredData& data, const FitOptions& options) {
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
  return points;
}

}  // namespace

Points PreparePoints(const MeasuredData& data, const FitOptions& options, int parameterCount) {
  return PreparePoints(std::span<const MeasuredData>(&data, 1), options, parameterCount);
}

Points PreparePoints(std::span<const MeasuredData> spectra, const FitOptions& options, int parameterCount,
                     std::span<const std::string> names) {
  if (spectra.empty()) throw FitError("The fit has no measured spectrum");
  std::vector<Points> parts;
  double widest = 0;
  for (std::size_t j = 0; j < spectra.size(); ++j) {
    const MeasuredData& data = spectra[j];
    try {
      parts.push_back(Restrict(data, options));
    } catch (const FitError& error) {
      if (spectra.size() == 1 || j >= names.size()) throw;
      throw FitError(names[j] + ": " + error.what());
    }
    widest = std::max(widest, parts.back().x.back() - parts.back().x.front());
  }
  Points points;
  if (parts.size() == 1) {
    points = std::move(parts.front());
    points.frequency = points.x;
  } else {
    // Side by side, each a thousand widths of the widest clear of the one
    // before: a Lorentzian's tail across that gap is below 1e-6 of its top
    // for any broadening the stages use.
    const double gap = 1000 * std::max(widest, 1.0);
    double offset = 0;
    for (Points& part : parts) {
      offset = points.x.empty() ? 0 : points.x.back() + gap - part.x.front();
      for (std::size_t i = 0; i < part.x.size(); ++i) {
        points.x.push_back(part.x[i] + offset);
        points.frequency.push_back(part.x[i]);
        points.y.push_back(part.y[i]);
        points.index.push_back(part.index[i]);
      }
      points.ends.push_back(points.x.size());
    }
  }
  if (points.ends.empty()) points.ends.push_back(points.x.size());
  if (static_cast<int>(points.x.size()) <= parameterCount) {
    throw FitError("The fit has " + std::to_string(parameterCount) + " parameters but only " +
                   std::to_string(points.x.size()) + (points.x.size() == 1 ? " measured point" : " measured points") +
                   (options.ranges.empty() ? "" : " in the range") + "; it needs more points than parameters");
  }
  // One unit for all spectra: their points weigh alike, as points of the
  // same noise do.
  double largest = 0;
  for (double v : points.y) largest = std::max(largest, std::abs(v));
  if (largest == 0) throw FitError("The measured spectrum is zero at every point fitted");
  points.yUnit = largest;
  for (double& v : points.y) v /= largest;

  std::vector<double> gaps;
  for (std::size_t k = 1; k < points.x.size(); ++k) gaps.push_back(points.x[k] - points.x[k - 1]);
  points.spacing = Median(gaps);
  points.span = points.x.back() - points.x.front();
  points.widest = widest;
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
