// The N-spin system (N = 2 ... 5, up to 8 in groups of equivalent spins) as a model of the engine: its keys, its
// elements and its run.
#pragma once

#include "engine/model.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"

namespace polylex {

const engine::Model& NSpin();

// The run values of a parameter set of NSpin().
RunParameters RunParametersOf(const engine::ParameterSet& values);

// "pole expansion, estimated error 3E-13": the method and its estimated
// error to one significant digit; the reason for a fallback follows.
std::string MethodText(const SolverReport& report);

}  // namespace polylex
