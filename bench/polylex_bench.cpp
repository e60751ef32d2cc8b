// The N-spin model on one thread: whole runs of the default systems (model,
// system, solver choice with its dense checks, sweep) and the parts of a run;
// the program as a whole process (`cwnmr polylex`, start-up included), and a
// fit of an ABCD spectrum.
//   ./build/bench/bench_polylex --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_common.h"
#include "engine/run.h"
#include "fitting/spectrum_fit.h"
#include "models/polylex/description.h"
#include "models/polylex/solver.h"
#include "models/polylex/sweep.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

namespace {

using namespace polylex;
using polylex_support::SweepPoints;

// The default system of N spins over the default 80 Hz, in `count` steps
// (count + 1 points, as the three-spin sweep counts them).
RunParameters Defaults(int N, int count) {
  RunParameters p = polylex_support::Defaults();
  p.N = N;
  p.FINC = (p.FMAX - p.FMIN) / count;
  p.FMAX = p.FMIN + (count - 0.5) * p.FINC;  // a quotient of count - 0.5 truncates to count - 1
  return p;
}

SolverOptions With(Method method) {
  SolverOptions options;
  options.method = method;
  return options;
}

// A whole run on one thread: the engine's, which chooses the method itself.
void Run(benchmark::State& state, int N, int count) {
  const engine::ParameterSet values = polylex_support::ValuesOf(Defaults(N, count));
  engine::RunResult run{values};
  for (auto _ : state) {
    run = engine::Run(values, {1});
    benchmark::DoNotOptimize(run.intensity.data());
  }
  state.SetLabel(run.report);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.frequency.size()));
}

// The steps of a run with the method forced, which no run offers: model,
// system, the solver's preparation with its dense checks, the sweep.
void ForcedRun(benchmark::State& state, int N, int count, Method method) {
  const RunParameters p = Defaults(N, count);
  const auto frequencies = SweepPoints(p);
  std::string report;
  for (auto _ : state) {
    const polylex_support::Prepared prepared(p);
    const SweepSolver solver = prepared.Solver(frequencies, method);
    benchmark::DoNotOptimize(Sweep(solver, frequencies).data());
    report = solver.Report().Text();
  }
  state.SetLabel(report);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frequencies.size()));
}

// The set-up of a run: model and system, then each solver's preparation
// without the dense checks.
void Prepare(benchmark::State& state, int N, Method method) {
  const RunParameters p = Defaults(N, 800);
  const auto frequencies = SweepPoints(p);
  SolverOptions options = With(method);
  options.checkPoints = 0;
  for (auto _ : state) {
    const Model model(p);
    LiouvilleSystem system = model.Build();
    WriteObservation(system, DefaultObservation(model));
    if (method != Method::Automatic) benchmark::DoNotOptimize(SweepSolver(model, system, frequencies, options));
  }
}

// One point; for the Schur form a call of 128 points, which it solves in blocks.
void Points(benchmark::State& state, int N, Method method, int block) {
  const RunParameters p = Defaults(N, 800);
  const auto frequencies = SweepPoints(p);
  const polylex_support::Prepared prepared(p);
  const SweepSolver solver = prepared.Solver(frequencies, method);
  const std::vector<double> f(frequencies.begin() + 400, frequencies.begin() + 400 + block);
  std::vector<double> signal(block);
  for (auto _ : state) {
    solver.Evaluate(f, signal);
    benchmark::DoNotOptimize(signal.data());
  }
  state.SetItemsProcessed(state.iterations() * block);
}

// A strongly coupled ABCD with one negative coupling, lines about 0.3 Hz
// wide, 801 points, and Gaussian noise of 1 % of the tallest line; the fit
// starts half a hertz or so off in every shift and coupling.
struct AbcdFit {
  engine::ParameterSet start{NSpin()};
  fitting::MeasuredData data;
  std::vector<std::string> vary{"V1", "V2", "V3", "V4", "J12", "J13", "J14", "J23", "J24", "J34"};
};

AbcdFit MakeAbcdFit() {
  AbcdFit fit;
  const engine::ParameterSet truth = testing_support::Values(
      NSpin(), {{"N", "4"}, {"V1", "605.3"}, {"V2", "614.8"}, {"V3", "627.1"}, {"V4", "641.6"}, {"J12", "7.2"},
                {"J13", "-1.8"}, {"J14", "0.9"}, {"J23", "6.4"}, {"J24", "2.3"}, {"J34", "8.1"}, {"FMIN", "592"},
                {"FMAX", "656"}, {"FINC", "0.08"}});
  fit.data.x = NSpin().SweepFrequencies(truth, engine::CountPoints(truth));
  fit.data.y = engine::Simulate(truth, fit.data.x);
  double top = 0;
  for (double y : fit.data.y) top = std::max(top, std::abs(y));
  std::mt19937_64 random(20261217);
  std::normal_distribution<double> noise(0, 0.01 * top);
  for (double& y : fit.data.y) y += noise(random);
  const double offset[10] = {0.5, -0.6, 0.4, -0.5, 0.4, -0.3, 0.3, -0.4, 0.3, -0.4};
  fit.start = truth;
  for (std::size_t k = 0; k < fit.vary.size(); ++k) fit.start.Set(fit.vary[k], truth[fit.vary[k]] + offset[k]);
  return fit;
}

