// Physics of the N-spin spectra: lines at the transitions of the static
// Hamiltonian, invariance under relabelling the spins, the trace of the
// populations, and the per-spin observations.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "models/polylex/basis.h"
#include "models/polylex/sweep.h"
#include "tests/polylex/polylex_support.h"

namespace {

using namespace polylex;
using polylex_support::GeneralParameters;
using polylex_support::LargestMagnitude;

struct Line {
  double nu;         // Hz
  double intensity;  // |<i| F+ |j>|^2
};

// The allowed transitions (Delta M = 1) of H = sum V_X IzX + sum J_XY IX.IY
// in Hz, each M block diagonalised on its own; lines closer than 1e-6 Hz are
// one line with the summed intensity.
std::vector<Line> Transitions(const RunParameters& p) {
  const Basis basis(p.N);
  const int N = p.N, L = basis.Levels();
  auto twiceM = [&](int level) {
    int sum = 0;
    for (int s = 1; s <= N; ++s) sum += basis.TwiceM(level, s);
    return sum;
  };
  Eigen::MatrixXd H = Eigen::MatrixXd::Zero(L, L);
  for (int a = 1; a <= L; ++a) {
    for (int x = 1; x <= N; ++x) {
      H(a - 1, a - 1) += p.V[x - 1] * basis.TwiceM(a, x) / 2.0;
      for (int y = x + 1; y <= N; ++y) {
        H(a - 1, a - 1) += p.J[PairIndex(x, y)] * basis.TwiceM(a, x) * basis.TwiceM(a, y) / 4.0;
      }
    }
    for (int b = 1; b <= L; ++b) {  // flip-flop of spins x < y: J/2
      std::vector<int> differ;
      for (int s = 1; s <= N; ++s) {
        if (basis.TwiceM(a, s) != basis.TwiceM(b, s)) differ.push_back(s);
      }
      if (differ.size() == 2 && basis.TwiceM(a, differ[0]) == -basis.TwiceM(a, differ[1])) {
        H(a - 1, b - 1) = p.J[PairIndex(differ[0], differ[1])] / 2;
      }
    }
  }
  // Eigenstates of each M block, as columns over all levels.
  struct State {
    double energy;
    int twiceM;
    Eigen::VectorXd vector;
  };
  std::vector<State> states;
  for (int m = -N; m <= N; m += 2) {
    std::vector<int> levels;
    for (int a = 1; a <= L; ++a) {
      if (twiceM(a) == m) levels.push_back(a);
    }
    Eigen::MatrixXd block(levels.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      for (std::size_t j = 0; j < levels.size(); ++j) block(i, j) = H(levels[i] - 1, levels[j] - 1);
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solved(block);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      Eigen::VectorXd v = Eigen::VectorXd::Zero(L);
      for (std::size_t i = 0; i < levels.size(); ++i) v(levels[i] - 1) = solved.eigenvectors()(i, k);
      states.push_back({solved.eigenvalues()(k), m, v});
    }
  }
  Eigen::MatrixXd Fplus = Eigen::MatrixXd::Zero(L, L);
  for (int a = 1; a <= L; ++a) {
    for (int b = 1; b <= L; ++b) {
      const int x = basis.FlippedSpin(a, b);
      if (x != 0 && basis.TwiceM(a, x) > 0) Fplus(a - 1, b - 1) = 1;
    }
  }
  std::vector<Line> lines;
  for (const State& upper : states) {
    for (const State& lower : states) {
      if (upper.twiceM != lower.twiceM + 2) continue;
      const double amplitude = upper.vector.dot(Fplus * lower.vector);
      lines.push_back({upper.energy - lower.energy, amplitude * amplitude});
    }
  }
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.nu < b.nu; });
  std::vector<Line> merged;
  for (const Line& line : lines) {
    if (!merged.empty() && line.nu - merged.back().nu < 1e-6)
      merged.back().intensity += line.intensity;
    else
      merged.push_back(line);
  }
  return merged;
}

// Narrow lines (about 0.002 Hz half width) and a field far below saturation.
RunParameters NarrowLines(RunParameters p) {
  for (int s = 0; s < p.N; ++s) p.F[s] = 0.05, p.Q[s] = 0.01, p.DN[s] = 0;
  for (int k = 0; k < kMaxPairs; ++k) p.C[k] = 0, p.DP[k] = 0.005;
  p.DV = 0.001;
  p.RFF = 0.001;
  return p;
}

