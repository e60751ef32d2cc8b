// The model-independent fit: data preparation, the coarse-to-fine stages and
// the restarts on Ceres Solver, and the standard errors at the solution.
#include <ceres/ceres.h>
#include <glog/logging.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fitting/fit.h"

namespace fitting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string Number(double value) { return RoundTripText(value); }

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// ---------------------------------------------------------------------------
// The measured points: in rising order, restricted to the range, and scaled
// to a largest magnitude of 1 so that the scale and baseline columns of the
// Jacobian are of the size of the others.

struct Points {
  std::vector<double> x, y;        // rising x, y / yUnit
  std::vector<std::size_t> index;  // position of each point in the caller's data
  double yUnit = 1;
  double spacing = 0;  // median gap between neighbours, Hz
  double span = 0;     // x range, Hz
};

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
                     " (" + Number(data.x[k]) + " Hz) breaks the order");
    }
  }

  double lo = -kInfinity, hi = kInfinity;
  if (options.range) {
    if (!std::isfinite(options.range->first) || !std::isfinite(options.range->second)) {
      throw FitError("The fit range must have finite limits");
    }
    lo = std::min(options.range->first, options.range->second);
    hi = std::max(options.range->first, options.range->second);
  }
  Points points;
  for (std::size_t m = 0; m < n; ++m) {
    const std::size_t k = rising ? m : n - 1 - m;
    if (data.x[k] < lo || data.x[k] > hi) continue;
    points.x.push_back(data.x[k]);
    points.y.push_back(data.y[k]);
    points.index.push_back(k);
  }
  if (points.x.empty()) {
    throw FitError("No measured point lies in the range " + Number(lo) + ":" + Number(hi) +
                   " (the spectrum runs from " + Number(std::min(data.x.front(), data.x.back())) + " to " +
                   Number(std::max(data.x.front(), data.x.back())) + " Hz)");
  }
  if (static_cast<int>(points.x.size()) <= parameterCount) {
    throw FitError("The fit has " + std::to_string(parameterCount) + " parameters but only " +
                   std::to_string(points.x.size()) + (points.x.size() == 1 ? " measured point" : " measured points") +
                   (options.range ? " in the range" : "") + "; it needs more points than parameters");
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

// A residual this small (of the largest measured magnitude) is as exact as
// the simulation and the convergence of the fit make it: no noise estimate
// is taken below it.
constexpr double kExact = 1e-9;

// The noise of the measured points (a standard deviation, in the units of
// y, which are scaled to a largest magnitude of 1), from the spread of their
// second differences: the median absolute deviation, so that the lines, a
// minority of the points, do not count. Where more than half the points lie
// exactly on straight lines (a baseline written as zeros) that spread is
// zero and says nothing of the noise; the rms of all second differences
// stands in, which the lines raise, so that such data are judged leniently.
double NoiseLevel(const std::vector<double>& y) {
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

// How far a residual may stand above the noise, as a factor of its rms, and
// still explain the data: the noise estimate of a few hundred points is good
// to some per cent, so a factor of 2 is a misfit, never chance.
constexpr double kWithinNoise = 2;

// The lag-1 autocorrelation of a residual, in frequency order. Noise gives
// 0 with a spread of 1/sqrt(n); a systematic misfit, smooth from point to
// point, gives up to 1.
double LagOneCorrelation(const std::vector<double>& residual) {
  double lagged = 0, squares = 0;
  for (std::size_t i = 0; i < residual.size(); ++i) {
    squares += residual[i] * residual[i];
    if (i + 1 < residual.size()) lagged += residual[i] * residual[i + 1];
  }
  return squares > 0 ? lagged / squares : 0;
}

// Whether a fit's residual explains the data, and if not how not. `deviation`
// is its standard deviation on n - fitted values, `noise` that of the
// measured points. The residual is structured when neighbouring residuals
// correlate beyond 4 times the spread that noise gives and by at least 0.2:
// then a smooth misfit carries a fifth of the residual or more, of the size
// of half the noise, which biases the values by more than their errors. A
// residual below half the noise is not judged by its structure: there the
// noise estimate itself is no noise but the curvature of the lines of
// noise-free data, and the fit is as exact as it gets.
Misfit JudgeResidual(double deviation, double noise, double correlation, std::size_t points) {
  if (deviation > kWithinNoise * noise) return Misfit::AboveNoise;
  const double chance = 4 / std::sqrt(static_cast<double>(points));
  if (deviation >= noise / 2 && correlation > std::max(chance, 0.2)) return Misfit::Structured;
  return Misfit::None;
}

// ---------------------------------------------------------------------------
// Coordinates of the minimiser. A lifetime is fitted as its logarithm (it
// stays positive, and a step is the same relative change at any size); every
// other parameter as itself, with its bounds given to Ceres.

bool IsLogarithmic(const ParameterRule& rule) { return rule.quantity == Quantity::Lifetime; }
double ToInternal(const ParameterRule& rule, double value) { return IsLogarithmic(rule) ? std::log(value) : value; }
double ToValue(const ParameterRule& rule, double internal) { return IsLogarithmic(rule) ? std::exp(internal) : internal; }
double InternalLower(const ParameterRule& rule) { return IsLogarithmic(rule) ? -kInfinity : rule.lower; }
double InternalUpper(const ParameterRule& rule) { return IsLogarithmic(rule) ? kInfinity : rule.upper; }

void CheckStart(const FitParameter& p) {
  const std::string name = p.key + " (" + p.caption + ")";
  const ParameterRule& rule = p.rule;
  if (!std::isfinite(p.start)) throw FitError("The start value of " + name + " is not a finite number");
  if (IsLogarithmic(rule)) {
    if (!(p.start > 0)) {
      throw FitError("The start value of " + name + " must be above 0 for the fit; it is " + Number(p.start));
    }
    return;
  }
  const bool low = std::isfinite(rule.lower), high = std::isfinite(rule.upper);
  if ((low && p.start < rule.lower) || (high && p.start > rule.upper)) {
    const std::string bounds = low && high ? "between " + Number(rule.lower) + " and " + Number(rule.upper)
                               : low       ? "at least " + Number(rule.lower)
                                           : "at most " + Number(rule.upper);
    throw FitError("The start value of " + name + " must be " + bounds + " for the fit; it is " + Number(p.start));
  }
}

// The step of the central difference in the minimiser's coordinate: small
// against the scale on which the spectrum changes (a line spans several
// points, so a thousandth of the point spacing for frequencies), large
// against the rounding of the value itself.
double DerivativeStep(const ParameterRule& rule, double internal, double spacing) {
  double step = 0;
  switch (rule.quantity) {
    case Quantity::Frequency: step = 1e-3 * spacing; break;
    case Quantity::Lifetime: step = 1e-4; break;
    case Quantity::Fraction: step = 1e-5 * (rule.upper - rule.lower); break;
    case Quantity::Amount: step = 1e-5 * std::max(std::abs(internal), rule.typical); break;
  }
  return std::max(step, 1e-9 * std::abs(internal));
}

// ---------------------------------------------------------------------------
// The simulation, counted, with the run's refusals turned into "no value"
// and the cancel flag honoured before every sweep.

class Simulator {
 public:
  Simulator(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum, const FitOptions& options)
      : parameters_(parameters), spectrum_(spectrum), options_(options) {}

  // The spectrum at the minimiser's coordinates theta; nullopt when the run
  // refuses the values or the fit is cancelled.
  std::optional<std::vector<double>> At(std::span<const double> theta, std::span<const double> x,
                                        double broadening) {
    if (Cancelled()) return std::nullopt;
    std::vector<double> values(theta.size());
    for (std::size_t k = 0; k < theta.size(); ++k) {
      values[k] = ToValue(parameters_[k].rule, theta[k]);
      if (!std::isfinite(values[k])) {
        ++failed_;
        lastFailure_ = parameters_[k].key + " out of range";
        return std::nullopt;
      }
    }
    ++evaluations_;
    std::vector<double> spectrum;
    try {
      spectrum = spectrum_(values, x, broadening);
    } catch (const engine::Error& error) {
      ++failed_;
      lastFailure_ = error.what();
      return std::nullopt;
    }
    if (spectrum.size() != x.size()) throw FitError("The simulation returned the wrong number of points");
    return spectrum;
  }

  bool Cancelled() {
    if (options_.cancel != nullptr && options_.cancel->load()) cancelled_ = true;
    return cancelled_;
  }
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
};

// ---------------------------------------------------------------------------
// What one stage compares. Stage w > 0 compares both spectra broadened by a
// Lorentzian of half width w: the measured one by convolution over the
// measured points, the simulated one by widening every line by w in the
// model itself (the same convolution below saturation, without the
// discretisation), so the broadened spectra, smooth on the scale of w, need
// only a few points. Baseline b contributes b times the kernel's weight
// inside the measured window. The last stage (w = 0) compares the spectra as
// they are, at every point.

struct StageData {
  double broadening = 0;
  std::vector<double> x;         // where the residuals are taken
  std::vector<double> measured;  // the measured spectrum there (broadened)
  std::vector<double> mass;      // the baseline's column
  double noiseFactor = 1;        // variance of broadened white noise over that of the noise
};

StageData MakeStageData(const Points& points, double w, int parameterCount) {
  StageData stage;
  stage.broadening = w;
  if (w == 0) {
    stage.x = points.x;
    stage.measured = points.y;
    stage.mass.assign(points.x.size(), 1.0);
    return stage;
  }
  // Points a quarter of the half width apart, enough of them for the fit.
  const double spacing = std::min(w / 4, points.span / (4.0 * parameterCount + 8));
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    if (stage.x.empty() || points.x[i] - stage.x.back() >= spacing || i + 1 == points.x.size()) {
      stage.x.push_back(points.x[i]);
    }
  }
  // Trapezoid weights of the measured points.
  const std::size_t n = points.x.size();
  std::vector<double> width(n);
  for (std::size_t j = 0; j < n; ++j) {
    width[j] = ((j > 0 ? points.x[j] - points.x[j - 1] : 0) + (j + 1 < n ? points.x[j + 1] - points.x[j] : 0)) / 2;
  }
  double squares = 0;
  for (double xi : stage.x) {
    double sum = 0, mass = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double d = xi - points.x[j];
      const double kernel = w / std::numbers::pi / (d * d + w * w) * width[j];
      sum += kernel * points.y[j];
      mass += kernel;
      squares += kernel * kernel;
    }
    stage.measured.push_back(sum);
    stage.mass.push_back(mass);
  }
  stage.noiseFactor = squares / static_cast<double>(stage.x.size());
  return stage;
}

