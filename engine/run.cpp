/*
 * Runs a model's sweep from a parameter set, and builds spectrum evaluation and parameter scans on
 * it. Run checks the values, builds the model's Solution, counts the points, prepares the solver
 * for the model's sweep frequencies and evaluates them. It then broadens a finished sweep and
 * dumps the points. Simulate evaluates given frequencies the same way, and RunScan calls Run once
 * per scan value in parallel. Arithmetic faults leave as a RunFault with suspect keys, which
 * WithSuspects attaches.
 */
#include "engine/run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>

#include "engine/arithmetic.h"
#include "engine/broadening.h"
#include "engine/conversions.h"
#include "engine/dump.h"
#include "engine/number_text.h"

namespace engine {
namespace {

std::string WholeNumberText(double wholeNumber) {
  char buffer[400];
  // Fixed notation with no decimals prints the count whole, 25001 rather than 2.5001e+04.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, wholeNumber, std::chars_format::fixed, 0).ptr;
  return std::string(buffer, end);
}

void WriteSpectrumLine(DumpFiles& dump, bool inLog, double frequency, double intensity) {
  char line[2 * kNumberTextCapacity + 1];
  int length = WriteExponentNumberText(frequency, line);
  line[length++] = ',';
  length += WriteExponentNumberText(intensity, line + length);
  dump.Csv.WriteLine(std::string_view(line, static_cast<std::size_t>(length)));
  if (inLog) dump.Log.WriteLine(std::string_view(line, static_cast<std::size_t>(length)));
}

// The error a run raises for an arithmetic fault: with its likely causes.
[[noreturn]] void RethrowWithSuspects(std::exception_ptr fault, const ParameterSet& values) {
  // RunFault is caught first because it is itself an ArithmeticError: a fault that already names
  // its suspects passes through instead of being wrapped again.
  try {
    std::rethrow_exception(fault);
  } catch (const RunFault&) {
    throw;
  } catch (const ArithmeticError& error) {
    throw WithSuspects(error, values);
  }
}

}  // namespace

RunFault WithSuspects(const ArithmeticError& fault, const ParameterSet& values) {
  std::vector<std::pair<std::string, double>> suspects;
  const Model& model = values.GetModel();
  // FINC is named only when the model has that key and it is exactly zero, the divisor of the
  // point count.
  if (model.Find("FINC") != nullptr && values["FINC"] == 0) suspects.emplace_back("FINC", 0.0);
  for (const std::string& key : model.FaultSuspects(values)) suspects.emplace_back(key, values[key]);
  return RunFault(fault, std::move(suspects));
}

std::int32_t CountPoints(const ParameterSet& values) {
  const double FMIN = values["FMIN"], FMAX = values["FMAX"], FINC = values["FINC"];
  double quotient = 0;
  // Clearing the flags first makes CheckArithmetic judge this quotient alone; FINC = 0 gives an
  // infinite or NaN quotient and raises ArithmeticError here.
  ClearArithmeticFlags(&quotient);
  quotient = (FMAX - FMIN) / FINC;
  CheckArithmetic(&quotient);
  // N = trunc((FMAX - FMIN) / FINC) + 1. A count below 1 would sweep away
  // from FMAX, so that no point of the range were stored.
  const double count = std::trunc(quotient) + 1;
  // FMIN 0, FMAX 25000, FINC 1: quotient 25000, count 25001, refused; FINC 2 gives 12501 and runs.
  if (count > kMaxPointCount) {
    throw RunRefused("Too many data points " + WholeNumberText(count) +
                     " \r\nMax 25001 - increase frequency increment or reduce range");
  }
  // trunc goes toward zero: FMIN 10.5, FMAX 10, FINC 1 gives quotient -0.5 and count 1, one point;
  // FMAX 5 gives count -4 and the first message.
  if (count < 1) {
    throw RunRefused(FMAX < FMIN
                         ? "No data points: Frequency Max. is below Frequency Min."
                         : "No data points: Frequency Increment is negative while Frequency Max. is above Frequency "
                           "Min.");
  }
  return static_cast<std::int32_t>(count);
}

RunResult Run(const ParameterSet& values, const RunOptions& options) {
  const Model& model = values.GetModel();
  std::optional<DumpFiles> dump;
  if (!options.dumpDirectory.empty()) dump.emplace(options.dumpDirectory);
  model.Check(values);

  RunResult result{values};
  try {
    const std::unique_ptr<Solution> solution = model.Build(values, dump ? &dump->Log : nullptr);
    std::int32_t count = 0;
    try {
      count = CountPoints(values);
    } catch (const RunRefused&) {
      if (dump) dump->Close();
      throw;
    }
    const std::vector<double> frequencies = model.SweepFrequencies(values, count);
    const auto start = std::chrono::steady_clock::now();
    solution->PrepareSolver(frequencies, options.solve);
    result.frequency.resize(frequencies.size());
    result.intensity.resize(frequencies.size());
    const SweepOutcome outcome =
        solution->Evaluate(frequencies, result.frequency.data(), result.intensity.data(), options.threads);
    // Points past the fault are dropped: with 1001 frequencies and a fault at the 301st, both
    // vectors keep the first 300.
    result.frequency.resize(static_cast<std::size_t>(outcome.completed));
    result.intensity.resize(static_cast<std::size_t>(outcome.completed));
    // The instrument's Gaussian acts on the whole spectrum; a sweep cut
    // short by a fault is left as computed.
    if (!outcome.fault) {
      BroadenGaussian(result.frequency, result.intensity, GaussianBroadeningOf(values), options.threads);
    }
    // The dump takes the points in sweep order, up to the first one that
    // faulted.
    if (dump) {
      for (std::size_t k = 0; k < result.frequency.size(); ++k) {
        WriteSpectrumLine(*dump, model.SpectrumLinesInLog(), result.frequency[k], result.intensity[k]);
      }
    }
    if (outcome.fault) {
      // With no point to keep, the raw fault is thrown and the outer handler attaches its
      // suspects.
      if (outcome.completed == 0) std::rethrow_exception(outcome.fault);
      // RethrowWithSuspects never returns; catching it stores the RunFault in the result, with
      // pointCount set and method, report and timing left at their defaults.
      try {
        RethrowWithSuspects(outcome.fault, values);
      } catch (...) {
        result.fault = std::current_exception();
      }
      result.pointCount = count;
      return result;
    }
    if (dump) dump->Close();
    result.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    result.pointCount = count;
    result.method = solution->Method();
    result.report = solution->Report();
    result.allPopulationsObserved = solution->AllPopulationsObserved();
    result.unknowns = solution->Unknowns();
  } catch (const RunFault&) {
    throw;
  } catch (const ArithmeticError& error) {
    throw WithSuspects(error, values);
  }
  return result;
}

// No point count is taken, so any frequencies work; the frequencies Evaluate writes are discarded,
// and a fault at any point is thrown.
std::vector<double> Simulate(const ParameterSet& values, std::span<const double> frequencies, int threads,
                             const SolveOptions& options) {
  const Model& model = values.GetModel();
  model.Check(values);
  std::vector<double> tableFrequency(frequencies.size()), intensity(frequencies.size());
  try {
    const std::unique_ptr<Solution> solution = model.Build(values, nullptr);
    solution->PrepareSolver(frequencies, options);
    const SweepOutcome outcome = solution->Evaluate(frequencies, tableFrequency.data(), intensity.data(), threads);
    if (outcome.fault) RethrowWithSuspects(outcome.fault, values);
    BroadenGaussian(frequencies, intensity, GaussianBroadeningOf(values), threads);
  } catch (const RunFault&) {
    throw;
  } catch (const ArithmeticError& error) {
    throw WithSuspects(error, values);
  }
  return intensity;
}

std::vector<double> ScanValues(double from, double to, int count, bool logarithmic) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    // One value gives t = 0 and just `from`; zero or fewer give none. Logarithmic 0.001 to 0.1 in
    // 3 gives 0.001, 0.001 * 100^0.5 and 0.1.
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    double v = logarithmic ? from * std::pow(to / from, t) : from + (to - from) * t;
    if (i == 0) v = from;
    if (i == count - 1 && count > 1) v = to;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 12).ptr;
    // Printing with 12 significant digits and reading back turns a middle value one bit away from
    // 0.01 into 0.01 itself.
    values.push_back(TextToFloat(std::string_view(text, static_cast<std::size_t>(end - text))));
  }
  return values;
}

