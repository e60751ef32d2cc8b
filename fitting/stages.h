// How a fit finds its minimum among the many of a multiplet: coarse to fine,
// on both spectra broadened by a Lorentzian that narrows in stages, and from
// further starts while no start explains the data. Internal to nmr_fitting.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fitting/cost.h"
#include "fitting/fit.h"
#include "fitting/points.h"

namespace fitting::detail {

// The half width at half height of the tallest line of `spectrum` (at the
// points), at least the point spacing.
double TallestLineHalfWidth(const Points& points, std::span<const double> spectrum);

// The broadenings of the stages (Lorentzian half widths, Hz): from a
// sixteenth of the fitted span down, halving, while above twice the half
// width of the tallest line of the start spectrum and four point spacings;
// then 0, the spectra as measured.
std::vector<double> BroadeningSchedule(const Points& points, std::span<const double> start);

// What the stage of broadening w compares: for w > 0 the measured spectrum
// convolved with a Lorentzian of half width w, at points a quarter of w
// apart (enough of them for `parameterCount` values); for w = 0 the points
// as measured.
StageData Broadened(const Points& points, double w, int parameterCount);

// The starts, in the minimiser's coordinates: the caller's (theta); the same
// with the sign of one coupling flipped at a time; then starts with the
// unbounded frequencies moved at random by up to `reach` Hz, from a fixed
// seed.
std::vector<std::vector<double>> Starts(std::span<const FitParameter> parameters, const std::vector<double>& theta,
                                        double reach);

// The descent through the stages from one start.
struct Attempt {
  int start = 1;                   // which start (1: the caller's)
  State state;
  std::size_t next = 0;            // the stage to run next
  double coarseCost = 0;           // at the end of the coarsest stage
  std::unique_ptr<Stage> stage;    // the last stage run
  ceres::Solver::Summary summary;  // of that stage
  std::string failure;             // why the last stage failed, or empty
};

// The search from the caller's start theta, whose spectrum at the points is
// `start`, on points whose noise is `noise`: the attempt that is the fit,
// through the last stage, with that stage's problem at its solution. Throws
// FitCancelled, and FitError when no start gets through (the failure of the
// earliest) or for a problem no start can mend.
std::unique_ptr<Attempt> Search(std::span<const FitParameter> parameters, const Points& points, double noise,
                                const std::vector<double>& theta, std::span<const double> start,
                                const FitOptions& options, Simulator& simulator, int blockCount);

}  // namespace fitting::detail
