// Two close, strongly coupled spins may be assigned the other way round: a
// fit tries its values with their shifts exchanged and lists that
// assignment where it is a different system, and leaves it out where it is
// only the same system under other names (the same spectrum).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "models/polylex/description.h"
#include "models/polylex/solver.h"
#include "tests/fitting/synthetic.h"

namespace {

struct Case {
  const char* name;
  const char* what;
  engine::ParameterSet truth;
  double lo, hi;                                   // the measured points, 0.05 Hz apart
  std::vector<std::pair<double, double>> ranges;   // the fit's windows (none: every point)
  std::vector<std::string> vary;
  // Keys whose values a listed solution has exchanged when it is the
  // relabelled assignment: the shifts, or the couplings to the third spin
  // (the same assignment under the other names).
  std::vector<std::pair<std::string, std::string>> exchanged;
  int listed;                // solutions that are the relabelled assignment: 0 or 1, never twice
  bool indistinguishable;    // when listed: the data cannot tell it from the fit
};

engine::ParameterSet Polylex(const testing_support::KeyTexts& texts) {
  polylex::UseSingleThreadedBlas();
  return testing_support::Values(polylex::NSpin(), texts);
}

engine::ParameterSet Abx() {
  return testing_support::Values(trilex::ThreeSpin(), {{"VA", "600"}, {"VB", "604"}, {"VC", "884"}, {"JAB", "8.6"},
                                                       {"JAC", "4"}, {"JBC", "1.5"}});
}

std::vector<Case> Cases() {
  const std::vector<std::pair<double, double>> abxWindows{{588, 616}, {878, 890}};
  return {
      // Both spins alike but for their names: exchanging the shifts is a renaming.
      {"AbRenaming", "AB with equal relaxation", Polylex({{"N", "2"}, {"V1", "600"}, {"V2", "604"}, {"J12", "8"}}), 585,
       620, {}, {"V1", "V2", "J12"}, {{"V1", "V2"}}, 0, false},
      // Random fields that differ a little: another system, whose lines the
      // noise does not tell from the fit's.
      {"AbFieldsDiffer", "AB with slightly different random fields",
       Polylex({{"N", "2"}, {"V1", "600"}, {"V2", "604"}, {"J12", "8"}, {"F1", "0.5"}, {"F2", "0.51"}}), 585, 620, {},
       {"V1", "V2", "J12"}, {{"V1", "V2"}}, 1, true},
      // The couplings to X held: the relabelled pair couples 1.5 and 4 Hz the
      // other way round, which the X part shows.
      {"AbxCouplingsHeld", "ABX, the couplings to X held", Abx(), 585, 900, abxWindows, {"VA", "VB", "VC", "JAB"},
       {{"VA", "VB"}}, 1, false},
      // The couplings to X varied as well: exchanging the shifts is a
      // renaming of exchanging JAC and JBC, which is listed once.
      {"AbxAllCouplings", "ABX, every coupling varied", Abx(), 585, 900, abxWindows,
       {"VA", "VB", "VC", "JAB", "JAC", "JBC"}, {{"VA", "VB"}, {"JAC", "JBC"}}, 1, false},
      // A strongly coupled ABC: each pair lies close, A and C relabelled among them.
      {"AbcShifts", "ABC, the couplings to C held", fit_testing::StronglyCoupledTriple(), 595, 640, {},
       {"VA", "VB", "VC", "JAB"}, {{"VA", "VC"}}, 1, false},
  };
}

class FitRelabelledSpins : public testing::TestWithParam<std::size_t> {};

TEST_P(FitRelabelledSpins, ListedOnlyWhereADifferentSystem) {
  const Case c = Cases()[GetParam()];
  fitting::FitOptions options;
  options.ranges = c.ranges;
  const auto data = fit_testing::Measured(c.truth, c.lo, c.hi, 0.05, 0.01, 4711);
  const fitting::FitResult result = fitting::FitSpectrum(c.truth, data, c.vary, options);
  ASSERT_TRUE(result.ExplainsData()) << c.what << ": " << fitting::FitVerdict(result);
  const auto index = [&](const std::string& key) {
    for (std::size_t k = 0; k < result.parameters.size(); ++k) {
      if (result.parameters[k].key == key) return k;
    }
    throw std::runtime_error("no fitted value " + key);
  };
  // A solution is the relabelling when it has the two values of a pair
  // exchanged (within what refining it moves them).
  constexpr double kTolerance = 0.1;
  int listed = 0;
  bool indistinguishable = false;
  for (const fitting::Solution& solution : result.solutions) {
    for (const auto& [a, b] : c.exchanged) {
      const std::size_t i = index(a), j = index(b);
      if (std::abs(solution.values[i] - result.parameters[j].value) < kTolerance &&
          std::abs(solution.values[j] - result.parameters[i].value) < kTolerance) {
        ++listed;
        indistinguishable = solution.indistinguishable;
      }
    }
  }
  const std::string report = fitting::FormatFitReport(result);
  EXPECT_EQ(listed, c.listed) << c.what << "\n" << report;
  if (c.listed > 0) EXPECT_EQ(indistinguishable, c.indistinguishable) << c.what << "\n" << report;
}

std::string NameOf(const testing::TestParamInfo<std::size_t>& info) { return Cases()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Cases, FitRelabelledSpins, testing::Range<std::size_t>(0, Cases().size()), NameOf);

}  // namespace
