// The measured points a fit compares, and the noise they show. Internal to
// nmr_fitting.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fitting/fit.h"

namespace fitting::detail {

// The measured points in rising order, restricted to the windows, and scaled
// to a largest magnitude of 1 so that the scale and baseline columns of the
// Jacobian are of the size of the others.
//
// Several spectra fitted at once stand side by side on one axis, each moved
// clear of the one before by far more than any broadening reaches (so that
// every stage treats them as separate windows of one spectrum, never
// bridging the gap): x is that axis, and the simulation is asked for each
// spectrum's own frequencies, `frequency`.
struct Points {
  std::vector<double> x, y;        // rising x, y / yUnit
  std::vector<std::size_t> index;  // position of each point in the caller's data (its spectrum's)
  std::vector<std::size_t> ends;   // the point after the last of each spectrum
  std::vector<double> frequency;   // each point's measured frequency (x itself for one spectrum)
  double yUnit = 1;
  double spacing = 0;  // median gap between neighbours, Hz
  double span = 0;     // x range, Hz
  double widest = 0;   // the largest range of one spectrum, Hz (span for one)
  std::size_t Begin(std::size_t spectrum) const { return spectrum == 0 ? 0 : ends[spectrum - 1]; }
};

// The points of `data` inside the union of options.ranges. Throws FitError for data that
// are not a spectrum (lengths that differ, fewer than 2 points, a value that
// is not finite, x that neither rise nor fall throughout), a window without a
// point or with a limit that is not finite, no more points than the fit's
// `parameterCount` values, or points that are all zero.
Points PreparePoints(const MeasuredData& data, const FitOptions& options, int parameterCount);
// The same for several spectra, the windows applied to each; errors about
// one of several spectra name it by `names` (one per spectrum, or none).
Points PreparePoints(std::span<const MeasuredData> spectra, const FitOptions& options, int parameterCount,
                     std::span<const std::string> names = {});

// A residual this small (of the largest measured magnitude) is as exact as
// the simulation and the convergence of the fit make it: no noise estimate
// is taken below it.
inline constexpr double kExact = 1e-9;

// The noise of the measured points y (a standard deviation, in their units)
// from the spread of their second differences; at least kExact.
double NoiseLevel(std::span<const double> y);

// The median of v (the upper one of an even count).
double Median(std::vector<double> v);

}  // namespace fitting::detail
