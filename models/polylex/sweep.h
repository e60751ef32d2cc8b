// Sweeps of the N-spin system: a list of frequencies through a prepared
// solver, and a whole run from its parameters.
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
// for the pole expansion, whose points cost less than a thread's start),
// each one call of Evaluate, whose blocks keep the Schur form fast. Every point
// gets the operations it would get on one thread with the same chunks. A
// fault raises the error of the first chunk that faulted.
std::vector<double> SweepOnCores(const SweepSolver& solver, std::span<const double> frequencies, int threads);

struct Spectrum {
  std::vector<double> frequency, intensity;  // the run's points, Hz
  SolverReport report;
};

// One run: N and the sweep are checked and the observation is made before
// anything is computed (InputError for N outside 2 ... 5, a sweep without
// points or with more than 25000, an element that does not exist); then the
// system is built, the solver chosen and the sweep run.
Spectrum Calculate(const RunParameters& p, const ObservationChoice& observation = {},
                   const SolverOptions& options = {});

// The signal of the run's system at any frequencies (Hz, rising or falling;
// a fit's measured points), the points on `threads` threads as SweepOnCores
// spreads them. The sweep of p is not used: the solver's choice looks at
// these frequencies. Throws InputError for N outside 2 ... 5 or an element
// that does not exist, ArithmeticError for a fault.
std::vector<double> Simulate(const RunParameters& p, const ObservationChoice& observation,
                             std::span<const double> frequencies, const SolverOptions& options = {}, int threads = 0,
                             SolverReport* report = nullptr);

}  // namespace polylex