// ---------------------------------------------------------------------------
// The residuals of one stage, scale * I(theta) + baseline * mass - measured.
// Parameter blocks: one per varied parameter, then the scale, then the
// baseline when fitted.
//
// The Jacobian is computed here rather than by ceres::NumericDiffCostFunction:
// the scale and baseline columns are exact (I and the mass) instead of two
// more pairs of sweeps; a difference that would step across a bound is taken
// one-sided inward; a trial point the run refuses falls back to the other
// side; and the spectrum at the point itself, already simulated for the
// residuals, is not simulated again.

class StageResiduals : public ceres::CostFunction {
 public:
  StageResiduals(std::span<const FitParameter> parameters, const StageData& data, double spacing, bool baseline,
                 Simulator& simulator)
      : parameters_(parameters), data_(data), spacing_(spacing), baseline_(baseline), simulator_(simulator) {
    for (std::size_t k = 0; k < parameters.size() + (baseline ? 2 : 1); ++k) {
      mutable_parameter_block_sizes()->push_back(1);
    }
    set_num_residuals(static_cast<int>(data.x.size()));
  }

  bool Evaluate(double const* const* blocks, double* residuals, double** jacobians) const override {
    const std::size_t m = parameters_.size();
    std::vector<double> theta(m);
    for (std::size_t k = 0; k < m; ++k) theta[k] = blocks[k][0];
    const double scale = blocks[m][0];
    const double baseline = baseline_ ? blocks[m + 1][0] : 0.0;

    const std::vector<double>* simulated = Simulated(theta);
    if (simulated == nullptr) return false;
    const std::size_t rows = data_.x.size();
    for (std::size_t r = 0; r < rows; ++r) {
      residuals[r] = scale * (*simulated)[r] + baseline * data_.mass[r] - data_.measured[r];
    }
    if (jacobians == nullptr) return true;

    for (std::size_t k = 0; k < m; ++k) {
      if (jacobians[k] == nullptr) continue;
      const std::vector<double>* derivative = Derivative(theta, k);
      if (derivative == nullptr) return false;
      for (std::size_t r = 0; r < rows; ++r) jacobians[k][r] = scale * (*derivative)[r];
    }
    if (jacobians[m] != nullptr) std::copy(simulated->begin(), simulated->end(), jacobians[m]);
    if (baseline_ && jacobians[m + 1] != nullptr) std::copy(data_.mass.begin(), data_.mass.end(), jacobians[m + 1]);
    return true;
  }

