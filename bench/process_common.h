// A command run as a script runs it, as a benchmark: start-up, the work, the
// output (thrown away), exit.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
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

}  // namespace bench
