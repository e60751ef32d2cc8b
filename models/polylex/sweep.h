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

}  // namespace polylex