  // The simulation at theta (nullptr: refused or cancelled).
  const std::vector<double>* Simulated(std::span<const double> theta) const {
    if (!SameBits(theta, centreTheta_)) {
      centreTheta_.emplace(theta.begin(), theta.end());
      centre_ = simulator_.At(theta, data_.x, data_.broadening);
    }
    return centre_ ? &*centre_ : nullptr;
  }

  const StageData& Data() const { return data_; }

 private:
  static bool SameBits(std::span<const double> a, const std::optional<std::vector<double>>& b) {
    return b && a.size() == b->size() && (a.empty() || std::memcmp(a.data(), b->data(), a.size() * sizeof(double)) == 0);
  }

  // dI/d theta_k at theta, after Simulated(theta).
  const std::vector<double>* Derivative(const std::vector<double>& theta, std::size_t k) const {
    if (!SameBits(theta, derivativeTheta_)) {
      derivativeTheta_ = theta;
      derivatives_.assign(parameters_.size(), std::nullopt);
    }
    if (!derivatives_[k]) derivatives_[k] = Difference(theta, k);
    return derivatives_[k] ? &*derivatives_[k] : nullptr;
  }

  // Central difference; one-sided (second order) where the centred pair
  // would leave the bounds or the run refuses one side of it.
  std::optional<std::vector<double>> Difference(const std::vector<double>& theta, std::size_t k) const {
    const ParameterRule& rule = parameters_[k].rule;
    const double h = DerivativeStep(rule, theta[k], spacing_);
    const double lower = InternalLower(rule), upper = InternalUpper(rule);
    const std::vector<double>& f0 = *centre_;
    auto at = [&](double offset) {
      std::vector<double> shifted = theta;
      shifted[k] = theta[k] + offset;
      return simulator_.At(shifted, data_.x, data_.broadening);
    };
    auto oneSided = [&](double direction) -> std::optional<std::vector<double>> {
      if (direction > 0 ? theta[k] + 2 * h > upper : theta[k] - 2 * h < lower) return std::nullopt;
      const auto f1 = at(direction * h);
      if (!f1) return std::nullopt;
      const auto f2 = at(direction * 2 * h);
      if (!f2) return std::nullopt;
      std::vector<double> d(f0.size());
      for (std::size_t i = 0; i < d.size(); ++i) d[i] = direction * (-3 * f0[i] + 4 * (*f1)[i] - (*f2)[i]) / (2 * h);
      return d;
    };
    if (theta[k] - h >= lower && theta[k] + h <= upper) {
      const auto plus = at(h);
      const auto minus = plus ? at(-h) : std::nullopt;
      if (plus && minus) {
        std::vector<double> d(f0.size());
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = ((*plus)[i] - (*minus)[i]) / (2 * h);
        return d;
      }
      if (simulator_.Cancelled()) return std::nullopt;
      return plus ? oneSided(+1) : oneSided(-1);
    }
    return theta[k] + h <= upper ? oneSided(+1) : oneSided(-1);
  }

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

// ---------------------------------------------------------------------------
// One stage's problem on Ceres.

// Where the minimiser is: the varied parameters in its coordinates, then the
// scale and the baseline, in one array that Ceres works on. Ceres's
// covariance orders its parameter blocks by their addresses and reads each
// correlation from one triangle of a matrix that rounding leaves a little
// asymmetric; in one array that order is the blocks' own, so that a
// correlation does not depend on where the heap put the scale.
class State {
 public:
  explicit State(std::span<const double> theta = {}) : values_(theta.begin(), theta.end()) {
    values_.resize(theta.size() + 2);
  }
  std::span<const double> Theta() const { return {values_.data(), values_.size() - 2}; }
  double Scale() const { return values_[values_.size() - 2]; }
  double Baseline() const { return values_.back(); }
  void SetScale(double scale, double baseline) {
    values_[values_.size() - 2] = scale;
    values_.back() = baseline;
  }
  // The parameter blocks, one value each: the varied parameters, the scale,
  // and the baseline when it is fitted.
  std::vector<double*> Blocks(bool baseline) {
    std::vector<double*> blocks;
    for (std::size_t k = 0; k < values_.size() - (baseline ? 0 : 1); ++k) blocks.push_back(&values_[k]);
    return blocks;
  }