// Every strong line, where no other line within 0.05 Hz blurs it, has a peak
// within 0.01 Hz (a parabola through the top three points of a 0.0005 Hz
// sweep around it); every peak of a 0.002 Hz sweep over the whole spectrum
// lies within 0.01 Hz of a line.
void ExpectPeaksAtTheTransitions(const RunParameters& p) {
  const auto lines = Transitions(p);
  double strongest = 0;
  for (const Line& line : lines) strongest = std::max(strongest, line.intensity);

  const Model model(p);
  LiouvilleSystem system = model.Build();
  WriteObservation(system, DefaultObservation(model));
  std::vector<double> coarse;
  for (double f = p.FMIN; f <= p.FMAX; f += 0.002) coarse.push_back(f);
  const SweepSolver solver(model, system, coarse);

  int checked = 0;
  for (const Line& line : lines) {
    if (line.intensity < 0.05 * strongest) continue;
    const bool blurred = std::any_of(lines.begin(), lines.end(), [&](const Line& other) {
      return &other != &line && other.intensity > 1e-3 * strongest && std::fabs(other.nu - line.nu) < 0.05;
    });
    if (blurred) continue;
    const double step = 0.0005;
    std::vector<double> f, signal(81);
    for (int k = 0; k <= 80; ++k) f.push_back(line.nu - 40 * step + k * step);
    solver.Evaluate(f, signal);
    const auto top = std::max_element(signal.begin(), signal.end()) - signal.begin();
    ASSERT_GT(top, 0) << line.nu;
    ASSERT_LT(top, 80) << line.nu;
    const double below = signal[top - 1], at = signal[top], above = signal[top + 1];
    const double peak = f[top] + 0.5 * step * (below - above) / (below - 2 * at + above);
    EXPECT_NEAR(peak, line.nu, 0.01);
    ++checked;
  }
  EXPECT_GE(checked, 12) << solver.Report().Text();

  std::vector<double> intensity(coarse.size());
  solver.Evaluate(coarse, intensity);
  const double top = LargestMagnitude(intensity);
  for (std::size_t k = 1; k + 1 < coarse.size(); ++k) {
    if (intensity[k] > 0.01 * top && intensity[k] > intensity[k - 1] && intensity[k] >= intensity[k + 1]) {
      const bool explained = std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
        return line.intensity > 1e-3 * strongest && std::fabs(coarse[k] - line.nu) <= 0.01;
      });
      EXPECT_TRUE(explained) << "peak at " << coarse[k] << " is no transition";
    }
  }
}

TEST(PolylexPhysics, PeaksOfAnAbcdLieAtTheTransitions) {
  RunParameters p = NarrowLines(GeneralParameters(4));
  const double V[4] = {600, 613, 629, 648};
  std::copy(V, V + 4, p.V);
  // 12 13 14 23 24 34, strongly coupled where the shifts are close.
  p.J[PairIndex(1, 2)] = 7.1, p.J[PairIndex(1, 3)] = -2.3, p.J[PairIndex(1, 4)] = 0.6;
  p.J[PairIndex(2, 3)] = 5.4, p.J[PairIndex(2, 4)] = 1.7, p.J[PairIndex(3, 4)] = 8.9;
  p.FMIN = 585, p.FMAX = 665;
  ExpectPeaksAtTheTransitions(p);
}

TEST(PolylexPhysics, PeaksOfAnA2B2LieAtTheTransitions) {
  // Two pairs of magnetically equivalent spins: degenerate lines sum.
  RunParameters p = NarrowLines(GeneralParameters(4));
  p.V[0] = p.V[1] = 620, p.V[2] = p.V[3] = 650;
  p.J[PairIndex(1, 2)] = 15, p.J[PairIndex(3, 4)] = 12;
  p.J[PairIndex(1, 3)] = p.J[PairIndex(1, 4)] = p.J[PairIndex(2, 3)] = p.J[PairIndex(2, 4)] = 6.5;
  p.FMIN = 600, p.FMAX = 670;
  ExpectPeaksAtTheTransitions(p);
}

TEST(PolylexPhysics, RelabellingTheSpinsLeavesTheSpectrum) {
  const struct {
    int N;
    std::vector<int> order;
    double finc;
  } cases[] = {{3, {3, 1, 2}, 0.1}, {4, {3, 1, 4, 2}, 0.1}, {5, {5, 3, 1, 2, 4}, 2.0}};
  for (const auto& c : cases) {
    RunParameters p = GeneralParameters(c.N);
    p.FINC = c.finc;
    const RunParameters r = polylex_support::Relabelled(p, c.order);
    const engine::RunResult original = polylex_support::Run(p), relabelled = polylex_support::Run(r);
    EXPECT_LT(polylex_support::RelativeDeviation(relabelled.intensity, original.intensity), 1e-9) << c.N;
    // Each spin's own lines go with it.
    const int spin = 2;
    const auto own = polylex_support::SpinObserved(spin), moved = polylex_support::SpinObserved(c.order[spin - 1]);
    EXPECT_LT(polylex_support::RelativeDeviation(polylex_support::Run(r, moved).intensity,
                                                 polylex_support::Run(p, own).intensity),
              1e-9)
        << c.N;
  }
}

TEST(PolylexPhysics, PopulationsSumToTheTraceWeight) {
  for (int N = 2; N <= 5; ++N) {
    RunParameters p = GeneralParameters(N);
    p.RFF = 20;  // a saturating field moves the populations far from equilibrium
    p.FINC = N == 5 ? 4 : 0.5;
    const engine::RunResult s = polylex_support::Run(p, polylex_support::AllPopulations(N));
    EXPECT_EQ(s.allPopulationsObserved, true);
    for (double sum : s.intensity) EXPECT_NEAR(sum, 1.0, 1e-9) << N << ": " << s.report;
  }
}

TEST(PolylexPhysics, TheSpinsLinesAddUpToTheDefaultObservation) {
  const RunParameters p = GeneralParameters(4);
  const engine::RunResult all = polylex_support::Run(p);
  std::vector<double> sum(all.intensity.size(), 0.0);
  for (int spin = 1; spin <= 4; ++spin) {
    const engine::RunResult own = polylex_support::Run(p, polylex_support::SpinObserved(spin));
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += own.intensity[k];
  }
  EXPECT_LT(polylex_support::RelativeDeviation(sum, all.intensity), 1e-10);
}

}  // namespace