void Fit(benchmark::State& state, int threads) {
  const AbcdFit fit = MakeAbcdFit();
  fitting::FitOptions options;
  options.threads = threads;
  fitting::FitResult result;
  for (auto _ : state) {
    result = fitting::FitSpectrum(fit.start, fit.data, fit.vary, options);
    benchmark::DoNotOptimize(result.parameters.data());
  }
  state.SetLabel(std::to_string(result.evaluations) + " spectra, V1 " + fitting::RoundTripText(result.parameters[0].value) +
                 ", J13 " + fitting::RoundTripText(result.parameters[5].value));
}

int Register() {
  for (int N : {3, 4, 5}) {
    const std::string n = std::to_string(N);
    benchmark::RegisterBenchmark(("PolylexRun/N" + n + "/801").c_str(), Run, N, 800)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexRunSchur/N" + n + "/801").c_str(), ForcedRun, N, 800, Method::Schur)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/ModelAndSystem").c_str(), Prepare, N, Method::Automatic)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/Schur").c_str(), Prepare, N, Method::Schur)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexSetUp/N" + n + "/PoleExpansion").c_str(), Prepare, N, Method::PoleExpansion)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/PoleExpansion").c_str(), Points, N, Method::PoleExpansion, 1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/SchurBlock").c_str(), Points, N, Method::Schur, 128)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PolylexPoint/N" + n + "/Dense").c_str(), Points, N, Method::Dense, 1)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PolylexRun/N5/25001", Run, 5, 25000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PolylexRunSchur/N5/25001", ForcedRun, 5, 25000, Method::Schur)
      ->Unit(benchmark::kMillisecond);

  for (int threads : {1, 0}) {
    const std::string suffix = threads == 1 ? "/threads:1" : "/threads:all";
    benchmark::RegisterBenchmark(("PolylexFit/ABCD/10" + suffix).c_str(), Fit, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }

  // The whole process: 801 points of the default four- and five-spin
  // systems, 25001 points of five spins, and systems of equivalent spins,
  // on one core and on all.
  const std::string cwnmr = CWNMR_PATH;
  const auto process = [&](const std::string& name, std::vector<std::string> arguments) {
    for (const char* threads : {"1", "0"}) {
      std::vector<std::string> command{cwnmr, "polylex"};
      command.insert(command.end(), arguments.begin(), arguments.end());
      command.insert(command.end(), {"--csv", "/dev/null"});
      if (std::string(threads) == "1") command.insert(command.end(), {"--threads", "1"});
      benchmark::RegisterBenchmark(("PolylexProcess/" + name + (std::string(threads) == "1" ? "/threads:1" : "/threads:all")).c_str(),
                                   [command](benchmark::State& state) { bench::RunProcess(state, command); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  };
  process("OnePoint/N2", {"N=2", "FMIN=600", "FMAX=600"});
  process("N4/801", {"N=4"});
  process("N5/801", {"N=5"});
  process("N5/25001", {"N=5", "FINC=0.0032001"});
  // Groups of equivalent spins: an ethyl group (A3X2, 200 unknowns instead
  // of 1024) over 5000 points, targets 50 ms on one core; a propyl group
  // (A3M2X2, seven spins, 2000 unknowns) over 4801 points, target 1 s.
  process("A3X2/5000", {"N=5", "EQ=123,45", "V1=620", "V4=640", "J14=7", "FMIN=600", "FMAX=649.98", "FINC=0.01"});
  process("A3M2X2/4801",
          {"N=7", "EQ=123,45,67", "V1=100", "V4=140", "V6=300", "J14=7", "J46=6", "FMIN=80", "FMAX=320", "FINC=0.05"});
  // Two sites of four spins in exchange (2 x 256 unknowns) over the default
  // 801 steps, site B with shifts and couplings of its own: target 0.2 s on
  // one core.
  process("TwoSites/N4/801", {"N=4", "SITES=2", "PB=0.3", "KAB=20", "V1B=615", "V2B=628", "V4B=645", "J12B=8",
                              "J34B=4", "MAP=2134"});
  return 0;
}
const int registered = Register();

}  // namespace

// As the programs run: BLAS on the calling thread, Ceres Solver's log quiet.
int main(int argc, char** argv) {
  polylex::UseSingleThreadedBlas();
  const fitting::QuietSolverLog quiet;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
