// Fitting a simulated spectrum to a measured one.
//
// The model at the measured frequencies x is scale * I(x; p) + baseline, where
// I is the program's simulation (engine::Simulate) and p the parameters
// varied. scale is always fitted, baseline on request. The fit is nonlinear
// least squares (Ceres Solver, Levenberg-Marquardt), run coarse to fine on
// Lorentzian-broadened copies of both spectra and from further starts where
// the first leaves more than the noise, so that a start a couple of line
// spacings off still finds the right assignment; the standard errors come from
// the covariance at the solution, scaled by the residual variance. See
// fitting/README.md for the method and its limits.
//
// nmr_fitting knows no model: fitting/spectrum_fit.h fits any model through
// the one model interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/errors.h"

namespace fitting {

// A measured spectrum: x in Hz, strictly rising or falling (as read from a
// file), and the intensity at each.
struct MeasuredData {
  std::vector<double> x, y;
};

// Where a fit is, reported after every iteration of the minimiser.
struct FitProgress {
  int stage = 0;            // 1 .. stages
  int stages = 0;
  double broadening = 0;    // half width (Hz) of the Lorentzian both spectra are broadened with; 0 in the last stage
  int iteration = 0;        // iteration of the minimiser within the stage
  double rms = 0;           // rms residual of the stage (broadened spectra), in the measured units
  int evaluations = 0;      // simulated spectra so far
  int start = 1;            // 1 .. starts: the start values first; the others (a coupling's sign flipped,
  int starts = 1;           // frequencies moved at random) run only while no start explains the data
};

struct FitOptions {
  bool baseline = false;  // fit a constant baseline too
  // Windows LO:HI in Hz (either order, inclusive); the fit takes the points
  // of their union (a multiplet with an impurity cut out). None: every point.
  std::vector<std::pair<double, double>> ranges;
  bool local = false;                                    // refine from the start only: no coarse stages, no further starts
  double maxSeconds = 0;                                 // stop the search after this long (0: no limit)
  int maxEvaluations = 0;                                // stop the search after this many spectra (0: no limit)
  int threads = 1;                                       // threads of each sweep; 0 = all cores
  std::function<void(const FitProgress&)> progress;      // called on the fitting thread
  const std::atomic<bool>* cancel = nullptr;             // set to stop: the fit then throws FitCancelled
};

// A fitted value with its standard error; no error when the data do not
// determine it.
struct FittedValue {
  std::string key;
  double value = 0;
  std::optional<double> error;
  // A coupling whose other sign explains the data as well (another solution
  // below): the data fix its size, not its sign.
  bool signUndetermined = false;
};

// Another assignment that the fit tried from its solution (a coupling's
// sign flipped, two couplings swapped), refined where it came close.
struct Solution {
  std::vector<double> values;      // of the varied keys, in their order
  double rms = 0;                  // as FitResult::rms
  bool indistinguishable = false;  // the data prefer the fit by less than three standard deviations
};

// How a fit fails to explain the measured points.
enum class Misfit {
  None,        // the residual is no larger than the noise (rms within a factor of 2) and looks like it
  AboveNoise,  // the residual is more than twice the noise the measured points show
  Structured,  // neighbouring residuals correlate well beyond what noise gives: a systematic misfit
};

// One measured spectrum of a fit, as the fit leaves it.
struct SpectrumFit {
  FittedValue scale;
  std::optional<FittedValue> baseline;
  double rms = 0;                             // of this spectrum's points
  int points = 0;
  std::vector<double> x, measured, fitted;    // as FitResult's, of this spectrum alone
};

struct FitResult {
  std::vector<FittedValue> parameters;  // the varied keys, in the order given
  FittedValue scale;                    // of the first spectrum (of the only one but in a fit of several)
  std::optional<FittedValue> baseline;
  // The varied keys, then "scale", then "baseline"; in a fit of several
  // spectra "scale 1" ... "scale K", then "baseline 1" ... "baseline K".
  std::vector<std::string> correlationNames;
  std::vector<std::vector<double>> correlation;    // NaN in the row and column of a value not determined
  double rms = 0;                                  // sqrt(sum of squared residuals / points)
  double startRms = 0;                             // the same for the start values (scale and baseline fitted)
  int points = 0;                                  // points fitted
  int evaluations = 0;                             // simulated spectra, every stage and start included
  int failedEvaluations = 0;                       // trial values the run refused (rejected steps)
  std::vector<double> x, measured, fitted;         // the points fitted (range applied, file order), scale*I+baseline there;
                                                   // of several spectra, one after another
  std::vector<SpectrumFit> spectra;                // each measured spectrum's part, in the order given

  // Whether the model explains the measured points (see Misfit), and the
  // numbers that tell. The errors assume a model that explains the data;
  // when this one does not, they are not meaningful.
  Misfit misfit = Misfit::None;
  double noise = 0;                // the noise the measured points show (standard deviation, measured units)
  double noiseRatio = 0;           // the residual's standard deviation (on n - fitted values) over that noise
  double residualCorrelation = 0;  // lag-1 autocorrelation of the residual, in frequency order
  bool ExplainsData() const { return misfit == Misfit::None; }

  // Why the fit stopped before it converged or before its search was done
  // ("it reached the limit of 200 spectra"); empty when it finished. The
  // values are then the best it found, and the errors those at that point.
  std::string stopped;
  bool Converged() const { return stopped.empty(); }

