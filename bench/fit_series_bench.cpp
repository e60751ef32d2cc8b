// Activation parameters from a temperature series as a user runs them:
// `cwnmr fit PROGRAM --series LIST --eyring KEY` as a whole process (start,
// reading five spectra, the global fit, the separate fits, the report), on
// one core.
//   ./build/bench/bench_fit_series
// The spectra are the programs' own at five temperatures from DH = 60
// kJ/mol and DS = -15 J/(mol K), with noise of 1 % of the series' largest
// value from a fixed seed, written to a folder of their own when the
// benchmark starts; the fit starts from DH = 45, DS = 0. A fit that fails
// or does not explain the data fails its benchmark.
//
//   TwoSpin   duolex: an AB pair 20 Hz apart (J = 4 Hz) exchanging its sites,
//             RT the mean life; 1201 points over 60 Hz; 270, 290, 303, 320
//             and 345 K run from slow exchange (k = 2.3 1/s) through
//             coalescence (k = 48 1/s) to fast (k = 1000 1/s).
//   RingFlip  polylex, N = 4: two geminal pairs whose axial and equatorial
//             protons trade places (XPERM = 2143, XRATE the rate), 30 and
//             20 Hz apart, 801 points; registered only where the model has
//             the exchange keys.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_common.h"
#include "engine/run.h"
#include "fitting/series_fit.h"
#include "models/polylex/description.h"
#include "models/polylex/solver.h"
#include "models/two_spin.h"
#include "tests/test_support.h"

namespace {

using testing_support::KeyTexts;

struct SeriesCase {
  const char* name;
  const char* program;
  const engine::Model& (*model)();
  KeyTexts system;       // everything but the rate
  const char* rateKey;
  double lo, hi, step;   // the measured points
};

const engine::Model& Duolex() { return duolex::TwoSpin(); }

const std::vector<double> kKelvin{270, 290, 303, 320, 345};

std::string Shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The series of a case in `folder`, and its list.
std::filesystem::path WriteSeries(const SeriesCase& series, const std::filesystem::path& folder) {
  const engine::ParameterSet system = testing_support::Values(series.model(), series.system);
  const engine::Parameter& rate = *system.GetModel().Find(series.rateKey);
  std::vector<double> x;
  for (int k = 0; series.lo + k * series.step <= series.hi + series.step / 2; ++k) x.push_back(series.lo + k * series.step);
  std::vector<std::vector<double>> spectra;
  double largest = 0;
  for (double kelvin : kKelvin) {
    engine::ParameterSet values = system;
    values.Set(rate.key, fitting::RateKeyValue(rate.quantity, fitting::EyringRate(60, -15, kelvin)));
    spectra.push_back(engine::Simulate(values, x, 0));
    for (double v : spectra.back()) largest = std::max(largest, std::abs(v));
  }
  std::mt19937_64 random(20261217);
  std::normal_distribution<double> gauss(0, 0.01 * largest);
  const std::filesystem::path list = folder / (std::string(series.name) + ".txt");
  std::ofstream names(list);
  for (std::size_t j = 0; j < kKelvin.size(); ++j) {
    const std::string file = std::string(series.name) + "-" + Shortest(kKelvin[j]) + ".csv";
    std::ofstream out(folder / file);
    for (std::size_t k = 0; k < x.size(); ++k) out << Shortest(x[k]) << ',' << Shortest(spectra[j][k] + gauss(random)) << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + file);
    names << file << ' ' << Shortest(kKelvin[j]) << '\n';
  }
  if (!names.flush()) throw std::runtime_error("cannot write " + list.string());
  return list;
}

void RegisterAll(const std::filesystem::path& folder) {
  const std::vector<SeriesCase> cases = {
      {"TwoSpin",
       "duolex",
       Duolex,
       {{"WO", "0"}, {"DELTA", "20"}, {"AJB", "4"}, {"FMIN", "-30"}, {"FMAX", "30"}},
       "RT",
       -30,
       30,
       0.05},
      {"RingFlip",
       "polylex",
       polylex::NSpin,
       {{"N", "4"},
        {"V1", "2800"},
        {"V2", "2830"},
        {"V3", "2860"},
        {"V4", "2880"},
        {"J12", "-13"},
        {"J34", "-13"},
        {"J13", "11"},
        {"J24", "3"},
        {"J14", "4"},
        {"J23", "4"},
        {"DV", "0.3"},
        {"XPERM", "2143"},
        {"FMIN", "2760"},
        {"FMAX", "2920"}},
       "XRATE",
       2760,
       2920,
       0.2},
  };
  for (const SeriesCase& series : cases) {
    if (series.model().Find(series.rateKey) == nullptr) {
      std::fprintf(stderr, "bench_fit_series: %s has no key %s; SeriesFitProcess/%s is not run\n", series.program,
                   series.rateKey, series.name);
      continue;
    }
    const std::filesystem::path list = WriteSeries(series, folder);
    std::vector<std::string> command{CWNMR_PATH, "fit",     series.program, "--series", list.string(),
                                     "--eyring", series.rateKey, "DH=45",  "DS=0",   "--threads", "1"};
    for (const auto& [key, text] : series.system) command.push_back(key + "=" + text);
    benchmark::RegisterBenchmark((std::string("SeriesFitProcess/") + series.name).c_str(),
                                 [command](benchmark::State& state) { bench::RunFitProcess(state, command); })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  polylex::UseSingleThreadedBlas();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char folder[] = "/tmp/bench_fit_series.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("bench_fit_series: a folder for the spectra");
    return 1;
  }
  RegisterAll(folder);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
