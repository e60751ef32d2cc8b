// The cost a fit minimises on Ceres Solver: the varied parameters in the
// minimiser's coordinates with their bounds, the simulation counted, and the
// residuals of one stage with their Jacobian by numerical differences.
// Internal to nmr_fitting.
#pragma once

#include <ceres/ceres.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit.h"

namespace fitting::detail {

// ---------------------------------------------------------------------------
// Coordinates of the minimiser. A lifetime is fitted as its logarithm (it
// stays positive, and a step is the same relative change at any size); every
// other parameter as itself, with its bounds given to Ceres.

bool IsLogarithmic(const ParameterRule& rule);
double ToInternal(const ParameterRule& rule, double value);
double ToValue(const ParameterRule& rule, double internal);
double InternalLower(const ParameterRule& rule);
double InternalUpper(const ParameterRule& rule);

// Throws FitError, naming the parameter, for a start value that is not
// finite or lies outside its bounds (a lifetime: not above 0).
void CheckStart(const FitParameter& parameter);

// The step of the numerical derivative in the minimiser's coordinate at
// `internal`, for points `spacing` Hz apart.
double DerivativeStep(const ParameterRule& rule, double internal, double spacing);

// ---------------------------------------------------------------------------
// The simulation, counted, with the run's refusals turned into "no value"
// and the cancel flag honoured before every sweep. One simulator serves one
// thread; the spectra of a parallel loop each go through a branch of their
// own, whose counts are merged back in the loop's order, so that the counts
// and the last failure are those of the same work on one thread.

class Simulator {
 public:
  Simulator(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum, const FitOptions& options);

  // The spectrum at the minimiser's coordinates theta; nullopt when the run
  // refuses the values, the fit is cancelled or the search has used up its
  // time or its spectra. Throws FitError for a spectrum of the wrong length.
  std::optional<std::vector<double>> At(std::span<const double> theta, std::span<const double> x, double broadening);
  // The same for a point the fit stands on or tries (not a difference's
  // neighbour), which it may ask for again: the residuals at the end after
  // a rejected trial, a stage that starts where the last one ended on the
  // same points. The spectra of the last few are kept and given again
  // without a sweep; the same inputs give the same bits, so the fit does not
  // change.
  std::optional<std::vector<double>> Centre(std::span<const double> theta, std::span<const double> x,
                                            double broadening);

  bool Cancelled();
  // Whether the search has used up options.maxSeconds or
  // options.maxEvaluations; Stopped() then says which.
  bool Exhausted();
  const std::string& Stopped() const { return stopped_; }
  // The limits hold for the search alone: the start is computed before it,
  // whatever the limits, and the errors at its end whatever they cost.
  void ImposeLimits() { limited_ = true; }
  void LiftLimits() { limited_ = false; }
  // A simulator of the same spectrum with counts of its own, for one thread
  // of a parallel loop; Merge adds its counts and failure to these.
  // It keeps the limits of the search: the spectra of all branches count
  // against them together.
  Simulator Branch() const;
  void Merge(const Simulator& branch);
  // The threads the fit may use (FitOptions::threads: 0 every core).
  int Threads() const { return options_.threads; }
  int Evaluations() const { return evaluations_; }
  int Failed() const { return failed_; }
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  std::span<const FitParameter> parameters_;
  const SpectrumFunction& spectrum_;
  const FitOptions& options_;
  int evaluations_ = 0;
  int failed_ = 0;
  bool cancelled_ = false;
  std::string lastFailure_;
  bool limited_ = false;
  // The spectra of this simulator and its branches, for the limit.
  std::shared_ptr<std::atomic<int>> spent_ = std::make_shared<std::atomic<int>>(0);
  std::chrono::steady_clock::time_point deadline_;
  std::string stopped_;
  struct Kept {
    std::vector<double> theta, x;
    double broadening;
    std::vector<double> spectrum;
  };
  std::vector<Kept> kept_;  // the most recent last
};

// ---------------------------------------------------------------------------
// What one stage compares: the measured spectrum at the points x, broadened
// by a Lorentzian of half width `broadening` (0: as measured), and the
// baseline's column there.

struct StageData {
  double broadening = 0;
  std::vector<double> x;         // where the residuals are taken
  std::vector<double> measured;  // the measured spectrum there (broadened)
  std::vector<double> mass;      // the baseline's column
  double noiseFactor = 1;        // variance of broadened white noise over that of the noise
  // The measured spectra one after another: the row after the last of each;
  // none: one spectrum, every row.
  std::vector<std::size_t> ends;
  std::size_t Spectra() const { return ends.empty() ? 1 : ends.size(); }
  std::size_t Begin(std::size_t spectrum) const { return spectrum == 0 ? 0 : ends[spectrum - 1]; }
  std::size_t End(std::size_t spectrum) const { return ends.empty() ? x.size() : ends[spectrum]; }
};

// The residuals of one stage, scale * I(theta) + baseline * mass - measured,
// with the scale and baseline of the spectrum each row belongs to.
// Parameter blocks of one value each: one per varied parameter, then the
// scale of each spectrum, then the baseline of each when fitted.
//
// The Jacobian is computed here rather than by ceres::NumericDiffCostFunction:
// the scale and baseline columns are exact (I and the mass) instead of two
// more sweeps; a parameter's column is a forward difference, backward where
// the step would cross the upper bound or the run refuses it; and the
// spectrum at the point itself, already simulated for the residuals, is not
// simulated again. The spectra of the differences are
// independent of each other and are computed on the fit's threads (each
// sweep then on the thread of its difference), each difference by the same
// operations as on one thread, so the Jacobian is the same to the bit.
class StageResiduals : public ceres::CostFunction {
 public:
  StageResiduals(std::span<const FitParameter> parameters, const StageData& data, double spacing, bool baseline,
                 Simulator& simulator);

