// The points of a sweep on every core.
//
// The points of a sweep are independent of each other: each one sets its own
// per-point cells on a copy of the run's system and solves it. They are split
// into contiguous chunks that the threads of one pool take in turn (the
// calling thread among them). Each thread works on a copy of its own (the
// system and, where the model has one, the solver's once-per-run state), and
// a point's result depends only on the point and those copies as the run
// made them, so every point gets exactly the operations it would get in a
// plain loop and the results are the same bits for any number of threads.
//
// The pool's threads are made once per process, when a loop first asks for
// them (a run too short to gain makes none), as many as the process may use
// cores, and they wait for work between loops: a fit or a scan of hundreds of
// sweeps starts no thread of its own. They end when the process exits.
//
// A point that faults (an arithmetic fault, say) ends the sweep as a plain
// loop would have ended it: every point before the first faulty one is
// computed, and the fault reported is that of the first faulty point. Points
// beyond it may or may not have been computed; callers keep only the ones
// before it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

struct SweepOptions {
  int threads = 0;  // 0: every core, for sweeps long enough to gain; N: N threads; 1: a plain loop
};

struct SweepOutcome {
  std::int32_t completed = 0;  // points 0 .. completed-1 were computed
  std::exception_ptr fault;    // what point `completed` raised, when one did
};

// The number of cores a sweep with threads = 0 uses.
int HardwareThreads();

// Runs runChunk(0 .. chunks-1) on up to `threads` threads of the pool (0:
// every core), the calling thread among them, and returns when all are done;
// the first exception a chunk raises is raised again here. Called from a
// chunk of another such loop (the sweep of one run in a parallel scan), it
// runs on the calling thread: the cores are busy already. Loops started at
// once from several threads share the pool's threads.
void RunChunks(std::int32_t chunks, int threads, const std::function<void(std::int32_t)>& runChunk);

// The same, telling each chunk which of the loop's threads runs it: worker 0
// is the calling thread, the others are numbered from 1 in the order they
// join, all below `threads` (or HardwareThreads() for 0). A worker runs one
// chunk at a time, so what it keeps under its number needs no lock.
void RunChunksOnWorkers(std::int32_t chunks, int threads,
                        const std::function<void(std::int32_t chunk, int worker)>& runChunk);

// Whether the calling thread runs a chunk of such a loop (or is the loop's
// caller, taking part in it): a loop started here runs on this thread. Each
// module that links the engine (cwnmr's plug-ins) has a pool of its own;
// work handed from a chunk to code of another module (a fit's difference to
// the model's sweep) is told to stay on its thread by its thread count.
bool InsideParallelLoop();

// Whether the process has started the pool's threads: a loop has asked for
// more than its own thread. Work that gains from threads only when they are
// there already (the text of a long table) asks this, so that a process that
// runs on one thread stays on one.
bool PoolStarted();

// Evaluates points 0 .. count-1: evaluate(workspace, k) for each, where each
// thread has a workspace made by make() (the calling thread one for all its
// points). evaluate raises to report a fault of point k; a point's result
// must depend only on the point and the workspace as make() made it.
template <class MakeWorkspace, class Evaluate>
SweepOutcome ParallelSweep(std::int32_t count, const SweepOptions& options, MakeWorkspace&& make,
                           Evaluate&& evaluate) {
  SweepOutcome outcome;
  if (count <= 0) return outcome;

  // The first points run on the calling thread, and what they take tells
  // whether the rest are worth threads: starting them costs a fraction of a
  // millisecond, which a sweep of a few thousand two-spin points does not repay.
  constexpr std::int32_t kProbe = 64;
  constexpr double kWorthThreadsSeconds = 2e-3;
  auto workspace = make();
  const auto serial = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t k = from; k < to; ++k) {
      try {
        evaluate(workspace, k);
      } catch (...) {
        outcome.completed = k;
        outcome.fault = std::current_exception();
        return false;
      }
    }
    outcome.completed = to;
    return true;
  };
  const std::int32_t probe = options.threads == 1 ? count : std::min(count, kProbe);
  const auto start = std::chrono::steady_clock::now();
  if (!serial(0, probe) || probe == count) return outcome;
  const double perPoint = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / probe;
  // Threads asked for by number are used; every core only where it pays.
  const int threads = options.threads > 0 ? options.threads : HardwareThreads();
  if (threads == 1 || (options.threads == 0 && perPoint * (count - probe) < kWorthThreadsSeconds)) {
    serial(probe, count);
    return outcome;
  }

  // Each thread copies the workspace once, so a chunk costs no more than its
  // points: small chunks keep every thread busy to the end of the sweep, even
  // where one of them starts late or is held up by other work on the core.
  constexpr std::int32_t kSmallestChunk = 32;
  constexpr std::int32_t kChunksPerThread = 32;
  const std::int32_t rest = count - probe;
  const std::int32_t chunks =
      std::min<std::int32_t>(kChunksPerThread * threads, (rest + kSmallestChunk - 1) / kSmallestChunk);

  // The first faulty point so far only ever moves down: a chunk stops at a
  // point beyond it, so every point below the final one has been computed.
  std::atomic<std::int32_t> firstFault{count};
  struct Fault {
    std::int32_t point = -1;
    std::exception_ptr error;
  };
  std::vector<Fault> faults(static_cast<std::size_t>(chunks));
  // The calling thread goes on with the workspace of the first points; the
  // others make theirs with their first chunk.
  using Workspace = decltype(make());
  std::vector<std::optional<Workspace>> workspaces(static_cast<std::size_t>(threads));
  const auto runChunk = [&](std::int32_t chunk, int worker) {
    const auto begin = probe + static_cast<std::int32_t>(std::int64_t{rest} * chunk / chunks);
    const auto end = probe + static_cast<std::int32_t>(std::int64_t{rest} * (chunk + 1) / chunks);
    if (begin >= firstFault.load(std::memory_order_relaxed)) return;
    auto& own = workspaces[static_cast<std::size_t>(worker)];
    if (worker != 0 && !own) own.emplace(make());
    Workspace& space = worker == 0 ? workspace : *own;
    for (std::int32_t k = begin; k < end; ++k) {
      if (k >= firstFault.load(std::memory_order_relaxed)) return;
      try {
        evaluate(space, k);
      } catch (...) {
        faults[static_cast<std::size_t>(chunk)] = {k, std::current_exception()};
        std::int32_t seen = firstFault.load();
        while (k < seen && !firstFault.compare_exchange_weak(seen, k)) {
        }
        return;
      }
    }
  };
  RunChunksOnWorkers(chunks, threads, runChunk);

  outcome.completed = firstFault.load();
  for (const Fault& fault : faults) {
    if (fault.point == outcome.completed) outcome.fault = fault.error;
  }
  return outcome;
}

}  // namespace engine
