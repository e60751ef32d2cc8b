// Fits of measured-size spectra as a user runs them: `cwnmr fit` as a whole
// process (start-up, reading the file, the fit, the report), on one core
// unless the name says otherwise.
//   ./build/bench/bench_fit_processes
// The measured spectra are the programs' own at the truth below with noise
// of 1 % of their largest magnitude from a fixed seed, written to a folder of
// their own when the benchmark starts; each fit starts off the truth. A fit
// that fails or does not explain the data (exit status 3) fails its
// benchmark.
//
//   ABX             trilex: an AB pair 10 Hz apart and strongly coupled
//                   (JAB = 8.6 Hz), X 274 Hz away (JAX = 4, JBX = 1.5 Hz);
//                   3201 points 0.1 Hz apart (a 400 MHz spectrum's
//                   spacing); the three shifts and three couplings from
//                   0.3 Hz off.
//   ABCD            polylex, N = 4: an ortho-disubstituted ring (ortho 7.5
//                   to 8 Hz, meta 1.2 and 1.5 Hz, para 0.5 Hz); 4001 points;
//                   all ten shifts and couplings from 0.5 Hz off.
//   A3X2            polylex, N = 5 in two groups of equivalent spins (EQ =
//                   123,45): an ethyl group (CH3 at 480 Hz, CH2 at 1440 Hz,
//                   J = 7 Hz) over 1040 Hz in 5001 points; the fit varies
//                   the groups' shifts, their coupling and the window (V1,
//                   V4, J14, DV), the members following their groups.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/process_common.h"
#include "models/polylex/description.h"
#include "models/polylex/solver.h"
#include "tests/fitting/synthetic.h"

namespace {

using testing_support::KeyTexts;

struct FitCase {
  const char* name;
  const char* program;
  const engine::Model& (*model)();
  KeyTexts truth;
  KeyTexts start;  // the keys the fit starts off the truth
  const char* vary;
  double lo, hi, step;  // the measured points
};

const engine::Model& Trilex() { return trilex::ThreeSpin(); }

const std::vector<FitCase>& Cases() {
  static const std::vector<FitCase> cases = {
      {"ABX",
       "trilex",
       Trilex,
       {{"VA", "2800"}, {"VB", "2810"}, {"VC", "3084"}, {"JAB", "8.6"}, {"JAC", "4"}, {"JBC", "1.5"}, {"DV", "0.3"}},
       {{"VA", "2800.3"}, {"VB", "2809.7"}, {"VC", "3084.3"}, {"JAB", "8.3"}, {"JAC", "4.3"}, {"JBC", "1.8"}},
       "VA,VB,VC,JAB,JAC,JBC",
       2780,
       3100,
       0.1},
      {"ABCD",
       "polylex",
       polylex::NSpin,
       {{"N", "4"},
        {"V1", "2800"},
        {"V2", "2830"},
        {"V3", "2870"},
        {"V4", "2900"},
        {"J12", "8.0"},
        {"J13", "1.5"},
        {"J14", "0.5"},
        {"J23", "7.5"},
        {"J24", "1.2"},
        {"J34", "8.0"},
        {"DV", "0.3"}},
       {{"V1", "2800.5"},
        {"V2", "2829.5"},
        {"V3", "2870.5"},
        {"V4", "2899.5"},
        {"J12", "7.5"},
        {"J13", "1"},
        {"J14", "1"},
        {"J23", "8"},
        {"J24", "1.7"},
        {"J34", "7.5"}},
       "V1,V2,V3,V4,J12,J13,J14,J23,J24,J34",
       2770,
       2930,
       0.04},
      {"A3X2",
       "polylex",
       polylex::NSpin,
       {{"N", "5"}, {"EQ", "123,45"}, {"V1", "480"}, {"V4", "1440"}, {"J14", "7"}, {"DV", "0.5"}},
       {{"V1", "480.4"}, {"V4", "1439.6"}, {"J14", "6.7"}, {"DV", "0.7"}},
       "V1,V4,J14,DV",
       440,
       1480,
       0.208},
  };
  return cases;
}

std::string Shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The measured spectrum of a case, as "x,y" lines.
void WriteMeasured(const FitCase& fit, const std::filesystem::path& path) {
  auto truth = testing_support::Values(fit.model(), fit.truth);
  engine::FollowLeaders(truth);  // the members of a group take its values
  const fitting::MeasuredData data = fit_testing::Measured(truth, fit.lo, fit.hi, fit.step, 0.01, 20261217);
  std::ofstream out(path);
  for (std::size_t k = 0; k < data.x.size(); ++k) out << Shortest(data.x[k]) << ',' << Shortest(data.y[k]) << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Command(const FitCase& fit, const std::filesystem::path& measured) {
  std::vector<std::string> command{CWNMR_PATH, "fit", fit.program, measured.string()};
  for (const auto& [key, text] : fit.truth) {
    std::string value = text;
    for (const auto& [startKey, startText] : fit.start) {
      if (startKey == key) value = startText;
    }
    command.push_back(key + "=" + value);
  }
  command.insert(command.end(), {"--vary", fit.vary});
  return command;
}


void RegisterAll(const std::filesystem::path& directory) {
  const std::string cores = std::to_string(std::thread::hardware_concurrency());
  for (const FitCase& fit : Cases()) {
    const auto measured = directory / (std::string(fit.name) + ".csv");
    WriteMeasured(fit, measured);
    const std::vector<std::string> allCores = Command(fit, measured);
    std::vector<std::string> oneCore = allCores;
    oneCore.insert(oneCore.end(), {"--threads", "1"});
    for (const auto& [name, command] : {std::pair{std::string("FitProcess/") + fit.name, oneCore},
                                        std::pair{std::string("FitProcess/") + fit.name + "/threads:" + cores, allCores}}) {
      benchmark::RegisterBenchmark(name.c_str(),
                                   [command](benchmark::State& state) { bench::RunFitProcess(state, command); })
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
}

}  // namespace

// As the programs run: BLAS on the calling thread.
int main(int argc, char** argv) {
  polylex::UseSingleThreadedBlas();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char folder[] = "/tmp/bench_fit_processes.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("bench_fit_processes: a folder for the measured spectra");
    return 1;
  }
  RegisterAll(folder);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
