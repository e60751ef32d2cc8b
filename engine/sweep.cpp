#include "engine/sweep.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {
namespace {

using ChunkWork = std::function<void(std::int32_t, int)>;

// Set on the pool's threads, and on a calling thread while it takes part in
// a loop: a loop started there (the sweep of one run of a scan) finds the
// cores busy already and runs on the thread that started it. In the static
// TLS block even where this file is part of a plug-in that is loaded later:
// a flag of the dynamic kind is allocated at the first use on each thread,
// which LeakSanitizer's scan of the threads at exit does not survive.
[[gnu::tls_model("initial-exec")]] thread_local bool insideParallelLoop = false;

// Set when the process is exiting: a loop started after that (from the
// destructor of a static object) runs on its own thread.
std::atomic<bool> poolEnded{false};

// Threads of the standard library that wait for loops. A loop is a job: its
// caller offers it, takes chunks itself, and helpers that are free join it
// until it has as many workers as it asked for; the caller returns once every
// helper that joined has left it.
class Pool {
 public:
  // The threads are started here, each by a call that returns at once: the
  // caller of the first loop goes to work while they come up (on a virtual
  // machine a thread's first run on an idle core may wait milliseconds) and
  // they join the loop as they arrive.
  explicit Pool(int helpers) {
    helpers_.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i) {
      try {
        helpers_.emplace_back([this] { Help(); });
      } catch (const std::system_error&) {
        break;  // the process may have no more threads: the loops use those it has
      }
    }
  }

  // At the process's end: the helpers end as they wake. The process does not
  // wait for them (on a virtual machine waking a sleeping thread may take
  // milliseconds, which a process of one run would spend doing nothing); the
  // pool is never destroyed, so a helper that wakes late finds it whole.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The threads a loop can have: the helpers and its caller.
  int Capacity() const { return static_cast<int>(helpers_.size()) + 1; }

  void Run(std::int32_t chunks, int workers, const ChunkWork& work) {
    Job job(work, chunks, workers);
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(&job);
    }
    if (workers - 1 >= static_cast<int>(helpers_.size())) {
      wake_.notify_all();
    } else {
      for (int i = 1; i < workers; ++i) wake_.notify_one();
    }
    const bool outer = insideParallelLoop;
    insideParallelLoop = true;
    TakeChunks(job, 0);
    insideParallelLoop = outer;
    {
      std::unique_lock lock(mutex_);
      jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
      left_.wait(lock, [&] { return job.helping == 0; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
  }

 private:
  struct Job {
    Job(const ChunkWork& work, std::int32_t chunks, int workers) : work(&work), chunks(chunks), workers(workers) {}
    const ChunkWork* work;
    std::int32_t chunks;
    int workers;                         // the most it may have, its caller included
    std::atomic<std::int32_t> next{0};   // the next chunk to take
    int joined = 1;                      // workers so far, its caller included (under mutex_)
    int helping = 0;                     // helpers inside it now (under mutex_)
    std::exception_ptr failure;          // the first exception of a chunk (under mutex_)
  };

  // Chunks until none is left; after an exception the others stop at their
  // next chunk.
  void TakeChunks(Job& job, int worker) {
    for (std::int32_t chunk; (chunk = job.next.fetch_add(1, std::memory_order_relaxed)) < job.chunks;) {
      try {
        (*job.work)(chunk, worker);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!job.failure) job.failure = std::current_exception();
        job.next.store(job.chunks, std::memory_order_relaxed);
      }
    }
  }

  // A job that a helper can join: chunks left and room for a worker.
  Job* OpenJob() const {
    for (Job* job : jobs_) {
      if (job->joined < job->workers && job->next.load(std::memory_order_relaxed) < job->chunks) return job;
    }
    return nullptr;
  }

  void Help() {
    insideParallelLoop = true;
    std::unique_lock lock(mutex_);
    while (true) {
      Job* job = nullptr;
      wake_.wait(lock, [&] { return (job = OpenJob()) != nullptr || stopping_; });
      if (job == nullptr) return;  // stopping, and no loop waits for help
      const int worker = job->joined++;
      ++job->helping;
      lock.unlock();
      TakeChunks(*job, worker);
      lock.lock();
      if (--job->helping == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // helpers: a loop to join, or the end
  std::condition_variable left_;  // callers: the last helper has left a loop
  std::vector<Job*> jobs_;        // loops that helpers may still join
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

std::atomic<bool> poolStarted{false};

// The pool of the process: made by the first loop that wants more than its
// own thread, told to stop when the process exits. A child made by fork()
// has none of its parent's threads: it leaves the parent's pool untouched
// and makes one of its own if it wants one.
class ProcessPool {
 public:
  static ProcessPool& Get() {
    static ProcessPool* const owner = new ProcessPool;  // outlives every static object that might run a loop
    return *owner;
  }

  Pool& Started() {
    const std::lock_guard lock(mutex_);
    if (pool_ == nullptr) {
      static const bool registered = [] {
        ::pthread_atfork([] { Get().mutex_.lock(); }, [] { Get().mutex_.unlock(); },
                         [] {
                           ProcessPool& owner = Get();
                           if (owner.pool_ != nullptr) owner.inherited_ = owner.pool_;  // its threads are not here
                           owner.pool_ = nullptr;
                           poolStarted = false;
                           owner.mutex_.unlock();
                         });
        std::atexit([] {
          poolEnded = true;
          ProcessPool& owner = Get();
          const std::lock_guard lock(owner.mutex_);
          if (owner.pool_ != nullptr) owner.pool_->Stop();
        });
        return true;
      }();
      (void)registered;
      pool_ = new Pool(HardwareThreads() - 1);  // never destroyed: see Pool::Stop
      poolStarted = true;
    }
    return *pool_;
  }

 private:
  ProcessPool() = default;
  std::mutex mutex_;
  Pool* pool_ = nullptr;
  Pool* inherited_ = nullptr;  // in a child of fork(): the parent's pool, left as it was
};

}  // namespace

int HardwareThreads() {
  static const int threads = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
  }();
  return threads;
}

bool InsideParallelLoop() { return insideParallelLoop; }

bool PoolStarted() { return poolStarted.load(std::memory_order_relaxed) && !poolEnded; }

void RunChunksOnWorkers(std::int32_t chunks, int threads, const ChunkWork& runChunk) {
  if (threads <= 0) threads = HardwareThreads();
  const auto wanted = static_cast<int>(std::min<std::int64_t>(threads, chunks));
  if (insideParallelLoop || wanted <= 1 || poolEnded) {
    for (std::int32_t chunk = 0; chunk < chunks; ++chunk) runChunk(chunk, 0);
    return;
  }
  Pool& pool = ProcessPool::Get().Started();
  const int workers = std::min(wanted, pool.Capacity());
  if (workers <= 1) {
    for (std::int32_t chunk = 0; chunk < chunks; ++chunk) runChunk(chunk, 0);
    return;
  }
  pool.Run(chunks, workers, runChunk);
}

void RunChunks(std::int32_t chunks, int threads, const std::function<void(std::int32_t)>& runChunk) {
  RunChunksOnWorkers(chunks, threads, [&runChunk](std::int32_t chunk, int) { runChunk(chunk); });
}

}  // namespace engine