 private:
  std::vector<double> values_;
};

// Scale and baseline that fit the simulation best, by linear least squares;
// nullopt when the simulation cannot be scaled to the data (no signal in the
// fitted points, or with a baseline, nothing a constant could not do).
std::optional<std::pair<double, double>> LinearScale(const std::vector<double>& simulated, const StageData& data,
                                                     bool baseline) {
  double ss = 0, sy = 0, sm = 0, my = 0, mm = 0;
  for (std::size_t r = 0; r < simulated.size(); ++r) {
    ss += simulated[r] * simulated[r];
    sy += simulated[r] * data.measured[r];
    sm += simulated[r] * data.mass[r];
    my += data.mass[r] * data.measured[r];
    mm += data.mass[r] * data.mass[r];
  }
  if (!baseline) {
    if (!(ss > 0)) return std::nullopt;
    return std::pair{sy / ss, 0.0};
  }
  const double det = ss * mm - sm * sm;
  if (!(det > 1e-12 * ss * mm)) return std::nullopt;
  return std::pair{(sy * mm - sm * my) / det, (ss * my - sm * sy) / det};
}

class ProgressCallback : public ceres::IterationCallback {
 public:
  ProgressCallback(const FitOptions& options, Simulator& simulator, FitProgress progress, std::size_t rows,
                   double yUnit)
      : options_(options), simulator_(simulator), progress_(progress), rows_(static_cast<double>(rows)),
        yUnit_(yUnit) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
    if (simulator_.Cancelled()) return ceres::SOLVER_ABORT;
    if (options_.progress) {
      progress_.iteration = summary.iteration;
      progress_.rms = std::sqrt(2 * summary.cost / rows_) * yUnit_;
      progress_.evaluations = simulator_.Evaluations();
      options_.progress(progress_);
    }
    return ceres::SOLVER_CONTINUE;
  }

 private:
  const FitOptions& options_;
  Simulator& simulator_;
  FitProgress progress_;
  double rows_;
  double yUnit_;
};

class Stage {
 public:
  Stage(std::span<const FitParameter> parameters, StageData data, double spacing, bool baseline,
        Simulator& simulator)
      : parameters_(parameters), baseline_(baseline), data_(std::move(data)),
        residuals_(parameters, data_, spacing, baseline, simulator) {}

  StageResiduals& Residuals() { return residuals_; }
  const StageData& Data() const { return data_; }
  ceres::Problem& Problem() { return *problem_; }
  const std::vector<double*>& Blocks() const { return blocks_; }

