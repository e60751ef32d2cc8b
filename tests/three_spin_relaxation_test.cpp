// The three-spin relaxation tensor against its closed forms and invariants,
// for random parameter values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "engine/constants.h"
#include "models/three_spin.h"

namespace {

using trilex::RelaxationTensor;
using trilex::RunValues;

// Draws each listed field uniformly from [-1, 1) and DV from [-2, 2), while every other field
// stays zero from value-initialisation; QB and QC are not drawn but derived from QA through RJQAB
// and RJQAC, so they stay consistent with QA.
RunValues RandomRunValues(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  RunValues v{};
  auto& p = v.p;
  for (double* field : {&p.FA, &p.FB, &p.FC, &p.CAB, &p.CAC, &p.CBC, &p.QA, &p.RJQAB, &p.RJQAC, &p.DA, &p.DB,
                        &p.DC, &p.DAB, &p.DAC, &p.DBC}) {
    *field = u(rng);
  }
  p.DV = 2 * u(rng);
  v.QB = p.QA * p.RJQAB;
  v.QC = p.QA * p.RJQAC;
  return v;
}

// BuildRelaxationTensor fills the tensor in place; the tests then read it through R(a, b, c, d),
// with levels numbered 1 to 8.
std::unique_ptr<RelaxationTensor> Build(const RunValues& v) {
  auto tensor = std::make_unique<RelaxationTensor>();
  trilex::BuildRelaxationTensor(v, *tensor);
  return tensor;
}

TEST(RelaxationTensor, MatchesTheClosedForms) {
  // A fixed seed gives the same twenty parameter sets on every run, so a failing trial number can
  // be reproduced.
  std::mt19937_64 rng(2024);
  for (int trial = 0; trial < 20; ++trial) {
    const RunValues v = RandomRunValues(rng);
    const auto& p = v.p;
    const auto tensor = Build(v);
    const auto& R = *tensor;
    // These are the building blocks of the closed forms: squared widths, the products weighted by
    // CAB, CAC and CBC, the squared dipolar terms, the three-factor dipolar products, and the
    // window 2 Pi DV that appears only in coherence widths.
    const double FA2 = p.FA * p.FA, FB2 = p.FB * p.FB, FC2 = p.FC * p.FC;
    const double cAB = p.CAB * p.FA * p.FB, cAC = p.CAC * p.FA * p.FC, cBC = p.CBC * p.FB * p.FC;
    const double AB2 = p.DAB * p.DAB, AC2 = p.DAC * p.DAC, BC2 = p.DBC * p.DBC;
    const double dA = p.DA * p.DAB * p.DAC, dB = p.DB * p.DAB * p.DBC, dC = p.DC * p.DAC * p.DBC;
    const double QA = p.QA, QB = v.QB, QC = v.QC;
    const double window = 2 * engine::Pi * p.DV;
    // Each case names one element by its four levels and gives its expected value.
    const struct {
      int a, b, c, d;
      double expected;
    } cases[] = {
        {1, 1, 2, 2, -(FC2 + 0.75 * AC2 + 0.75 * BC2 + 1.5 * dC)},
        {2, 2, 6, 6, -(FA2 + 0.75 * AB2 + 0.75 * AC2 - 1.5 * dA)},
        {1, 1, 5, 5, -3 * AB2},
        {2, 2, 3, 3, -0.5 * BC2},
        {2, 2, 5, 5, 0},
        {1, 1, 1, 1, FA2 + FB2 + FC2 + 4.5 * (AB2 + AC2 + BC2) + 1.5 * (dA + dB + dC)},
        {1, 2, 1, 2, FA2 + FB2 + 2 * FC2 + 4.5 * AB2 + 4.25 * (AC2 + BC2) + 3.5 * dC + QC * QC + window},
        {2, 6, 2, 6, 2 * FA2 + FB2 + FC2 + 4.25 * (AB2 + AC2) + 2 * BC2 - 3.5 * dA + QA * QA + window},
        {2, 5, 2, 5,
         2 * (FA2 + FB2 + FC2) + 2 * cAB - 2 * cAC - 2 * cBC + 4.5 * AB2 + 2 * (AC2 + BC2) - 1.5 * (dA + dB) +
             1.5 * dC + (QA + QB - QC) * (QA + QB - QC) + window},
        {1, 5, 1, 5,
         2 * FA2 + 2 * FB2 + FC2 + 2 * cAB + 4.5 * AB2 + 4.25 * (AC2 + BC2) + 3.5 * dC + (QA + QB) * (QA + QB) +
             window},
        {1, 8, 1, 8,
         2 * (FA2 + FB2 + FC2) + 2 * (cAB + cAC + cBC) + 4.5 * (AB2 + AC2 + BC2) + 1.5 * (dA + dB + dC) +
             (QA + QB + QC) * (QA + QB + QC) + window},
        {2, 3, 2, 3, FA2 + 2 * FB2 + 2 * FC2 - 2 * cBC + 4.25 * (AB2 + AC2) + 2 * BC2 - 3.5 * dA},
        {2, 3, 3, 2, -0.5 * BC2},
        {1, 1, 2, 3, -(cBC + 0.75 * BC2 + 0.75 * (dA + dB + dC))},
        {1, 2, 1, 3, cBC + 1.75 * BC2 + 2.5 * dA + 0.5 * dB + 0.5 * dC},
        {1, 2, 3, 7, -FB2 - 0.75 * AB2 + 0.75 * BC2},
        {1, 2, 5, 8, -3 * AB2},
        {1, 3, 4, 5, -FA2 + 0.75 * AB2 - 0.75 * AC2},
        {2, 7, 6, 8, -FA2 + 0.75 * AB2 - 0.75 * AC2},
        {3, 6, 3, 6,  // the combination line P36: its scalar term
         R(3, 6, 3, 6) - R.ScalarWidth[2][5] + (QA - QB + QC) * (QA - QB + QC) + window},
    };
    for (const auto& c : cases) {
      // The tolerance is relative, 1e-13 times (1 + |expected|), so expected zeros are held to an
      // absolute 1e-13.
      EXPECT_NEAR(R(c.a, c.b, c.c, c.d), c.expected, 1e-13 * (1 + std::fabs(c.expected)))
          << "R[" << c.a << c.b << "][" << c.c << c.d << "] trial " << trial;
    }
  }
}

TEST(RelaxationTensor, HoldsItsInvariantsForAnyParameters) {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 10; ++trial) {
    const auto tensor = Build(RandomRunValues(rng));
    const auto& R = *tensor;
    for (int a = 1; a <= 8; ++a) {
      for (int b = 1; b <= 8; ++b) {
        for (int c = 1; c <= 8; ++c) {
          for (int d = 1; d <= 8; ++d) {
            // Both pair symmetries and the zero coupling between different coherence orders are
            // compared exactly, not within a tolerance.
            const double r = R(a, b, c, d);
            EXPECT_EQ(R(c, d, a, b), r);
            EXPECT_EQ(R(b, a, d, c), r);
            if (trilex::CoherenceOrder(a, b) != trilex::CoherenceOrder(c, d)) {
              EXPECT_EQ(r, 0.0);
            }
          }
        }
      }
      // Relaxation conserves the total population: the diagonal of level a must be exactly minus
      // the sum of its transfer rates to the other seven levels.
      double transfer = 0;
      for (int c = 1; c <= 8; ++c) {
        if (c != a) transfer += R(a, a, c, c);
      }
      EXPECT_EQ(R(a, a, a, a), -transfer);
    }
  }
}

