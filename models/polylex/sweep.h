// Sweeps of the N-spin system: a list of frequencies through a prepared
// solver, on the calling thread or on the process's threads.
#pragma once

#include <span>
#include <vector>

#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"

namespace polylex {

// The signal at each frequency, in order, on the calling thread.
std::vector<double> Sweep(const SweepSolver& solver, std::span<const double> frequencies);

// The same on `threads` threads (0: every core; inside a parallel loop such as
// the runs of a scan, the calling thread, whose fellows have the cores): the
// frequencies are split into contiguous chunks of at least 128 points (8192
// for the pole expansion, whose points cost less than a thread's start, 16
// for the Hessenberg form, whose points cost a fraction of a millisecond),
// each one call of Evaluate, whose blocks keep the Schur form fast. Every point
// gets the operations it would get on one thread with the same chunks. A
// fault raises the error of the first chunk that faulted.
std::vector<double> SweepOnCores(const SweepSolver& solver, std::span<const double> frequencies, int threads);

}  // namespace polylex