  // The problem on `state`'s storage, with the bounds.
  void Build(State& state) {
    ceres::Problem::Options options;
    options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    problem_ = std::make_unique<ceres::Problem>(options);
    blocks_ = state.Blocks(baseline_);
    problem_->AddResidualBlock(&residuals_, nullptr, blocks_);
    for (std::size_t k = 0; k < parameters_.size(); ++k) {
      const ParameterRule& rule = parameters_[k].rule;
      if (std::isfinite(InternalLower(rule))) problem_->SetParameterLowerBound(blocks_[k], 0, InternalLower(rule));
      if (std::isfinite(InternalUpper(rule))) problem_->SetParameterUpperBound(blocks_[k], 0, InternalUpper(rule));
    }
  }

 private:
  std::span<const FitParameter> parameters_;
  bool baseline_;
  StageData data_;
  StageResiduals residuals_;
  std::unique_ptr<ceres::Problem> problem_;  // after residuals_: destroyed before it
  std::vector<double*> blocks_;
};

ceres::Solver::Summary Minimise(Stage& stage, ceres::IterationCallback& callback, bool last) {
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.num_threads = 1;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  // The coarse stages only need to bring the fit near; the last one settles it.
  options.max_num_iterations = last ? 200 : 40;
  options.function_tolerance = last ? 1e-8 : 1e-5;
  options.parameter_tolerance = last ? 1e-10 : 1e-6;
  options.gradient_tolerance = last ? 1e-12 : 1e-8;
  options.max_num_consecutive_invalid_steps = 10;
  options.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &stage.Problem(), &summary);
  return summary;
}

// ---------------------------------------------------------------------------
// The schedule of broadenings: from a sixteenth of the fitted span down,
// halving, to about the half width of the narrowest line; then the spectra as
// measured.

double TallestLineHalfWidth(const Points& points, const std::vector<double>& spectrum) {
  std::size_t top = 0;
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    if (std::abs(spectrum[i]) > std::abs(spectrum[top])) top = i;
  }
  const double half = std::abs(spectrum[top]) / 2;
  std::size_t left = top, right = top;
  while (left > 0 && std::abs(spectrum[left]) > half) --left;
  while (right + 1 < spectrum.size() && std::abs(spectrum[right]) > half) ++right;
  return std::max((points.x[right] - points.x[left]) / 2, points.spacing);
}

std::vector<double> BroadeningSchedule(const Points& points, const std::vector<double>& start) {
  const double narrowest = TallestLineHalfWidth(points, start);
  std::vector<double> schedule;
  for (double w = points.span / 16; w > 2 * narrowest && w > 4 * points.spacing; w /= 2) schedule.push_back(w);
  schedule.push_back(0);
  return schedule;
}

// ---------------------------------------------------------------------------
// The descent through the schedule from one start.

struct Attempt {
  int start = 1;                   // which start (1: the caller's)
  State state;
  std::size_t next = 0;            // the stage to run next
  double coarseCost = 0;           // at the end of the coarsest stage
  std::unique_ptr<Stage> stage;    // the last stage run
  ceres::Solver::Summary summary;  // of that stage
  std::string failure;             // why the last stage failed, or empty
};

class Descent {
 public:
  Descent(std::span<const FitParameter> parameters, const Points& points, const std::vector<double>& schedule,
          const FitOptions& options, Simulator& simulator, int blockCount, int starts)
      : parameters_(parameters), points_(points), schedule_(schedule), options_(options), simulator_(simulator),
        blockCount_(blockCount), starts_(starts), noise_(NoiseLevel(points.y)) {}

  std::size_t Stages() const { return schedule_.size(); }

  // Whether the last stage run leaves no more than the noise would (as that
  // stage broadens it), give or take a factor of 2 in the rms. A broadened
  // stage is allowed a further 3e-4 of the largest intensity: widening the
  // lines in the model matches the convolution of the measured spectrum only
  // below saturation and away from the edges of the measured window.
  bool Explains(const Attempt& attempt) const {
    const StageData& data = attempt.stage->Data();
    const double rows = static_cast<double>(data.x.size());
    const double variance = 2 * attempt.summary.final_cost / (data.broadening > 0 ? rows : rows - blockCount_);
    const double floor = data.broadening > 0 ? 3e-4 : 0;
    return variance <= kWithinNoise * kWithinNoise * (noise_ * noise_ * data.noiseFactor + floor * floor);
  }

  double Noise() const { return noise_; }