std::string ShortestValueText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::vector<ScanRun> RunScan(const ParameterSet& values, std::string_view key, std::span<const double> scanValues,
                             const ScanOptions& options) {
  // Each index writes only its own slot of runs, so the parallel chunks share nothing but the
  // finished counter.
  std::vector<ScanRun> runs(scanValues.size());
  std::atomic<std::size_t> finished{0};
  RunChunks(static_cast<std::int32_t>(scanValues.size()), options.threads, [&](std::int32_t i) {
    ScanRun& run = runs[static_cast<std::size_t>(i)];
    run.value = scanValues[static_cast<std::size_t>(i)];
    run.valueText = ShortestValueText(run.value);
    // A cancelled run returns before the counter, so `done` is not called for it.
    if (options.cancel != nullptr && options.cancel->load()) {
      run.failure = "Cancelled";
      return;
    }
    ParameterSet runValues = values;
    runValues.Set(key, run.value);
    try {
      // The keys that follow the scanned one go with it; a scan through a
      // key that follows another is refused by the run (they disagree).
      if (const Parameter* scanned = runValues.GetModel().Find(key);
          scanned != nullptr && runValues.GetModel().Leader(runValues, *scanned) == nullptr) {
        FollowLeaders(runValues);
      }
      // The runs share the cores: each sweep stays on the thread of its run.
      RunResult result = Run(runValues, {1, options.solve, {}});
      // A sweep cut short by a fault is rethrown, so the scan records it as a failure, not as a
      // result.
      if (result.Completed()) {
        run.result = std::move(result);
      } else {
        std::rethrow_exception(result.fault);
      }
    } catch (const Error& error) {
      run.error = std::current_exception();
      run.failure = error.what();
    }
    // The atomic increment gives each finishing run its own count, 1 to n in finishing order.
    const std::size_t count = ++finished;
    if (options.done) options.done(count);
  });
  return runs;
}

}  // namespace engine
