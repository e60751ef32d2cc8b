// The sweep on several threads gives the bits of the plain loop, and a fault
// ends it where the plain loop would have ended; the simulation at arbitrary
// frequencies gives the run's bits at the run's own points.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "programs/program.h"
#include "tests/process_support.h"
#include "tests/test_support.h"

namespace {

using testing_support::Values;

struct Outcome {
  std::int32_t count = 0;
  std::vector<std::uint64_t> frequency, intensity;  // the points kept, as bits
  std::string error;
  std::string finish;  // the finish message up to its time
};

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

// One run on `threads` threads.
Outcome RunOn(const programs::Program& program, const engine::ParameterSet& values, int threads) {
  Outcome outcome;
  try {
    const engine::RunResult result = engine::Run(values, {threads});
    outcome.count = result.pointCount;
    outcome.frequency = Bits(result.frequency);
    outcome.intensity = Bits(result.intensity);
    if (result.Completed()) {
      const std::string finish = program.finishMessage(result);
      outcome.finish = finish.substr(0, finish.find("time"));
    } else {
      std::rethrow_exception(result.fault);
    }
  } catch (const engine::Error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

void ExpectTheSameOnEveryThreadCount(const programs::Program& program, const engine::ParameterSet& values,
                                     const char* what) {
  const Outcome serial = RunOn(program, values, 1);
  for (int threads : {2, 3, 8, 0}) {
    const Outcome parallel = RunOn(program, values, threads);
    EXPECT_EQ(parallel.count, serial.count) << what << ", " << threads << " threads";
    EXPECT_EQ(parallel.error, serial.error) << what << ", " << threads << " threads";
    EXPECT_EQ(parallel.finish, serial.finish) << what << ", " << threads << " threads";
    EXPECT_TRUE(parallel.frequency == serial.frequency) << what << ", " << threads << " threads";
    EXPECT_TRUE(parallel.intensity == serial.intensity) << what << ", " << threads << " threads";
  }
}

const programs::Program& Duolex() { return programs::Duolex(); }
const programs::Program& Trilex() { return programs::Trilex(); }

TEST(SweepThreads, EveryThreadCountGivesTheBitsOfThePlainLoop) {
  ExpectTheSameOnEveryThreadCount(Duolex(), Values(Duolex().model()), "two-spin defaults");
  ExpectTheSameOnEveryThreadCount(Duolex(), Values(Duolex().model(), {{"PHASE", "30"}, {"FINC", "0.0009"}}),
                                  "two-spin, 22223 points with dispersion");
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model()), "three-spin defaults");
  // A strong field makes single-quantum rows pivots of the first steps: the
  // sweep then solves every point in full instead of from the remainder.
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model(), {{"RFF", "100000"}}), "three-spin in full");
  ExpectTheSameOnEveryThreadCount(Trilex(), Values(Trilex().model(), {}, "P11,P22,P33,P44,P55,P66,P77,P88"),
                                  "three-spin populations");
}

TEST(SweepThreads, AFaultEndsThePointsBeforeTheFirstFaultyPoint) {
  // From about point 2300 on, the double-quantum cell 4 Pi f overflows: the
  // run keeps the points before it, and the error is that point's.
  const auto twoSpin = Values(Duolex().model(), {{"FMIN", "1.2e307"}, {"FMAX", "1.7e307"}, {"FINC", "1e303"}});
  const Outcome serial = RunOn(Duolex(), twoSpin, 1);
  ASSERT_EQ(serial.error, "Floating point overflow");
  ASSERT_EQ(serial.count, 5000);
  EXPECT_GT(serial.frequency.size(), 2000u);
  EXPECT_LT(serial.frequency.size(), 2500u);
  ExpectTheSameOnEveryThreadCount(Duolex(), twoSpin, "two-spin overflow");

  // Here the triple-quantum cell 2 Pi (nu - 3 f) overflows from about point 1500.
  const auto threeSpin = Values(Trilex().model(), {{"FMIN", "8e306"}, {"FMAX", "1.3e307"}, {"FINC", "1e303"}});
  const Outcome serialThree = RunOn(Trilex(), threeSpin, 1);
  ASSERT_EQ(serialThree.error, "Floating point overflow");
  EXPECT_GT(serialThree.frequency.size(), 1000u);
  EXPECT_LT(serialThree.frequency.size(), 2000u);
  ExpectTheSameOnEveryThreadCount(Trilex(), threeSpin, "three-spin overflow");
}