  // Runs the stages of `attempt` before `until`; with `whileExplained`, stops
  // after a stage that leaves more than the noise (a wrong assignment shows
  // there long before the last stage). Throws FitCancelled, and FitError for
  // a problem that no start can mend.
  void Run(Attempt& attempt, std::size_t until, bool whileExplained) {
    State& state = attempt.state;
    while (attempt.next < until) {
      const std::size_t s = attempt.next++;
      const bool final = s + 1 == schedule_.size();
      attempt.stage = std::make_unique<Stage>(parameters_, MakeStageData(points_, schedule_[s], blockCount_),
                                              points_.spacing, options_.baseline, simulator_);
      Stage& stage = *attempt.stage;
      const std::vector<double>* simulated = stage.Residuals().Simulated(state.Theta());
      if (simulated == nullptr) {
        if (simulator_.Cancelled()) throw FitCancelled();
        attempt.failure = "The run refuses the values of the fit: " + simulator_.LastFailure();
        return;
      }
      const auto linear = LinearScale(*simulated, stage.Data(), options_.baseline);
      if (!linear) {
        throw FitError(
            "The fit is singular: the simulated spectrum has no signal in the fitted points that could be scaled to "
            "the measured one");
      }
      state.SetScale(linear->first, linear->second);
      stage.Build(state);
      const FitProgress progress{static_cast<int>(s) + 1, static_cast<int>(schedule_.size()), schedule_[s], 0, 0, 0,
                                 attempt.start, starts_};
      ProgressCallback callback(options_, simulator_, progress, stage.Data().x.size(), points_.yUnit);
      attempt.summary = Minimise(stage, callback, final);
      if (simulator_.Cancelled() || attempt.summary.termination_type == ceres::USER_FAILURE) throw FitCancelled();
      if (s == 0) attempt.coarseCost = attempt.summary.final_cost;
      if (final) {
        if (attempt.summary.termination_type == ceres::NO_CONVERGENCE) {
          attempt.failure =
              "The fit did not converge in " + std::to_string(attempt.summary.iterations.size() - 1) + " iterations";
        } else if (attempt.summary.termination_type == ceres::FAILURE) {
          attempt.failure = "The fit failed: " + attempt.summary.message;
          if (!simulator_.LastFailure().empty()) {
            attempt.failure += " (the run refused trial values: " + simulator_.LastFailure() + ")";
          }
        }
      }
      if (whileExplained && !Explains(attempt)) return;
    }
  }

 private:
  std::span<const FitParameter> parameters_;
  const Points& points_;
  const std::vector<double>& schedule_;
  const FitOptions& options_;
  Simulator& simulator_;
  int blockCount_;
  int starts_;
  double noise_;
};

// The start; the start with the sign of one coupling flipped at a time (in a
// strongly coupled system the relative signs of the couplings show only in
// fine detail); then starts with the frequencies moved at random by up to
// the coarsest broadening, from a fixed seed so that a fit is repeatable.
std::vector<std::vector<double>> Starts(std::span<const FitParameter> parameters, const std::vector<double>& theta,
                                        double reach) {
  std::vector<std::vector<double>> starts{theta};
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (!parameters[k].rule.trySign || theta[k] == 0) continue;
    starts.push_back(theta);
    starts.back()[k] = -theta[k];
  }
  constexpr int kRandomStarts = 8;
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> uniform(-reach, reach);
  bool any = false;
  for (const auto& p : parameters) any = any || (p.rule.quantity == Quantity::Frequency && std::isinf(p.rule.lower));
  for (int r = 0; any && reach > 0 && r < kRandomStarts; ++r) {
    starts.push_back(theta);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      const ParameterRule& rule = parameters[k].rule;
      if (rule.quantity == Quantity::Frequency && std::isinf(rule.lower)) starts.back()[k] += uniform(random);
    }
  }
  return starts;
}

// ---------------------------------------------------------------------------
// Standard errors at the solution.

struct Uncertainty {
  std::vector<std::optional<double>> error;  // in the minimiser's coordinates, y in units of yUnit
  std::vector<std::vector<double>> correlation;
};

