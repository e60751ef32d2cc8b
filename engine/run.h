// One run of any model, and what is made of runs: the spectrum at any
// frequencies (a fit's measured points) and a scan through a parameter.
//
//   Run       the sweep FMIN ... FMAX in steps of FINC: the point count and
//             its refusals, the system and its solver, every point on the
//             cores, the run log and spectrum dump when asked for;
//   Simulate  the signal at given frequencies;
//   RunScan   one run for each of a series of values of one key, all at
//             once on the cores.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/model.h"

namespace engine {

// The most points a sweep stores: trunc((FMAX - FMIN) / FINC) + 1 at most 25000.
inline constexpr std::int32_t kMaxPointCount = 25000;

// A sweep that the run refuses to compute, with the message that says why:
// "Too many data points 25001 \r\nMax 25001 - increase frequency increment or
// reduce range", "No data points: Frequency Max. is below Frequency Min.".
class RunRefused : public Error {
 public:
  using Error::Error;
};

// An arithmetic fault of a run, with the keys whose values make it likely
// (FINC = 0, RT = 0) and those values, for the front end to name them.
class RunFault : public ArithmeticError {
 public:
  RunFault(const ArithmeticError& fault, std::vector<std::pair<std::string, double>> suspects)
      : ArithmeticError(fault.what()), suspects_(std::move(suspects)) {}
  const std::vector<std::pair<std::string, double>>& Suspects() const { return suspects_; }

 private:
  std::vector<std::pair<std::string, double>> suspects_;
};

// The point count N of the values' sweep (the run stores N + 1 points).
// Throws RunRefused for a count above kMaxPointCount or below 1, and
// ArithmeticError for a quotient beyond double precision (FINC = 0).
std::int32_t CountPoints(const ParameterSet& values);

struct RunOptions {
  int threads = 0;  // of the sweep: 0 every core, 1 the calling thread
  SolveOptions solve;
  // The run log and spectrum dump into this folder (NMR.log, NMR.csv); none
  // when empty.
  std::string dumpDirectory;
};

struct RunResult {
  ParameterSet values;  // what the run computed with
  std::int32_t pointCount = 0;           // N: the sweep has N + 1 points
  std::vector<double> frequency, intensity;  // the points computed, in sweep order
  std::int64_t milliseconds = 0;         // of the sweep
  std::string method;                    // how the points were solved, "" for the model's one way
  std::string report;                    // the solver's full report, "" for the model's one way
  std::optional<bool> allPopulationsObserved;  // see Solution::AllPopulationsObserved
  std::int64_t unknowns = 0;
  // A fault at a point ends the sweep there: the points before it are kept
  // and the fault is here (a RunFault). Empty for a completed run.
  std::exception_ptr fault;
  bool Completed() const { return !fault; }
};

// One run. Throws InputError (the model's Check), RunRefused, a RunFault for
// an arithmetic fault before the sweep, InputOutputError for the dump; a
// fault during the sweep comes back in the result with the points before it
// (none when the first point faulted, and then it is thrown).
RunResult Run(const ParameterSet& values, const RunOptions& options = {});

// The signal at `frequencies` (Hz, a fit's measured points). Throws as Run,
// a fault at any point included.
std::vector<double> Simulate(const ParameterSet& values, std::span<const double> frequencies, int threads = 0,
                             const SolveOptions& options = {});

// A fault of a run's values, with its likely causes named.
RunFault WithSuspects(const ArithmeticError& fault, const ParameterSet& values);

// COUNT values from `from` to `to`, both ends as given, evenly or
// geometrically spaced (both ends above zero). Inner values are taken to 12
// significant digits, so that a value a user would type (0.01 between 0.001
// and 0.1) is that value and not its neighbour in the last bit.
std::vector<double> ScanValues(double from, double to, int count, bool logarithmic);

// The shortest text that reads back as the same double.
std::string ShortestValueText(double value);

struct ScanRun {
  double value = 0;
  std::string valueText;  // ShortestValueText(value)
  std::optional<RunResult> result;  // a completed run
  std::string failure;    // the refusal or error of a run that did not complete
  std::exception_ptr error;  // that error (a RunFault names its likely causes)
  bool Completed() const { return failure.empty(); }
};

struct ScanOptions {
  int threads = 0;  // shared by the runs; each run's sweep on the thread of its run
  SolveOptions solve;
  const std::atomic<bool>* cancel = nullptr;  // runs not started when set read "Cancelled"
  std::function<void(std::size_t)> done;      // told the number of runs finished
};

// One run of `values` with `key` set to each of `scanValues`, all at once.
// A run that faults or is refused reports it in its failure and the others
// go on.
std::vector<ScanRun> RunScan(const ParameterSet& values, std::string_view key, std::span<const double> scanValues,
                             const ScanOptions& options = {});

}  // namespace engine
