#include "models/polylex/sweep.h"

namespace polylex {

std::vector<double> Sweep(const SweepSolver& solver, std::span<const double> frequencies) {
  std::vector<double> intensity(frequencies.size());
  solver.Evaluate(frequencies, intensity);
  return intensity;
}

Spectrum Calculate(const RunParameters& p, const ObservationChoice& observation, const SolverOptions& options) {
  CheckSpinCount(p.N);
  Spectrum spectrum;
  spectrum.frequency = SweepFrequencies(p);
  const Model model(p);
  const Observation weights = MakeObservation(model, observation);
  LiouvilleSystem system = model.Build();
  WriteObservation(system, weights);
  const SweepSolver solver(model, system, spectrum.frequency, options);
  spectrum.report = solver.Report();
  spectrum.intensity = Sweep(solver, spectrum.frequency);
  return spectrum;
}

}  // namespace polylex