Uncertainty Errors(Stage& stage, std::span<const FitParameter> parameters, const Points& points, const State& state,
                   double rss) {
  ceres::Problem& problem = stage.Problem();
  const std::vector<double*>& blocks = stage.Blocks();
  const std::size_t count = blocks.size();
  const std::size_t m = parameters.size();

  // The Jacobian at the solution, its columns scaled to unit length so that
  // the rank test does not depend on the units of the parameters.
  ceres::Problem::EvaluateOptions evaluate;
  evaluate.parameter_blocks.assign(blocks.begin(), blocks.end());
  ceres::CRSMatrix crs;
  if (!problem.Evaluate(evaluate, nullptr, nullptr, nullptr, &crs)) {
    throw FitError("The run refuses the values next to those the fit ended at, so their errors cannot be computed");
  }
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(crs.num_rows, crs.num_cols);
  for (int r = 0; r < crs.num_rows; ++r) {
    for (int i = crs.rows[r]; i < crs.rows[r + 1]; ++i) jacobian(r, crs.cols[i]) = crs.values[i];
  }
  std::vector<bool> free(count, false);
  Eigen::VectorXd norms = jacobian.colwise().norm();
  for (std::size_t j = 0; j < count; ++j) {
    if (!(norms[j] > 0)) {
      free[j] = true;
      norms[j] = 1;
    }
  }
  const Eigen::MatrixXd scaled = jacobian * norms.cwiseInverse().asDiagonal();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
  const Eigen::VectorXd& singular = svd.singularValues();
  // Directions the data do not fix: singular values below what the
  // differences resolve. A parameter with a share in one of them is free.
  constexpr double kNullSpace = 1e-6;
  for (Eigen::Index i = 0; i < singular.size(); ++i) {
    if (singular[i] > kNullSpace * singular[0]) continue;
    for (std::size_t j = 0; j < count; ++j) {
      if (std::abs(svd.matrixV()(static_cast<Eigen::Index>(j), i)) > 1e-2) free[j] = true;
    }
  }
  if (free[m]) {
    throw FitError(
        "The fit is singular: the simulated spectrum has no signal in the fitted points that a baseline could not "
        "account for as well, so its scale is not determined");
  }

  // The covariance of the others, with the free ones held where they are.
  std::vector<const double*> determined;
  for (std::size_t j = 0; j < count; ++j) {
    if (free[j]) {
      problem.SetParameterBlockConstant(blocks[j]);
    } else {
      determined.push_back(blocks[j]);
    }
  }
  ceres::Covariance::Options covarianceOptions;
  covarianceOptions.algorithm_type = ceres::DENSE_SVD;
  covarianceOptions.null_space_rank = -1;
  covarianceOptions.min_reciprocal_condition_number = 1e-30;
  ceres::Covariance covariance(covarianceOptions);
  const std::size_t d = determined.size();
  std::vector<double> c(d * d);
  if (!covariance.Compute(determined, &problem) || !covariance.GetCovarianceMatrix(determined, c.data())) {
    throw FitError("The fit is singular: the covariance of the fitted values cannot be computed");
  }

  // Residual variance: the free parameters take no degree of freedom.
  const double variance = rss / static_cast<double>(points.x.size() - d);

  Uncertainty result;
  result.error.assign(count, std::nullopt);
  result.correlation.assign(count, std::vector<double>(count, kNaN));
  std::vector<int> slot(count, -1);
  for (std::size_t j = 0, s = 0; j < count; ++j) {
    if (!free[j]) slot[j] = static_cast<int>(s++);
  }
  auto cov = [&](std::size_t i, std::size_t j) { return c[slot[i] * d + slot[j]]; };
  std::vector<bool> reported(count, false);
  for (std::size_t j = 0; j < count; ++j) {
    if (slot[j] < 0 || !(cov(j, j) > 0) || !std::isfinite(cov(j, j))) continue;
    const double error = std::sqrt(variance * cov(j, j));
    // An error too large to mean anything: the data do not fix the value.
    if (j < m) {
      const ParameterRule& rule = parameters[j].rule;
      const double value = ToValue(rule, state.Theta()[j]);
      double limit = 0;
      switch (rule.quantity) {
        case Quantity::Frequency: limit = points.span; break;
        case Quantity::Lifetime: limit = std::log(10.0); break;
        case Quantity::Fraction: limit = rule.upper - rule.lower; break;
        case Quantity::Amount: limit = 10 * std::max(std::abs(value), rule.typical); break;
      }
      if (!(error <= limit)) continue;
    }
    result.error[j] = error;
    reported[j] = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (!reported[i] || !reported[j]) continue;
      result.correlation[i][j] = i == j ? 1.0 : std::clamp(cov(i, j) / std::sqrt(cov(i, i) * cov(j, j)), -1.0, 1.0);
    }
  }
  return result;
}

}  // namespace