// Exchanging + and - of all three spins maps the levels 1<->8, 2<->5, 3<->6,
// 4<->7 and leaves the relaxation unchanged.
TEST(RelaxationTensor, IsSymmetricUnderExchangeOfAllSpinStates) {
  // Index 0 is padding, so levels 1 to 8 index the table directly.
  const int flip[9] = {0, 8, 5, 6, 7, 2, 3, 4, 1};
  std::mt19937_64 rng(5);
  const auto tensor = Build(RandomRunValues(rng));
  const auto& R = *tensor;
  for (int a = 1; a <= 8; ++a) {
    for (int b = 1; b <= 8; ++b) {
      for (int c = 1; c <= 8; ++c) {
        for (int d = 1; d <= 8; ++d) {
          EXPECT_NEAR(R(flip[a], flip[b], flip[c], flip[d]), R(a, b, c, d), 1e-14);
        }
      }
    }
  }
}

TEST(RelaxationTensor, WindowAndScalarTermsWidenOnlyTheCoherencesOfNonZeroOrder) {
  std::mt19937_64 rng(11);
  RunValues v = RandomRunValues(rng);
  // Three builds: before, after (DV + 1 and QA + 0.3, with QB and QC re-derived), and windowOnly
  // (DV + 1 alone), so the window's share can be separated from the scalar term's.
  const auto before = Build(v);
  v.p.DV += 1;
  v.p.QA += 0.3;
  v.QB = v.p.QA * v.p.RJQAB;
  v.QC = v.p.QA * v.p.RJQAC;
  const auto after = Build(v);
  v.p.QA -= 0.3;  // only DV changed now
  v.QB = v.p.QA * v.p.RJQAB;
  v.QC = v.p.QA * v.p.RJQAC;
  const auto windowOnly = Build(v);
  for (const auto& c : trilex::Coherences()) {
    const double width = (*before)(c.a, c.b, c.a, c.b);
    // Zero-quantum widths must come out bit-identical even when both DV and QA change.
    if (c.q == 0) {
      EXPECT_EQ((*after)(c.a, c.b, c.a, c.b), width) << c.name;
    } else {
      // A DV larger by 1 adds 2 Pi to every other width.
      EXPECT_NEAR((*windowOnly)(c.a, c.b, c.a, c.b) - width, 2 * engine::Pi, 1e-12) << c.name;
    }
  }

  // With RJQAB = RJQAC = 1 every scalar term is (q' QA)^2, q' = 1, 1, 2, 3;
  // the combination lines count once.
  RunValues ratioOne{};
  // All other fields are zero, DV included, so no window enters and each scalar width is the
  // scalar term alone; for a double-quantum line it is 4 * 0.49 = 1.96.
  ratioOne.p.QA = 0.7;
  ratioOne.p.RJQAB = ratioOne.p.RJQAC = 1;
  ratioOne.QB = ratioOne.QC = 0.7;
  const auto scalar = Build(ratioOne);
  for (const auto& c : trilex::Coherences()) {
    if (c.q == 0) continue;
    // ScalarWidth is indexed from zero, hence the a - 1 and b - 1.
    EXPECT_NEAR(scalar->ScalarWidth[c.a - 1][c.b - 1], c.q * c.q * 0.49, 1e-14) << c.name;
  }
}

}  // namespace