  bool Evaluate(double const* const* blocks, double* residuals, double** jacobians) const override;

  // The simulation at theta (nullptr: refused or cancelled).
  const std::vector<double>* Simulated(std::span<const double> theta) const;

  const StageData& Data() const { return data_; }

 private:
  // dI/d theta_k at theta for every k with wanted[k], after Simulated(theta);
  // false when one of them cannot be had (the run refuses both sides, or the
  // fit is cancelled).
  bool Derivatives(const std::vector<double>& theta, const std::vector<bool>& wanted) const;
  // theta with theta_k moved by offset.
  struct Move {
    std::size_t k;
    double offset;
  };
  // The spectrum at each move from theta (nullopt where the run refuses it),
  // on the fit's threads.
  std::vector<std::optional<std::vector<double>>> Neighbours(const std::vector<double>& theta,
                                                             std::span<const Move> moves) const;

  std::span<const FitParameter> parameters_;
  const StageData& data_;
  double spacing_;
  bool baseline_;
  Simulator& simulator_;

  mutable std::optional<std::vector<double>> centreTheta_;  // where centre_ was simulated
  mutable std::optional<std::vector<double>> centre_;
  mutable std::optional<std::vector<double>> derivativeTheta_;
  mutable std::vector<std::optional<std::vector<double>>> derivatives_;
};

// Where the minimiser is: the varied parameters in its coordinates, then the
// scale of each measured spectrum, then the baseline of each, in one array
// that Ceres works on. Ceres's covariance orders its parameter blocks by
// their addresses and reads each correlation from one triangle of a matrix
// that rounding leaves a little asymmetric; in one array that order is the
// blocks' own, so that a correlation does not depend on where the heap put
// the scale.
class State {
 public:
  explicit State(std::span<const double> theta = {}, std::size_t spectra = 1)
      : values_(theta.begin(), theta.end()), spectra_(spectra) {
    values_.resize(theta.size() + 2 * spectra);
  }
  std::span<const double> Theta() const { return {values_.data(), values_.size() - 2 * spectra_}; }
  std::size_t Spectra() const { return spectra_; }
  double Scale(std::size_t spectrum = 0) const { return values_[Theta().size() + spectrum]; }
  double Baseline(std::size_t spectrum = 0) const { return values_[Theta().size() + spectra_ + spectrum]; }
  void SetScale(std::size_t spectrum, double scale, double baseline) {
    values_[Theta().size() + spectrum] = scale;
    values_[Theta().size() + spectra_ + spectrum] = baseline;
  }
  // The parameter blocks, one value each: the varied parameters, the
  // scales, and the baselines when they are fitted.
  std::vector<double*> Blocks(bool baseline) {
    std::vector<double*> blocks;
    for (std::size_t k = 0; k < values_.size() - (baseline ? 0 : spectra_); ++k) blocks.push_back(&values_[k]);
    return blocks;
  }

 private:
  std::vector<double> values_;
  std::size_t spectra_;
};

// Scale and baseline of each spectrum that fit the simulation best, by
// linear least squares, into `state`; false when the simulation cannot be
// scaled to the data (no signal in a spectrum's fitted points, or with a
// baseline, nothing a constant could not do).
bool LinearScale(const std::vector<double>& simulated, const StageData& data, bool baseline, State& state);

// One stage's problem on Ceres: its residuals on a State's storage, with the
// bounds of the parameters.
class Stage {
 public:
  Stage(std::span<const FitParameter> parameters, StageData data, double spacing, bool baseline,
        Simulator& simulator);

  StageResiduals& Residuals() { return residuals_; }
  const StageData& Data() const { return data_; }
  ceres::Problem& Problem() { return *problem_; }
  const std::vector<double*>& Blocks() const { return blocks_; }

  // The problem on `state`'s storage, with the bounds.
  void Build(State& state);

 private:
  std::span<const FitParameter> parameters_;
  bool baseline_;
  StageData data_;
  StageResiduals residuals_;
  std::unique_ptr<ceres::Problem> problem_;  // after residuals_: destroyed before it
  std::vector<double*> blocks_;
};

}  // namespace fitting::detail
