#include "models/polylex/sweep.h"

#include <algorithm>
#include <exception>

#include "engine/sweep.h"

namespace polylex {
namespace {

// The Schur form solves up to 128 points per LAPACK call; a chunk of fewer
// would waste its blocks. A point of the pole expansion costs well under a
// microsecond: its chunks are worth a thread only for long sweeps. The
// Hessenberg form passes over its matrix once per eight points, each pass a
// tenth of a millisecond or more: two passes are worth a thread.
constexpr std::size_t kSmallestChunk = 128;
constexpr std::size_t kSmallestPoleChunk = 8192;
constexpr std::size_t kSmallestHessenbergChunk = 16;

std::size_t SmallestChunk(Method method) {
  switch (method) {
    case Method::PoleExpansion:
      return kSmallestPoleChunk;
    case Method::Hessenberg:
      return kSmallestHessenbergChunk;
    default:
      return kSmallestChunk;
  }
}

}  // namespace

std::vector<double> Sweep(const SweepSolver& solver, std::span<const double> frequencies) {
  std::vector<double> intensity(frequencies.size());
  solver.Evaluate(frequencies, intensity);
  return intensity;
}

std::vector<double> SweepOnCores(const SweepSolver& solver, std::span<const double> frequencies, int threads) {
  const std::size_t n = frequencies.size();
  std::vector<double> intensity(n);
  const std::size_t smallest = SmallestChunk(solver.Report().method);
  if (threads == 1 || n <= smallest) {
    solver.Evaluate(frequencies, intensity);
    return intensity;
  }
  const std::size_t cores = static_cast<std::size_t>(threads > 0 ? threads : engine::HardwareThreads());
  const std::size_t chunks = std::min(4 * cores, (n + smallest - 1) / smallest);
  if (chunks <= 1) {
    solver.Evaluate(frequencies, intensity);
    return intensity;
  }
  std::vector<std::exception_ptr> faults(chunks);
  engine::RunChunks(static_cast<std::int32_t>(chunks), threads, [&](std::int32_t chunk) {
    const std::size_t begin = n * static_cast<std::size_t>(chunk) / chunks;
    const std::size_t end = n * static_cast<std::size_t>(chunk + 1) / chunks;
    try {
      solver.Evaluate(frequencies.subspan(begin, end - begin), std::span(intensity).subspan(begin, end - begin));
    } catch (...) {
      faults[static_cast<std::size_t>(chunk)] = std::current_exception();
    }
  });
  for (const std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
  return intensity;
}

}  // namespace polylex
