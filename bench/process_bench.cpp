// cwnmr as a whole process, as a script runs it: start-up, the run, the
// output, exit. Beside it /bin/true, the cost of starting any process here.
//   ./build/bench/bench_processes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The 25000-point three-spin run compares with ThreeSpinSweep/Eigen of
// bench_sweeps (Eigen's PartialPivLU on the same 25001 systems).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_common.h"

namespace {

void Register(const char* name, std::vector<std::string> command) {
  benchmark::RegisterBenchmark(name, [command](benchmark::State& state) { bench::RunProcess(state, command); })
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The whole-process run on every core (the command as it stands: its sweep
// on every core) against what the machine gives: with
// T_c the wall time of c one-thread copies of the same command started at
// once (c the cores), the machine delivers c runs' work in T_c, so an ideal
// all-core run of one run's work takes T_c / c; the efficiency is
// (T_c / c) / T_all-core, and the all-core run should reach at least 0.8.
// On a machine shared with other work the copies measure what the cores give
// at the time (a virtual machine's 8 cores may give 3.6 cores' worth), so
// each iteration times both, one right after the other, in alternating order.
// The benchmark's time is the all-core run's; the counters give T_c / c
// ("ideal") and the efficiency over all iterations.
void AllCoresAgainstCopies(benchmark::State& state, const std::vector<std::string>& command) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<std::string> oneThread = command;
  oneThread.insert(oneThread.end(), {"--threads", "1"});
  double allCoresTotal = 0, copiesTotal = 0;
  bool copiesFirst = false;
  for (auto _ : state) {
    double allCoresTime = 0, copiesTime = 0;
    for (int part = 0; part < 2; ++part) {
      const auto start = std::chrono::steady_clock::now();
      bool succeeded = true;
      if ((part == 0) == copiesFirst) {
        std::vector<std::unique_ptr<bench::Started>> copies;
        for (int i = 0; i < cores; ++i) copies.push_back(std::make_unique<bench::Started>(oneThread));
        for (auto& copy : copies) succeeded = copy->Succeeded() && succeeded;
        copiesTime = Seconds(std::chrono::steady_clock::now() - start);
      } else {
        succeeded = bench::Started(command).Succeeded();
        allCoresTime = Seconds(std::chrono::steady_clock::now() - start);
      }
      if (!succeeded) {
        state.SkipWithError("the command failed");
        return;
      }
    }
    copiesFirst = !copiesFirst;
    state.SetIterationTime(allCoresTime);
    allCoresTotal += allCoresTime;
    copiesTotal += copiesTime;
  }
  const double ideal = copiesTotal / cores / static_cast<double>(state.iterations());
  state.counters["ideal_ms"] = 1e3 * ideal;
  state.counters["copies_ms"] = 1e3 * copiesTotal / static_cast<double>(state.iterations());
  state.counters["efficiency"] = copiesTotal / cores / allCoresTotal;
  state.SetLabel(std::to_string(cores) + " copies with --threads 1 at once against one run on every core");
}

int RegisterAll() {
  const std::string cwnmr = CWNMR_PATH;
  const std::string cores = std::to_string(std::thread::hardware_concurrency());
  Register("Process/True", {"/bin/true"});
  Register("Process/Cwnmr/OnePoint", {cwnmr, "duolex", "FMIN=0", "FMAX=0", "--csv", "/dev/null"});
  Register("Process/Cwnmr/TwoSpinDefault", {cwnmr, "duolex", "--csv", "/dev/null"});
  Register("Process/Cwnmr/ThreeSpinDefault", {cwnmr, "trilex", "--csv", "/dev/null"});
  Register("Process/Cwnmr/ThreeSpinDefault/threads:1", {cwnmr, "trilex", "--csv", "/dev/null", "--threads", "1"});
  const std::vector<std::string> threeSpin25000 = {cwnmr, "trilex", "FMIN=600", "FMAX=640", "FINC=0.0016001",
                                                   "--csv", "/dev/null"};
  for (const char* threads : {"1", "2", "4"}) {
    auto command = threeSpin25000;
    command.insert(command.end(), {"--threads", threads});
    Register((std::string("Process/Cwnmr/ThreeSpin25000/threads:") + threads).c_str(), command);
  }
  auto allCores = threeSpin25000;
  allCores.insert(allCores.end(), {"--threads", cores});
  Register(("Process/Cwnmr/ThreeSpin25000/threads:" + cores).c_str(), allCores);
  benchmark::RegisterBenchmark("Process/Cwnmr/ThreeSpin25000/AllCoresAgainstCopies",
                               [threeSpin25000](benchmark::State& state) {
                                 AllCoresAgainstCopies(state, threeSpin25000);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  // 50 runs of the default three-spin system, all cores.
  Register("Process/Cwnmr/ThreeSpinScan50", {cwnmr, "scan", "trilex", "FA=0.3:0.7:50", "--csv", "/dev/null"});
  return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
