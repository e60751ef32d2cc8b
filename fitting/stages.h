// How a fit finds its minimum among the many of a multiplet: coarse to fine,
// on both spectra broadened by a Lorentzian that narrows in stages, and from
// further starts while no start explains the data. Internal to nmr_fitting.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fitting/cost.h"
#include "fitting/fit.h"
#include "fitting/points.h"

namespace fitting::detail {

// The half width at half height of the tallest line of `spectrum` (at the
// points), at least the point spacing.
double TallestLineHalfWidth(const Points& points, std::span<const double> spectrum);

// The broadenings of the stages (Lorentzian half widths, Hz): from a
// sixteenth of the frequencies the points cover (gaps between windows left
// out) down, halving, while above twice the half
// width of the tallest line of the start spectrum and four point spacings;
// then 0, the spectra as measured.
std::vector<double> BroadeningSchedule(const Points& points, std::span<const double> start);

// What the stage of broadening w compares: for w > 0 the measured spectrum
// convolved with a Lorentzian of half width w, at points a quarter of w
// apart (enough of them for `parameterCount` values); for w = 0 the points
// as measured. The convolution is the trapezoid rule over each window of
// the points: a gap more than twice the usual spacing (between two windows
// of the fit) is not bridged, it stays outside.
StageData Broadened(const Points& points, double w, int parameterCount);

// `y` at the points convolved as Broadened convolves the measured spectrum,
// at the points `at`.
std::vector<double> Convolved(const Points& points, std::span<const double> y, double w, std::span<const double> at);

// The broadened stages that help. A coarse stage compares the measured
// spectrum convolved over the fitted points with the simulation whose lines
// are widened in the model; the two agree where the lines lie well inside
// the fitted windows. A line at an edge of a window or in a gap between
// windows has part of its area outside the points: the widened simulation
// has it, the convolved measurement does not. The start shows how much: a
// stage where its widened spectrum (times its scale) and its spectrum
// convolved over the points differ by more than the noise as that stage
// sees it misleads more than it helps, and is left out. `scales` holds
// the start's scale of each spectrum. The last stage
// (0) always stays.
std::vector<double> StagesThatHelp(std::span<const double> schedule, const Points& points,
                                   std::span<const double> theta, std::span<const double> start, const State& scales,
                                   double noise, int parameterCount, Simulator& simulator);
// The same for one spectrum of scale `scale`.
std::vector<double> StagesThatHelp(std::span<const double> schedule, const Points& points,
                                   std::span<const double> theta, std::span<const double> start, double scale,
                                   double noise, int parameterCount, Simulator& simulator);

// The starts, in the minimiser's coordinates: the caller's (theta); the same
// with the sign of one coupling flipped at a time; then starts with the
// unbounded frequencies moved at random by up to `reach` Hz, from a fixed
// seed.
std::vector<std::vector<double>> Starts(std::span<const FitParameter> parameters, const std::vector<double>& theta,
                                        double reach);

// The best values seen, judged at full resolution (the points as measured,
// scale and baseline fitted): a fit never returns worse than its start or
// than any stage it ran.
class Best {
 public:
  Best(const Points& points, bool baseline, Simulator& simulator);

  // The sum of squared residuals at full resolution at `state`'s values,
  // with the scale and baseline that fit them best put into `state`;
  // infinity where the run refuses the values or nothing can be scaled.
  double Rss(State& state);
  double Rss(State& state, const std::vector<double>& simulated) const;

  // Takes `state` when its full-resolution `rss` is below the best so far.
  // `converged`: the end of a last stage that converged there (kept among
  // the Ends); otherwise `why` it is not.
  void Offer(const State& state, double rss, bool converged, const std::string& why);

  // The ends of every converged last stage offered, the best among them:
  // the other solutions the search came upon.
  struct End {
    State state;
    double rss = 0;
  };
  const std::vector<End>& Ends() const { return ends_; }

  const State& Values() const { return state_; }
  double Residual() const { return rss_; }
  bool Converged() const { return converged_; }
  const std::string& Why() const { return why_; }
  const StageData& Data() const { return data_; }
  // Why the best values are not the end of a converged last stage, when the
  // stage that produced them did not say.
  void NotConvergedBecause(const std::string& why) {
    if (!converged_ && why_.empty()) why_ = why;
  }

 private:
  StageData data_;
  bool baseline_;
  Simulator& simulator_;
  State state_;
  double rss_;
  bool converged_ = false;
  std::string why_;
  std::vector<End> ends_;
};

// The descent through the stages from one start.
struct Attempt {
  int start = 1;                   // which start (1: the caller's)
  State state;
  std::size_t next = 0;            // the stage to run next
  double coarseCost = 0;           // at the end of the coarsest stage
  double cost = 0;                 // at the end of the last stage run
  std::unique_ptr<Stage> stage;    // the last stage run
  ceres::Solver::Summary summary;  // of that stage
  std::string failure;             // why the last stage failed, or empty
};

// Minimises one stage from `state`, `iterations` at most (a last stage
// asks for full convergence), reporting `progress` after each iteration.
// Returns Ceres's summary and the cost where `state` now stands: the last
// iterate it accepted, whatever stopped it (infinity when not even the
// start could be evaluated). Throws FitCancelled.
std::pair<ceres::Solver::Summary, double> Minimise(Stage& stage, State& state, const FitOptions& options,
                                                   Simulator& simulator, const FitProgress& progress, double yUnit,
                                                   int iterations, bool last);

// The search from the caller's start theta, whose spectrum at the points is
// `start`, on points whose noise is `noise`: coarse to fine from each start
// (from the caller's alone, without coarse stages, for options.local), every
// stage's result offered to `best`, until a start explains the data through
// the last stage, or the starts, the time or the spectra run out. Ends with
// Refine. Throws FitCancelled.
void Search(std::span<const FitParameter> parameters, const Points& points, double noise,
            const std::vector<double>& theta, std::span<const double> start, const FitOptions& options,
            Simulator& simulator, int blockCount, Best& best);

// A last stage from the best values where they are not the end of a
// converged one (a search that wandered off returns its start, refined),
// unless the time or the spectra have run out.
void Refine(std::span<const FitParameter> parameters, const Points& points, const FitOptions& options,
            Simulator& simulator, Best& best);

}  // namespace fitting::detail