FitResult FitParameters(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum,
                        const MeasuredData& data, const FitOptions& options) {
  const std::size_t m = parameters.size();
  const int blockCount = static_cast<int>(m) + (options.baseline ? 2 : 1);
  for (const FitParameter& p : parameters) CheckStart(p);
  const Points points = PreparePoints(data, options, blockCount);

  Simulator simulator(parameters, spectrum, options);
  std::vector<double> theta;
  for (const FitParameter& p : parameters) theta.push_back(ToInternal(p.rule, p.start));
  const std::optional<std::vector<double>> start = simulator.At(theta, points.x, 0);
  if (simulator.Cancelled()) throw FitCancelled();
  if (!start) throw FitError("The run refuses the start values: " + simulator.LastFailure());

  // Each start runs the coarsest stage (the search, on the outline of the
  // multiplet) and goes on down while each finer stage leaves no more than
  // the noise: a wrong assignment leaves more, at the latest in the stage
  // after the coarsest. The first start to get through the last stage that
  // way is the fit. Failing that, the starts go on down in the order of their
  // coarsest stage's cost; and if none ever explains the data (a model that
  // cannot), the best is taken down to the end regardless.
  const std::vector<double> schedule = BroadeningSchedule(points, *start);
  const std::vector<std::vector<double>> starts = Starts(parameters, theta, schedule.front());
  const int startCount = static_cast<int>(starts.size());
  Descent descent(parameters, points, schedule, options, simulator, blockCount, startCount);
  const std::size_t end = descent.Stages();

  std::vector<std::unique_ptr<Attempt>> attempts;
  std::string failure;  // of the earliest start that failed
  int failedStart = startCount + 1;
  auto failed = [&](const Attempt& attempt) {
    if (attempt.failure.empty()) return false;
    if (attempt.start < failedStart) {
      failure = attempt.failure;
      failedStart = attempt.start;
    }
    return true;
  };
  // The stages before the last while each explains the data; then the last,
  // by far the dearest (for a few starts at most) if the one before it
  // explains the data. Returns whether the attempt got through and explains
  // the data.
  constexpr int kMostLastStages = 4;
  int lastStages = 0;
  auto descend = [&](Attempt& attempt) {
    descent.Run(attempt, end - 1, true);
    if (failed(attempt) || attempt.next != end - 1 || lastStages >= kMostLastStages) return false;
    if (attempt.stage != nullptr && !descent.Explains(attempt)) return false;
    descent.Run(attempt, end, false);
    ++lastStages;
    return !failed(attempt) && descent.Explains(attempt);
  };

  Attempt* found = nullptr;
  for (int a = 0; a < startCount && found == nullptr; ++a) {
    auto attempt = std::make_unique<Attempt>();
    attempt->start = a + 1;
    attempt->state = State(starts[a]);
    if (end > 1) {
      descent.Run(*attempt, 1, false);
      if (failed(*attempt)) continue;
    }
    if (descend(*attempt)) found = attempt.get();
    attempts.push_back(std::move(attempt));
  }
  std::stable_sort(attempts.begin(), attempts.end(),
                   [](const auto& a, const auto& b) { return a->coarseCost < b->coarseCost; });
  for (auto& attempt : attempts) {
    if (found != nullptr || lastStages >= kMostLastStages) break;
    if (attempt->next < end && attempt->failure.empty() && descend(*attempt)) found = attempt.get();
  }
  Attempt* best = found;
  if (best == nullptr) {
    for (auto& attempt : attempts) {
      if (attempt->next == end && attempt->failure.empty() &&
          (best == nullptr || attempt->summary.final_cost < best->summary.final_cost)) {
        best = attempt.get();
      }
    }
  }
  if (best == nullptr) {
    for (auto& attempt : attempts) {
      if (attempt->next < end && attempt->failure.empty()) {
        descent.Run(*attempt, end, false);
        if (!failed(*attempt)) best = attempt.get();
        break;
      }
    }
  }
  if (best == nullptr) throw FitError(failure);
  State& state = best->state;
  Stage& stage = *best->stage;

  // The residuals at the solution.
  const std::vector<double>* simulated = stage.Residuals().Simulated(state.Theta());
  if (simulated == nullptr) throw FitError("The run refuses the values the fit ended at: " + simulator.LastFailure());
  const std::size_t n = points.x.size();
  std::vector<double> fitted(n), residual(n);
  double rss = 0;
  for (std::size_t i = 0; i < n; ++i) {
    fitted[i] = state.Scale() * (*simulated)[i] + state.Baseline();
    residual[i] = fitted[i] - points.y[i];
    rss += residual[i] * residual[i];
  }
  const Uncertainty uncertainty = Errors(stage, parameters, points, state, rss);

  FitResult result;
  for (std::size_t k = 0; k < m; ++k) {
    FittedValue value{parameters[k].key, ToValue(parameters[k].rule, state.Theta()[k]), std::nullopt};
    // A lifetime's error from that of its logarithm: d(RT) = RT d(ln RT).
    if (uncertainty.error[k]) {
      value.error = IsLogarithmic(parameters[k].rule) ? value.value * *uncertainty.error[k] : *uncertainty.error[k];
    }
    result.parameters.push_back(value);
    result.correlationNames.push_back(parameters[k].key);
  }
  auto inUnits = [&](std::optional<double> e) -> std::optional<double> {
    if (!e) return std::nullopt;
    return *e * points.yUnit;
  };
  result.scale = {"scale", state.Scale() * points.yUnit, inUnits(uncertainty.error[m])};
  result.correlationNames.push_back("scale");
  if (options.baseline) {
    result.baseline = FittedValue{"baseline", state.Baseline() * points.yUnit, inUnits(uncertainty.error[m + 1])};
    result.correlationNames.push_back("baseline");
  }
  result.correlation = uncertainty.correlation;
  result.rms = std::sqrt(rss / static_cast<double>(n)) * points.yUnit;
  result.points = static_cast<int>(n);
  result.evaluations = simulator.Evaluations();
  result.failedEvaluations = simulator.Failed();

  // Whether the model explains the data: the residual against the noise the
  // measured points show, and its structure.
  const double deviation = std::sqrt(rss / static_cast<double>(n - blockCount));
  result.noise = descent.Noise() * points.yUnit;
  result.noiseRatio = deviation / descent.Noise();
  result.residualCorrelation = LagOneCorrelation(residual);
  result.misfit = JudgeResidual(deviation, descent.Noise(), result.residualCorrelation, n);

  // The points back in the caller's order.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return points.index[a] < points.index[b]; });
  for (std::size_t i : order) {
    result.x.push_back(points.x[i]);
    result.measured.push_back(data.y[points.index[i]]);
    result.fitted.push_back(fitted[i] * points.yUnit);
  }
  return result;
}

QuietSolverLog::QuietSolverLog() : saved_(FLAGS_minloglevel) { FLAGS_minloglevel = google::GLOG_FATAL; }
QuietSolverLog::~QuietSolverLog() { FLAGS_minloglevel = saved_; }

}  // namespace fitting
