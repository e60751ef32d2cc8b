// Chemical exchange in the N-spin system: against the two-spin program's
// exchange and the closed-form two-site lineshape, its limits, its
// invariance under relabelling the spins, and the structure of its
// equations that the sweep solvers rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "engine/run.h"
#include "models/polylex/description.h"
#include "models/polylex/exchange.h"
#include "models/polylex/relaxation.h"
#include "models/two_spin.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

namespace {

using polylex_support::GeneralParameters;
using polylex_support::LargestMagnitude;
using polylex_support::RelativeDeviation;
using testing_support::KeyTexts;
using testing_support::Values;

const engine::Model& NSpin() { return polylex::NSpin(); }

std::vector<double> Spectrum(const engine::ParameterSet& values) {
  const engine::RunResult result = engine::Run(values);
  if (!result.Completed()) std::rethrow_exception(result.fault);
  return result.intensity;
}

// The largest difference of the two spectra, each divided by its largest
// magnitude.
double NormalisedDeviation(const std::vector<double>& a, const std::vector<double>& b) {
  const double largestA = LargestMagnitude(a), largestB = LargestMagnitude(b);
  double deviation = 0;
  for (std::size_t k = 0; k < a.size(); ++k) deviation = std::max(deviation, std::fabs(a[k] / largestA - b[k] / largestB));
  return deviation;
}

std::string Text(double value) { return engine::ShortestValueText(value); }

// The two-spin program's A-B exchange is a mutual exchange of two spins.
// Its conventions differ: RT is the mean life at one site (XRATE = 1/RT), its
// RF amplitude is half the N-spin program's (RFF = 2 RFF) and its window a
// full width (DV = DV / 2); A lies at WO + DELTA/2. The two-spin program
// leaves the exchange of the zero-quantum element out, which shows only
// where the RF field drives that element: under saturation, with a coupling.
TEST(PolylexExchange, MutualExchangeOfTwoSpinsIsTheTwoSpinProgramsExchange) {
  const auto deviation = [](double RT, double J, double twoSpinRF) {
    const KeyTexts sweep = {{"FMIN", "590"}, {"FMAX", "650"}, {"FINC", "0.05"}};
    KeyTexts two = {{"WO", "620"}, {"DELTA", "20"}, {"AJB", Text(J)}, {"FA", "0.5"}, {"COREL", "0"},
                    {"RT", Text(RT)}, {"DV", "0.4"}, {"RFF", Text(twoSpinRF)}};
    KeyTexts n = {{"N", "2"}, {"V1", "630"}, {"V2", "610"}, {"J12", Text(J)}, {"F1", "0.5"}, {"F2", "0.5"},
                  {"Q1", "0"}, {"Q2", "0"}, {"DP12", "0"}, {"DV", "0.2"}, {"RFF", Text(2 * twoSpinRF)},
                  {"XPERM", "21"}, {"XRATE", Text(1 / RT)}};
    two.insert(two.end(), sweep.begin(), sweep.end());
    n.insert(n.end(), sweep.begin(), sweep.end());
    return NormalisedDeviation(Spectrum(Values(NSpin(), n)), Spectrum(Values(duolex::TwoSpin(), two)));
  };
  // Slow exchange, coalescence (RT = sqrt(2) / (2 Pi 20 Hz) = 0.0113 s), fast.
  for (const double RT : {1000.0, 1.0, 0.1, 0.03, 0.0113, 0.003, 1e-3, 1e-4}) {
    EXPECT_LT(deviation(RT, 0, 0.001), 1e-9) << RT;
  }
  EXPECT_LT(deviation(1, 5, 0.001), 1e-9);
  // Under saturation (RFF 10 nT, the lines' heights down by half) the two
  // differ by 2.7e-3 of the largest line.
  const double saturated = deviation(1, 5, 10);
  EXPECT_GT(saturated, 1e-3);
  EXPECT_LT(saturated, 5e-3);
}

// Two sites of one observed spin (spin 2 far away and uncoupled), unequally
// populated: the closed-form two-site lineshape, with the transverse
// relaxation rate of spin 1's lines read from the model's tensor.
TEST(PolylexExchange, TwoSitesOfOneSpinGiveTheClosedFormTwoSiteLineshape) {
  const double PB = 0.3, nuA = 600, nuB = 610;
  KeyTexts texts = {{"N", "2"}, {"V1", Text(nuA)}, {"V2", "800"}, {"J12", "0"}, {"F1", "0.3"}, {"F2", "0.3"},
                    {"Q1", "0"}, {"Q2", "0"}, {"DP12", "0"}, {"DV", "0.5"}, {"RFF", "0.001"}, {"SITES", "2"},
                    {"PB", Text(PB)}, {"V1B", Text(nuB)}, {"FMIN", "560"}, {"FMAX", "650"}, {"FINC", "0.05"}};
  const engine::ParameterSet values = Values(NSpin(), texts, "SPIN1");
  // Levels ++, +-, -+, --: spin 1 flips in (1, 3) and (2, 4), which spin 2's
  // random field turns into each other at one frequency; their sum decays
  // at R(13,13) + R(13,24).
  const polylex::RunParameters p = polylex::RunParametersOf(values);
  const polylex::RelaxationTensor R(polylex::Basis(2), p);
  ASSERT_EQ(R(1, 3, 1, 3), R(2, 4, 2, 4));
  ASSERT_EQ(R(1, 3, 2, 4), R(2, 4, 1, 3));
  const double R2 = R(1, 3, 1, 3) + R(1, 3, 2, 4);
  const double twoPi = 2 * engine::Pi, shiftDifference = twoPi * (nuB - nuA);
  const std::vector<double> frequencies = NSpin().SweepFrequencies(values, engine::CountPoints(values));
  for (const double times : {1e-2, 0.1, 0.5, 1.0, 2.0, 10.0, 1e2, 1e3, 1e4}) {
    engine::ParameterSet run = values;
    const double KAB = times * shiftDifference, KBA = KAB * (1 - PB) / PB;
    run.Set("KAB", KAB);
    // The steady state of dM/dt = -(R2 + i (omega_site - omega)) M + exchange + i gamma B1 M0 p_site.
    std::vector<double> closed;
    for (const double f : frequencies) {
      const std::complex<double> alphaA(R2 + KAB, twoPi * (nuA - f)), alphaB(R2 + KBA, twoPi * (nuB - f));
      const std::complex<double> sum =
          ((1 - PB) * alphaB + PB * alphaA + KBA * PB + KAB * (1 - PB)) / (alphaA * alphaB - KAB * KBA);
      closed.push_back(sum.real());
    }
    EXPECT_LT(NormalisedDeviation(Spectrum(run), closed), 1e-6) << times;
  }
}

// An AB system whose spins exchange: the slow limit is the static AB, the
// fast limit the A2 of the mean shift (J no longer shows).
TEST(PolylexExchange, MutualExchangeOfAnAbGoesFromTheStaticToTheAveragedSpectrum) {
  const KeyTexts ab = {{"N", "2"}, {"V1", "610"}, {"V2", "618"}, {"J12", "6"}, {"FMIN", "595"}, {"FMAX", "635"},
                       {"FINC", "0.02"}, {"XPERM", "21"}};
  const std::vector<double> staticAb = Spectrum(Values(NSpin(), ab));
  KeyTexts averaged = ab;
  averaged[1].second = averaged[2].second = "614";
  const std::vector<double> a2 = Spectrum(Values(NSpin(), averaged));
  const auto withRate = [&](double rate) {
    KeyTexts texts = ab;
    texts.emplace_back("XRATE", Text(rate));
    return Spectrum(Values(NSpin(), texts));
  };
  EXPECT_LT(NormalisedDeviation(withRate(1e-6), staticAb), 1e-5);
  EXPECT_LT(NormalisedDeviation(withRate(1e9), a2), 1e-5);
  // Between them the spectrum is neither.
  EXPECT_GT(NormalisedDeviation(withRate(30), staticAb), 0.1);
  EXPECT_GT(NormalisedDeviation(withRate(30), a2), 0.1);
}

// A ring flip of two CH2 groups (axial and equatorial protons 1, 2 and 3,
// 4 change places): the spectrum stays when the spins are numbered
// otherwise and the permutation with them.
TEST(PolylexExchange, ARingFlipReadsTheSameUnderARelabellingOfTheSpins) {
  polylex::RunParameters p = GeneralParameters(4);
  p.XPERM = {2, 1, 4, 3};
  p.XRATE = 25;
  const std::vector<int> order = {2, 3, 4, 1};  // spin x becomes spin order[x - 1]
  polylex::RunParameters relabelled = polylex_support::Relabelled(p, order);
  // The permutation in the new numbers: order o xperm o order^-1.
  relabelled.XPERM.assign(4, 0);
  for (int x = 1; x <= 4; ++x) relabelled.XPERM[order[x - 1] - 1] = order[p.XPERM[x - 1] - 1];
  EXPECT_EQ(relabelled.XPERM, (engine::SpinPermutation{4, 3, 2, 1}));
  const engine::RunResult a = polylex_support::Run(p), b = polylex_support::Run(relabelled);
  EXPECT_LT(RelativeDeviation(a.intensity, b.intensity), 1e-10);
  // The exchange does move the lines.
  p.XRATE = 0;
  EXPECT_GT(RelativeDeviation(polylex_support::Run(p).intensity, a.intensity), 0.05);
}

// The exchange joins only unknowns of one coherence order and never the
// cells of the sweep, so the system stays A + f D: with a three-cycle
// (which conjugates zero-quantum elements) and two sites with a relabelling
// map, the pole expansion and the Schur form agree with the dense solve,
// and the populations of both sites sum to 1.
TEST(PolylexExchange, TheEquationsKeepTheSweepOnTheDiagonalAndTheTrace) {
  polylex::RunParameters mutual = GeneralParameters(3);
  mutual.XPERM = {2, 3, 1};
  mutual.XRATE = 40;
  const polylex::Model model(mutual);
  polylex::RunParameters none = mutual;
  none.XRATE = 0;
  const polylex::LiouvilleSystem with = model.Build(), without = polylex::Model(none).Build();
  const polylex::Basis& basis = model.GetBasis();
  const auto order = [&](int k) { return basis.Describe(k).q; };
  int changed = 0;
  for (int row = 1; row <= basis.Unknowns(); ++row) {
    for (int column = 1; column <= basis.Unknowns(); ++column) {
      if (with(row, column) == without(row, column)) continue;
      ++changed;
      EXPECT_EQ(order(row), order(column)) << row << " " << column;
      EXPECT_FALSE(row == column && order(row) > 0) << row;
    }
  }
  EXPECT_GT(changed, basis.Unknowns());

  polylex::RunParameters twoSites = GeneralParameters(3);
  twoSites.SITES = 2;
  twoSites.PB = 0.35;
  twoSites.KAB = 15;
  twoSites.MAP = {3, 1, 2};
  std::copy(std::begin(twoSites.V), std::end(twoSites.V), std::begin(twoSites.VB));
  std::copy(std::begin(twoSites.J), std::end(twoSites.J), std::begin(twoSites.JB));
  twoSites.VB[0] += 4;
  twoSites.JB[polylex::PairIndex(1, 2)] = -2;
  for (const polylex::RunParameters& p : {mutual, twoSites}) {
    const engine::RunResult exact = polylex_support::Run(p, {}, true), automatic = polylex_support::Run(p);
    EXPECT_LT(RelativeDeviation(automatic.intensity, exact.intensity), 1e-10) << automatic.report;
  }
  // Each method on the two sites' system, forced, against the dense solve.
  const polylex::TwoSiteModel two(twoSites);
  polylex::LiouvilleSystem system = two.Build();
  polylex::WriteObservation(system, two.MakeObservation({}));
  const std::vector<double> frequencies = polylex_support::SweepPoints(twoSites);
  const auto sweep = [&](polylex::Method method) {
    const polylex::SweepSolver solver(system, two.Cells(), two.FixedUnknowns(), frequencies,
                                      polylex_support::Forced(method));
    std::vector<double> signal(frequencies.size());
    solver.Evaluate(frequencies, signal);
    return signal;
  };
  const std::vector<double> dense = sweep(polylex::Method::Dense);
  for (const polylex::Method method : {polylex::Method::Schur, polylex::Method::PoleExpansion}) {
    EXPECT_LT(RelativeDeviation(sweep(method), dense), 1e-10) << polylex::MethodName(method);
  }

  engine::Observation populations = polylex_support::AllPopulations(3);
  for (std::size_t k = 0, count = populations.elements.size(); k < count; ++k) {
    populations.elements.push_back(populations.elements[k] + "B");
  }
  for (const double value : polylex_support::Run(twoSites, populations).intensity) EXPECT_NEAR(value, 1, 1e-9);
  // Site A's populations alone hold 1 - PB.
  populations.elements.resize(8);
  for (const double value : polylex_support::Run(twoSites, populations).intensity) EXPECT_NEAR(value, 0.65, 1e-9);
}

// MAP says which spin of site B each spin of site A becomes: where site B
// is site A with its spins renumbered so (a three-cycle, with couplings),
// no line moves when a molecule goes over, and the exchange changes
// nothing; read the other way round, it would move every line.
TEST(PolylexExchange, MapRelabelsTheSpinsOfSiteA) {
  polylex::RunParameters p = GeneralParameters(3);
  p.SITES = 2;
  p.PB = 0.3;
  // Spin i of A becomes spin MAP[i - 1] of B; relaxation is shared, so
  // the relabelled site must have the same relaxation per spin.
  for (int s = 1; s <= 3; ++s) {
    p.F[s - 1] = 0.4;
    p.Q[s - 1] = 0.1;
    p.DN[s - 1] = 0.3;
  }
  for (double& c : p.C) c = 0.2;
  for (double& dp : p.DP) dp = 0.1;
  p.MAP = {2, 3, 1};
  const polylex::RunParameters relabelled = polylex_support::Relabelled(p, p.MAP);
  std::copy(std::begin(relabelled.V), std::end(relabelled.V), std::begin(p.VB));
  std::copy(std::begin(relabelled.J), std::end(relabelled.J), std::begin(p.JB));
  const std::vector<double> still = polylex_support::Run(p).intensity;
  p.KAB = 50;
  EXPECT_LT(RelativeDeviation(polylex_support::Run(p).intensity, still), 1e-10);
  p.MAP = {3, 1, 2};
  EXPECT_GT(RelativeDeviation(polylex_support::Run(p).intensity, still), 0.05);
}

// Without an active exchange the system is the one without its keys, cell
// for cell: a permutation at rate 0, the identity at a rate, one site with
// site B's keys given.
TEST(PolylexExchange, KeysThatExchangeNothingLeaveTheSystemAsItWas) {
  const polylex::RunParameters plain = GeneralParameters(3);
  polylex::RunParameters idle = plain;
  idle.XPERM = {3, 2, 1};
  polylex::RunParameters identity = plain;
  identity.XPERM = {1, 2, 3};
  identity.XRATE = 100;
  identity.VB[0] = 1000;
  identity.KAB = 5;
  const polylex::LiouvilleSystem reference = polylex::Model(plain).Build();
  for (const polylex::RunParameters& p : {idle, identity}) {
    const polylex::LiouvilleSystem system = polylex::Model(p).Build();
    for (int row = 1; row <= reference.Order(); ++row) {
      for (int column = 1; column <= reference.Order(); ++column) ASSERT_EQ(system(row, column), reference(row, column));
    }
  }
}

}  // namespace
