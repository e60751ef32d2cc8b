// Groups of equivalent spins: the run in the invariant subspace against the
// whole system, the size of that subspace, and the groups' key EQ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run.h"
#include "models/polylex/description.h"
#include "models/polylex/symmetry.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

namespace {

using polylex::PairIndex;
using polylex::RunParameters;
using polylex_support::GeneralParameters;
using polylex_support::InGroups;
using polylex_support::RelativeDeviation;
using polylex_support::ValuesOf;
using testing_support::ErrorOf;

const engine::Parameter& GroupsKey() { return *polylex::NSpin().Find("EQ"); }

engine::ParameterSet WithGroups(engine::ParameterSet values, std::string_view groups) {
  values.Set("EQ", engine::ValueOfText(GroupsKey(), groups));
  return values;
}

std::vector<double> Spectrum(const engine::ParameterSet& values) {
  engine::RunResult result = engine::Run(values, {0, {}, {}});
  if (!result.Completed()) std::rethrow_exception(result.fault);
  return result.intensity;
}

// The same spectrum as the whole system, to 1e-10 of its largest value, for
// strong and weak coupling, a weak and a saturating field, correlated
// random fields, and the observation of one spin of a group or of named
// elements.
TEST(EquivalentSpins, GiveTheSpectrumOfTheWholeSystem) {
  const struct {
    const char* name;
    int N;
    std::vector<int> groupOf;
    const char* groups;
    double spread;  // Hz between the groups' shifts
    double rff;     // nT
    engine::Observation observation;
    std::int64_t unknowns;
  } cases[] = {
      {"A2B2 strong", 4, {0, 0, 1, 1}, "12,34", 4, 0.3, {}, 100},
      {"A2B2 weak, saturated, spin 3", 4, {0, 0, 1, 1}, "34,12", 80, 10, polylex_support::SpinObserved(3), 100},
      {"A3X2 strong", 5, {0, 0, 0, 1, 1}, "123,45", 6, 0.3, {}, 200},
      {"A3X2 weak, spin 2", 5, {0, 0, 0, 1, 1}, "123,45", 70, 0.3, polylex_support::SpinObserved(2), 200},
      {"AX2B2 elements", 5, {1, 0, 0, 2, 2}, "23,45", 9, 1,
       {engine::Observation::Kind::Elements, 0, {"P11", "P12Im", "P23Re", "P3031Re"}}, 0},
      {"A2X", 3, {0, 0, 1}, "12", 5, 0.3, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::ParameterSet whole = ValuesOf(InGroups(c.N, c.groupOf, c.spread, c.rff), c.observation);
    const engine::ParameterSet grouped = WithGroups(whole, c.groups);
    const engine::RunResult reduced = engine::Run(grouped, {0, {}, {}});
    ASSERT_TRUE(reduced.Completed());
    if (c.unknowns != 0) {
      EXPECT_EQ(reduced.unknowns, c.unknowns);
    }
    EXPECT_LT(RelativeDeviation(reduced.intensity, Spectrum(whole)), 1e-10);
  }
}

// AA'BB' with J13 = J24 and J14 = J23 different is no pair of groups of
// equivalent spins: EQ = 12,34 is refused, naming the coupling that
// differs; as four spins it runs.
TEST(EquivalentSpins, AnAaBbSystemIsNoGroup) {
  RunParameters p = InGroups(4, {0, 0, 1, 1}, 20, 0.3);
  p.J[PairIndex(1, 3)] = p.J[PairIndex(2, 4)] = 7.5;
  p.J[PairIndex(1, 4)] = p.J[PairIndex(2, 3)] = 0.4;
  const engine::ParameterSet values = ValuesOf(p);
  EXPECT_EQ(ErrorOf([&] { engine::Run(WithGroups(values, "12,34")); }),
            "J14 = 0.4 disagrees with J13 = 7.5: the spins of EQ = 12,34 are equivalent and share it");
  EXPECT_TRUE(engine::Run(values).Completed());
}

// The number of invariant unknowns: orbits of the 4^N unknowns under the
// groups' permutations, less the imaginary parts of zero-quantum elements
// that a permutation conjugates.
TEST(EquivalentSpins, TheInvariantSubspaceHasTheOrbitsThatSurvive) {
  const struct {
    int N;
    engine::SpinGroups groups;
    int unknowns, fixed;
  } cases[] = {
      {4, {{1, 2}, {3, 4}}, 100, 26},          {5, {{1, 2, 3}, {4, 5}}, 200, 44},
      {6, {{1, 2}, {3, 4}, {5, 6}}, 1000, 208}, {7, {{1, 2, 3, 4, 5, 6}}, 336, 56},
      {7, {{1, 2, 3}, {4, 5}, {6, 7}}, 2000, 372}, {8, {{1, 2, 3, 4, 5, 6}, {7, 8}}, 840, 130},
      {2, {{1, 2}}, 10, 4},
  };
  for (const auto& c : cases) {
    const polylex::Symmetry symmetry(polylex::Basis(c.N), c.groups);
    EXPECT_EQ(symmetry.Unknowns(), c.unknowns) << c.N << " " << engine::GroupsText(c.groups);
    EXPECT_EQ(symmetry.FixedUnknowns(), c.fixed) << c.N << " " << engine::GroupsText(c.groups);
  }
}

// Eight spins in pairs leave 10000 unknowns: refused before anything is
// built, naming the number. Without groups, N stops at 5.
TEST(EquivalentSpins, SystemsOutOfReachAreRefused) {
  engine::ParameterSet values = WithGroups(engine::ParameterSet(polylex::NSpin()), "12,34,56,78");
  values.Set("N", 8);
  engine::FollowLeaders(values);
  EXPECT_EQ(ErrorOf([&] { engine::Run(values); }),
            "EQ = 12,34,56,78: the groups of equivalent spins leave 10000 unknowns of the 65536 of 8 spins, more "
            "than the 2500 that polylex solves; fewer spins or larger groups leave fewer");
  values.Set("EQ", 0);
  EXPECT_EQ(ErrorOf([&] { engine::Run(values); }),
            "N = 8 needs groups of equivalent spins (EQ, such as 123,45): without them polylex solves 2 to 5 spins");
  values.Set("N", 4);
  values.Set("EQ", engine::ValueOfText(GroupsKey(), "12,35"));
  EXPECT_EQ(ErrorOf([&] { engine::Run(values); }), "EQ = 12,35 names spin 5; N is 4");
}

// The text of the groups: any order in, one order out; every other text is
// refused naming itself.
TEST(EquivalentSpins, TheGroupsKeyReadsDigitsInGroups) {
  const engine::Parameter& EQ = GroupsKey();
  for (const auto& [text, written] : std::vector<std::pair<std::string, std::string>>{
           {"45,312", "123,45"}, {" 78 , 12 ", "12,78"}, {"", ""}, {"2468", "2468"}}) {
    EXPECT_EQ(engine::ValueText(EQ, engine::ValueOfText(EQ, text)), written) << text;
  }
  EXPECT_EQ(engine::ValueOfText(EQ, "123,45"), 111440000);
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"12a", "EQ = \"12a\": \"12a\" is not a group of spins; write the spins of each group as digits, groups "
              "separated by commas (123,45)"},
      {"12,,34", "EQ = \"12,,34\": an empty group; write the spins of each group as digits, groups separated by "
                 "commas (123,45)"},
      {"12,", "EQ = \"12,\": an empty group after the last comma"},
      {"12,23", "EQ = \"12,23\": spin 2 stands in the groups twice"},
      {"1,23", "EQ = \"1,23\": the group \"1\" has one spin; a group of equivalent spins has two or more"},
      {"19", "EQ = \"19\": spin 9 does not exist; there are at most 8 spins"},
      {"01", "EQ = \"01\": spin 0 does not exist; the spins are numbered from 1"},
      {"1.5", "EQ = \"1.5\": \"1.5\" is not a group of spins; write the spins of each group as digits, groups "
              "separated by commas (123,45)"},
  };
  for (const auto& c : bad) EXPECT_EQ(ErrorOf([&] { engine::ValueOfText(EQ, c.text); }), c.message);
  // A value that no text gives (a scan through EQ) is refused by the run.
  engine::ParameterSet values(polylex::NSpin());
  values.Set("EQ", 1.5);
  EXPECT_EQ(ErrorOf([&] { engine::Run(values); }),
            "EQ = 1.5 is no set of groups of spins: give the groups as text, such as 123,45");
}

}  // namespace