// The run's own sweep points, f as the model places them, through the
// simulation: the bits of the run.
void ExpectSimulationGivesTheRunBits(const engine::ParameterSet& values) {
  const engine::RunResult run = engine::Run(values);
  ASSERT_TRUE(run.Completed());
  const std::vector<double> f = values.GetModel().SweepFrequencies(values, run.pointCount);
  for (int threads : {1, 0}) {
    const std::vector<double> spectrum = engine::Simulate(values, f, threads);
    ASSERT_EQ(spectrum.size(), f.size());
    for (std::size_t k = 0; k < f.size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(spectrum[k]), std::bit_cast<std::uint64_t>(run.intensity[k]))
          << "point " << k;
    }
  }
}

TEST(Simulation, GivesTheRunBitsAtTheRunPointsAndAnyFrequencyElsewhere) {
  ExpectSimulationGivesTheRunBits(Values(Duolex().model()));
  ExpectSimulationGivesTheRunBits(Values(Trilex().model()));
  ExpectSimulationGivesTheRunBits(Values(Trilex().model(), {}, "P12Re,P58Im,P11"));

  // Frequencies in any order, repeated: each is its own point.
  const engine::ParameterSet values = Values(Duolex().model());
  const std::vector<double> f = {3.5, -2, 3.5, 0.123456789};
  const auto spectrum = engine::Simulate(values, f);
  EXPECT_EQ(spectrum[0], spectrum[2]);
  const std::vector<double> one = {0.123456789};
  EXPECT_EQ(engine::Simulate(values, one)[0], spectrum[3]);

  // A fault names its likeliest cause, as the run's does.
  try {
    engine::Simulate(Values(Duolex().model(), {{"RT", "0"}}), f);
    ADD_FAILURE() << "no error";
  } catch (const engine::RunFault& fault) {
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
    EXPECT_EQ(fault.Suspects(), (std::vector<std::pair<std::string, double>>{{"RT", 0}}));
  }
}

// The threads of the pool: made once, reused by every loop, shared by loops
// started from several threads, ended with the process.

