// polylex: two to five spins, up to eight in groups of equivalent spins.
#include <string>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/number_text.h"
#include "models/polylex/description.h"
#include "programs/program.h"

namespace programs {
namespace {

using engine::GeneralNumberText;
using polylex::kMaxPairs;
using polylex::PairSpins;

std::string PairName(int index) {
  const polylex::SpinPair pair = PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

std::string FinishMessage(const engine::RunResult& result) {
  return "Calculation Finished\r\nSolved " + std::to_string(result.unknowns) + " simultaneous equations at each of " +
         std::to_string(result.pointCount) + " points\r\nNow Plot or Print\r\n\r\nCalculation time " +
         std::to_string(result.milliseconds) + " ms\r\nMethod: " + result.method;
}

// The family's wording: the normalisation, sweep, N, field and window
// across the top; then in two columns the spin system on the left (shifts,
// couplings, correlations) and the relaxation on the right (random fields,
// scalar fields, dipolar correlations, dipolar modulation fields with their
// squares per 2 pi in Hz). Only the spins and pairs of the run's N are listed.
display::Listing Listing(const engine::ParameterSet& values) {
  const polylex::RunParameters run = polylex::RunParametersOf(values);
  const int N = run.N;
  polylex::CheckSpinCount(N);
  std::vector<int> pairs;
  for (int k = 0; k < kMaxPairs; ++k) {
    if (PairSpins(k).y <= N) pairs.push_back(k);
  }

  // The squares of the fields per 2 pi, the rates they give in Hz.
  struct Derived {
    double nutation;
    double F[polylex::kMaxSpins], Q[polylex::kMaxSpins], DP[kMaxPairs];
  } d{};
  engine::ClearArithmeticFlags(&d);
  d.nutation = display::NutationFrequency(run.RFF);
  for (int s = 0; s < N; ++s) {
    d.F[s] = display::PerTwoPi(run.F[s] * run.F[s]);
    d.Q[s] = display::PerTwoPi(run.Q[s] * run.Q[s]);
  }
  for (int k : pairs) d.DP[k] = display::PerTwoPi(run.DP[k] * run.DP[k]);
  engine::CheckArithmetic(&d);

  display::Listing listing;
  auto& left = listing.left;
  auto& right = listing.right;
  int row = 0;
  left.push_back({row++, "Normalisation Factor = " + GeneralNumberText(run.FNORM)});
  left.push_back({row++, "Frequency Min. =" + GeneralNumberText(run.FMIN) + ":  Max. =" + GeneralNumberText(run.FMAX) +
                             ":  Increment =" + GeneralNumberText(run.FINC)});
  left.push_back({row++, "Number of Spins =" + std::to_string(N) +
                             (run.groups.empty() ? "" : ":  Equivalent Spins =" + engine::GroupsText(run.groups))});
  left.push_back({row++, display::RadioFrequencyLine(run.RFF, d.nutation)});
  left.push_back({row++, "Spectrometer Window =" + GeneralNumberText(run.DV) + "  Hz"});
  ++row;
  for (int s = 1; s <= N; ++s) {
    left.push_back({row++, "Frequency V" + std::to_string(s) + " =" + GeneralNumberText(run.V[s - 1]) + "  Hz"});
  }
  ++row;
  for (int k : pairs) {
    left.push_back({row++, "Scalar coupling J" + PairName(k) + " =" + GeneralNumberText(run.J[k]) + "  Hz"});
  }
  ++row;
  for (int k : pairs) {
    const polylex::SpinPair pair = PairSpins(k);
    left.push_back({row++, "Correlation of Random Fields at " + std::to_string(pair.x) + "&" + std::to_string(pair.y) +
                               " =" + GeneralNumberText(run.C[k])});
  }

  // The relaxation beside the spin system, below the general lines, which
  // take the width of the page.
  row = 6;
  for (int s = 1; s <= N; ++s) {
    const std::string n = std::to_string(s);
    right.push_back({row++, display::FieldLine("Random Field at nucleus " + n + " =", run.F[s - 1],
                                               "F" + n + "*F" + n, d.F[s - 1])});
  }
  ++row;
  for (int s = 1; s <= N; ++s) {
    const std::string n = std::to_string(s);
    right.push_back({row++, display::FieldLine("Scalar II field (Quadrupolar) at nucleus " + n + " =", run.Q[s - 1],
                                               "Q" + n + "*Q" + n, d.Q[s - 1])});
  }
  ++row;
  for (int s = 1; s <= N; ++s) {
    right.push_back({row++, "Dipolar correlation DN" + std::to_string(s) + "=" + GeneralNumberText(run.DN[s - 1])});
  }
  ++row;
  for (int k : pairs) {
    const std::string name = "DP" + PairName(k);
    right.push_back(
        {row++, display::FieldLine("Dipolar modulation Field " + name + "=", run.DP[k], name + "*" + name, d.DP[k])});
  }
  return listing;
}

}  // namespace

const Program& Polylex() {
  static const Program program{"polylex", &polylex::NSpin, display::Spins::Three, &FinishMessage, &Listing};
  return program;
}

}  // namespace programs
