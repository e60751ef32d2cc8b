// cwnmr as a whole process, as a script runs it: start-up, the run, the
// output, exit. Beside it /bin/true, the cost of starting any process here.
//   ./build/bench/bench_processes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The 25000-point three-spin run compares with ThreeSpinSweep/Eigen of
// bench_sweeps (Eigen's PartialPivLU on the same 25001 systems).
#include <benchmark/benchmark.h>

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

int RegisterAll() {
  const std::string cwnmr = CWNMR_PATH;
  const std::string cores = std::to_string(std::thread::hardware_concurrency());
  Register("Process/True", {"/bin/true"});
  Register("Process/Cwnmr/OnePoint", {cwnmr, "duolex", "FMIN=0", "FMAX=0", "--csv", "/dev/null"});
  Register("Process/Cwnmr/TwoSpinDefault", {cwnmr, "duolex", "--csv", "/dev/null"});
  Register("Process/Cwnmr/ThreeSpinDefault", {cwnmr, "trilex", "--csv", "/dev/null"});
  Register("Process/Cwnmr/ThreeSpinDefault/threads:1", {cwnmr, "trilex", "--csv", "/dev/null", "--threads", "1"});
  for (const char* threads : {"1", "2", "4"}) {
    Register((std::string("Process/Cwnmr/ThreeSpin25000/threads:") + threads).c_str(),
             {cwnmr, "trilex", "FMIN=600", "FMAX=640", "FINC=0.0016001", "--csv", "/dev/null", "--threads", threads});
  }
  Register(("Process/Cwnmr/ThreeSpin25000/threads:" + cores).c_str(),
           {cwnmr, "trilex", "FMIN=600", "FMAX=640", "FINC=0.0016001", "--csv", "/dev/null", "--threads", cores});
  // 50 runs of the default three-spin system, all cores.
  Register("Process/Cwnmr/ThreeSpinScan50", {cwnmr, "scan", "trilex", "FA=0.3:0.7:50", "--csv", "/dev/null"});
  return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
