// A command run as a script runs it, as a benchmark: start-up, the work, the
// output (thrown away), exit.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

// A started command, its output thrown away.
class Started {
 public:
  explicit Started(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (pid_ != 0) Succeeded();
  }

  // Waits for the command's end: whether it started and exited with status 0.
  bool Succeeded() {
    if (pid_ == 0) return false;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = 0;
};

// Runs the command once per iteration; the benchmark fails on a non-zero exit.
inline void RunProcess(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state) {
    if (!Started(command).Succeeded()) {
      state.SkipWithError("the command failed");
      break;
    }
  }
}

// Runs a fit (or any command that exits 0 only when it succeeded) once per
// iteration, with the processor time of the child, user and system, as the
// counter cpu_s: a fit's derivative spectra may run on several threads even
// where its sweeps run on one.
inline void RunFitProcess(benchmark::State& state, const std::vector<std::string>& command) {
  double cpu = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (!Started(command).Succeeded()) {
      state.SkipWithError("the fit failed or does not explain the data");
      break;
    }
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
    cpu += seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

}  // namespace bench