int ProcessThreads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// The pool's threads come up while the first loop runs: the process's
// threads once they have all come up (or what there is after ten seconds).
int ProcessThreadsOnceUp(int expected) {
  for (int wait = 0; wait < 1000 && ProcessThreads() != expected; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ProcessThreads();
}

// What the chunks of one loop saw: the thread of each worker number, and
// whether two chunks ever ran under one number at once.
struct Workers {
  std::mutex mutex;
  std::vector<std::set<std::thread::id>> threads;
  std::vector<std::atomic<int>> busy;
  std::atomic<bool> overlapped{false};
  explicit Workers(int count) : threads(static_cast<std::size_t>(count)), busy(static_cast<std::size_t>(count)) {}
  void Seen(int worker) {
    if (busy[static_cast<std::size_t>(worker)]++ != 0) overlapped = true;
    {
      const std::lock_guard lock(mutex);
      threads[static_cast<std::size_t>(worker)].insert(std::this_thread::get_id());
    }
    volatile double x = 0;
    for (int k = 0; k < 20000; ++k) x = x + 1;  // long enough for the others to join
    --busy[static_cast<std::size_t>(worker)];
  }
};

TEST(SweepPool, LoopsReuseTheThreadsOfThePool) {
  const int cores = engine::HardwareThreads();
  if (cores < 2) GTEST_SKIP() << "one core: every loop runs on its caller's thread";
  std::set<std::thread::id> everyThread;
  for (int loop = 0; loop < 50; ++loop) {
    const int threads = loop % 2 == 0 ? 0 : 3;
    Workers workers(cores);
    std::vector<std::atomic<int>> runs(64);
    engine::RunChunksOnWorkers(64, threads, [&](std::int32_t chunk, int worker) {
      ASSERT_GE(worker, 0);
      ASSERT_LT(worker, threads == 0 ? cores : threads);
      ++runs[static_cast<std::size_t>(chunk)];
      workers.Seen(worker);
    });
    for (const auto& count : runs) ASSERT_EQ(count, 1) << "loop " << loop;
    EXPECT_FALSE(workers.overlapped) << "loop " << loop;
    // Worker 0 is the caller (when it came to a chunk before the others took
    // them all); each number is one thread within a loop.
    EXPECT_TRUE(workers.threads[0].empty() || *workers.threads[0].begin() == std::this_thread::get_id());
    for (const auto& seen : workers.threads) {
      EXPECT_LE(seen.size(), 1u) << "loop " << loop;
      everyThread.insert(seen.begin(), seen.end());
    }
  }
  EXPECT_LE(static_cast<int>(everyThread.size()), cores);
}

TEST(SweepPool, ALoopInsideALoopRunsOnItsCallersThread) {
  std::atomic<int> inner{0}, elsewhere{0};
  engine::RunChunks(16, 0, [&](std::int32_t) {
    const auto outer = std::this_thread::get_id();
    engine::RunChunksOnWorkers(8, 0, [&](std::int32_t, int worker) {
      ++inner;
      if (std::this_thread::get_id() != outer || worker != 0) ++elsewhere;
    });
  });
  EXPECT_EQ(inner, 16 * 8);
  EXPECT_EQ(elsewhere, 0);
}

TEST(SweepPool, AnErrorOfAChunkReachesTheCallerAndThePoolGoesOn) {
  std::atomic<int> started{0};
  try {
    engine::RunChunks(1000, 0, [&](std::int32_t chunk) {
      ++started;
      if (chunk == 3) throw std::runtime_error("chunk 3");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "chunk 3");
  }
  EXPECT_LT(started, 100);  // the others stopped at their next chunk
  std::atomic<int> runs{0};
  engine::RunChunks(1000, 0, [&](std::int32_t) { ++runs; });
  EXPECT_EQ(runs, 1000);
}

// Loops started at once from several threads (a fit in the background and a
// Calculate in the window) each run all their chunks, once, and the sweeps
// keep their bits.
TEST(SweepPool, LoopsFromSeveralThreadsAtOnceShareThePool) {
  const auto inputs = Values(Trilex().model(), {{"FINC", "0.02"}});
  const Outcome serial = RunOn(Trilex(), inputs, 1);
  std::vector<std::thread> callers;
  std::vector<Outcome> outcomes(3);
  std::atomic<int> wrongCounts{0};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    callers.emplace_back([&, i] {
      outcomes[i] = RunOn(Trilex(), inputs, 0);
      for (int loop = 0; loop < 20; ++loop) {
        std::atomic<int> runs{0};
        engine::RunChunks(100, 0, [&](std::int32_t) { ++runs; });
        if (runs != 100) ++wrongCounts;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrongCounts, 0);
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.count, serial.count);
    EXPECT_TRUE(outcome.intensity == serial.intensity);
  }
}

// A child made by fork() has none of its parent's threads: its sweeps make a
// pool of its own and give the parent's bits.
TEST(SweepPool, AChildProcessMakesItsOwnThreads) {
  const auto inputs = Values(Trilex().model(), {{"FINC", "0.02"}});
  const Outcome parent = RunOn(Trilex(), inputs, 0);  // the parent's pool is up
  const std::string child = testing_support::InChild([&] {
    const Outcome outcome = RunOn(Trilex(), inputs, 0);
    std::atomic<int> runs{0};
    engine::RunChunks(100, 0, [&](std::int32_t) { ++runs; });
    return std::string(outcome.intensity == parent.intensity && runs == 100 ? "same bits" : "different") + ", " +
           std::to_string(ProcessThreadsOnceUp(engine::HardwareThreads())) + " threads";
  });
  EXPECT_EQ(child, "same bits, " + std::to_string(engine::HardwareThreads()) + " threads");
}

// In a process of its own: runs that do not use threads start none (a
// one-point run, any run on one thread); the
// first long run starts the pool, the next ones start no more; and the
// process ends normally with the pool's threads waiting for work.
TEST(SweepPool, ThreadsAreMadeOnlyForRunsThatUseThemAndEndWithTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [] {
    const int atStart = ProcessThreads();
    const auto onePoint = Values(Duolex().model(), {{"FMIN", "0"}, {"FMAX", "0"}});
    const auto long3 = Values(Trilex().model(), {{"FINC", "0.01"}});
    RunOn(Duolex(), onePoint, 0);
    RunOn(Trilex(), long3, 1);
    if (ProcessThreads() != atStart) std::_Exit(2);
    RunOn(Trilex(), long3, 0);
    const int withPool = ProcessThreadsOnceUp(atStart + engine::HardwareThreads() - 1);
    if (withPool != atStart + engine::HardwareThreads() - 1) std::_Exit(3);
    for (int run = 0; run < 5; ++run) RunOn(Trilex(), long3, 0);
    if (ProcessThreads() != withPool) std::_Exit(4);
    std::exit(0);
  };
  EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

}  // namespace