  // Other solutions that explain the data about as well, best first, each
  // distinct from the fit and from one another.
  std::vector<Solution> solutions;
};

// A fit that cannot be done or did not succeed: data that are not a spectrum,
// no points in the range, fewer points than parameters, a start outside the
// bounds or that the run refuses, no convergence, a singular problem.
class FitError : public engine::Error {
 public:
  using engine::Error::Error;
};

// The caller set the cancel flag.
class FitCancelled : public engine::Error {
 public:
  FitCancelled() : engine::Error("Fit cancelled") {}
};

// A list of keys to vary that cannot be used: an unknown key (the message
// lists the valid ones), a key of the sweep or FNORM, a key given twice. A
// front end treats it as a usage error.
class VaryError : public engine::Error {
 public:
  using engine::Error::Error;
};

// What kind of quantity a parameter is: it sets the bounds, the step of the
// numerical derivative and when an error is too large to mean anything.
enum class Quantity {
  Frequency,  // Hz (shifts, couplings, widths): steps from the point spacing; undetermined beyond the fitted span
  Lifetime,   // a positive time fitted as its logarithm; undetermined when not known to a factor of 10
  Rate,       // a first-order rate, likewise fitted as its logarithm
  Fraction,   // bounded on both sides (correlations, asymmetry); undetermined when the error exceeds the interval
  Amount,     // anything else (fields, ratios); undetermined beyond 10 times its value or typical size
};

struct ParameterRule {
  std::string_view key;
  Quantity quantity;
  double lower = -std::numeric_limits<double>::infinity();  // inclusive, where finite
  double upper = std::numeric_limits<double>::infinity();
  double typical = 1;  // Amount: the size below which values count as small
  bool trySign = false;  // a coupling among several: a fit that leaves more than the noise tries its other sign
};

// One varied parameter as the model-independent fit sees it.
struct FitParameter {
  std::string key;
  std::string meaning;  // what the parameter is, for messages
  ParameterRule rule;
  double start = 0;
};

// The simulated spectrum at the frequencies x (Hz) for these values of the
// varied parameters (in their order), with every line broadened by a further
// Lorentzian of half width `broadening` (Hz; 0 in the last stage). Throws
// engine::Error for values the run cannot compute.
using SpectrumFunction = std::function<std::vector<double>(std::span<const double> values,
                                                           std::span<const double> x, double broadening)>;

// The fit itself, for any simulation.
FitResult FitParameters(std::span<const FitParameter> parameters, const SpectrumFunction& spectrum,
                        const MeasuredData& data, const FitOptions& options);

// The simulated spectrum number `spectrum` (0-based, in the order of the
// measured spectra) at its frequencies x, as SpectrumFunction: the values
// are shared by all spectra; what differs between them (a temperature) is
// the function's to know.
using SpectraFunction = std::function<std::vector<double>(
    std::span<const double> values, std::size_t spectrum, std::span<const double> x, double broadening)>;

// The same fit of several measured spectra at once: the varied parameters
// shared, each spectrum with its own scale (and baseline when asked for),
// the windows of options.ranges applied to each; every spectrum's points
// weigh alike, as points of the same noise do. `names` (one per spectrum,
// or none) name a spectrum in the messages about it. One spectrum gives
// exactly the fit above.
FitResult FitParameters(std::span<const FitParameter> parameters, const SpectraFunction& spectra,
                        std::span<const MeasuredData> data, const FitOptions& options,
                        std::span<const std::string> names = {});

// The report of a fit, one line per varied key in order ("KEY = " and
// ValueWithError), then scale, baseline when fitted, the correlation matrix,
// "rms = R (start S), noise = σ, points = N, evaluations = E", the other
// solutions ("  rms = R: KEY = VALUE, ..." with the values that differ from
// the fit's, and "(the data cannot tell it from the fit)"), and last the
// lines of FitStop and FitVerdict where they have something to say. Every
// number is written with the decimal point whatever the locale.
std::string FormatFitReport(const FitResult& result);

// A number to `digits` significant digits ("0.02504"), and a correlation to
// three decimals ("-0.972"; "n/d" for NaN, a value not determined), as the
// report writes them whatever the locale.
std::string SignificantText(double value, int digits);
std::string CorrelationText(double r);

// "rms = R (start S), noise = σ, points = N, evaluations = E", the report's
// line on the residual.
std::string FitSummary(const FitResult& result);

// "VALUE ± ERROR" of one fitted value of `result`, as the report writes it:
// both to the error's precision (two significant digits of the error),
// "±SIZE ± ERROR, its sign not determined by the data" for a coupling whose
// sign the data do not fix, "VALUE ± not determined" (VALUE in full) and
// "VALUE ± not meaningful".
std::string ValueWithError(const FittedValue& value, const FitResult& result);

// A value and its error as text to the error's precision: two significant
// digits of the error, the value to the same decimal place ("0.06043",
// "0.00030"); in shortest round-trip form where the error is not a positive
// finite number or the digits would be a double's rounding.
std::pair<std::string, std::string> ToPrecision(double value, double error);

// "The fit stopped before it converged: WHY; the values are the best it
// found"; empty for a fit that converged.
std::string FitStop(const FitResult& result);

// The words for a fit that does not explain the data, with the numbers that
// show it ("The fit does not explain the data: ..."); empty for one that does.
std::string FitVerdict(const FitResult& result);

// Ceres Solver reports its own diagnoses ("Terminating: ...") through glog,
// to standard error; the fit reports what went wrong in its errors instead.
// glog's threshold is the whole process's, so the fit itself leaves it
// alone: an object of this class, made where a process or a command starts
// (a window program's main, cwnmr's fit command), keeps glog to fatal errors
// for its lifetime and then puts back the threshold it found.
class QuietSolverLog {
 public:
  QuietSolverLog();
  ~QuietSolverLog();
  QuietSolverLog(const QuietSolverLog&) = delete;
  QuietSolverLog& operator=(const QuietSolverLog&) = delete;

 private:
  int saved_;
};

// Shortest text that reads back as the same double.
std::string RoundTripText(double value);

}  // namespace fitting
