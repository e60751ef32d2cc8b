// The keys of the N-spin model, the keys each N has, bad values, and the
// sweep of a run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/errors.h"
#include "engine/model.h"
#include "engine/run.h"
#include "models/polylex/description.h"
#include "models/three_spin.h"
#include "tests/polylex/polylex_support.h"
#include "tests/test_support.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Values;

const engine::Model& NSpin() { return polylex::NSpin(); }

TEST(PolylexParameters, EachNHasItsSpinsAndPairs) {
  // N, EQ, FNORM, RFF, DV, the sweep, SF and GB; V, F, Q, DN per spin; J, C, DP per pair;
  // the exchange's XPERM, XRATE, SITES, PB, KAB and MAP, and site B's V per
  // spin and J per pair of up to 5 spins.
  const struct {
    int N;
    std::size_t keys;
    const char* last;     // a key of the largest spin or pair
    const char* missing;  // the smallest key it does not have
  } cases[] = {{2, 21 + 6 + 3, "J12B", "V3"}, {3, 31 + 6 + 6, "J23B", "DN4"}, {4, 44 + 6 + 10, "C34", "J15B"},
               {5, 60 + 6 + 15, "J45B", "V6"}, {8, 126 + 6 + 15, "DP78", nullptr}};
  for (const auto& c : cases) {
    engine::ParameterSet values(NSpin());
    values.Set("N", c.N);
    std::size_t keys = 0;
    for (const engine::Parameter& parameter : NSpin().Parameters()) keys += values.Exists(parameter);
    EXPECT_EQ(keys, c.keys) << c.N;
    EXPECT_TRUE(values.Exists(*NSpin().Find(c.last))) << c.N;
    if (c.missing != nullptr) {
      EXPECT_FALSE(values.Exists(*NSpin().Find(c.missing))) << c.N;
    }
  }
  std::set<std::string> unique;
  for (const engine::Parameter& parameter : NSpin().Parameters()) {
    EXPECT_TRUE(unique.insert(parameter.key).second) << parameter.key;
  }
  EXPECT_EQ(unique.size(), 126u + 6u + 15u);
}

TEST(PolylexParameters, SpinsOneToThreeStartFromTheThreeSpinDefaults) {
  const struct {
    const char* key;
    const char* threeSpinKey;
  } same[] = {{"FNORM", "FNORM"}, {"V1", "VA"},    {"V2", "VB"},   {"V3", "VC"},  {"J12", "JAB"}, {"J13", "JAC"},
              {"J23", "JBC"},     {"F1", "FA"},    {"F2", "FB"},   {"F3", "FC"},  {"C12", "CAB"}, {"C13", "CAC"},
              {"C23", "CBC"},     {"Q1", "QA"},    {"DN1", "DA"},  {"DN2", "DB"}, {"DN3", "DC"},  {"DP12", "DAB"},
              {"DP13", "DAC"},    {"DP23", "DBC"}, {"RFF", "RFF"}, {"DV", "DV"}};
  for (const auto& s : same) {
    const engine::Parameter* parameter = NSpin().Find(s.key);
    const engine::Parameter* three = trilex::ThreeSpin().Find(s.threeSpinKey);
    ASSERT_NE(parameter, nullptr) << s.key;
    ASSERT_NE(three, nullptr) << s.threeSpinKey;
    EXPECT_EQ(parameter->defaultText, three->defaultText) << s.key;
    EXPECT_EQ(parameter->nearZero, three->nearZero) << s.key;
    EXPECT_EQ(parameter->unit, three->unit) << s.key;
    EXPECT_EQ(parameter->role, three->role) << s.key;
  }
  // The scalar fields of B and C are QA times ratios of 1.
  const engine::ParameterSet defaults(NSpin());
  EXPECT_EQ(defaults["Q2"], 0.1);
  EXPECT_EQ(defaults["Q3"], 0.1);
  EXPECT_EQ(defaults.Structure(), 4);
}

TEST(PolylexParameters, TheDefaultSweepHoldsTheWholeDefaultSpectrum) {
  const engine::RunResult s = engine::Run(engine::ParameterSet(NSpin()));
  ASSERT_EQ(s.frequency.size(), 802u);  // 801 steps of 0.1 Hz from 595 Hz, as the three-spin sweep counts them
  EXPECT_EQ(s.frequency.front(), 595.0);
  const double top = polylex_support::LargestMagnitude(s.intensity);
  EXPECT_LT(std::fabs(s.intensity.front()), 1e-3 * top);
  EXPECT_LT(std::fabs(s.intensity.back()), 1e-3 * top);
}

// A key of a spin or pair beyond N keeps its value, unused, for a later N.
TEST(PolylexParameters, KeysBeyondNKeepTheirValuesForALargerN) {
  const engine::ParameterSet three = Values(NSpin(), {{"N", "3"}, {"FINC", "0.5"}});
  const engine::ParameterSet changed = testing_support::With(three, {{"J34", "4.5"}, {"V4", "612"}});
  EXPECT_EQ(engine::Run(three).intensity, engine::Run(changed).intensity);
  engine::ParameterSet four = changed;
  four.Set("N", 4);
  EXPECT_EQ(four["J34"], 4.5);
  engine::ParameterSet fourDefaults = three;
  fourDefaults.Set("N", 4);
  EXPECT_NE(engine::Run(four).intensity, engine::Run(fourDefaults).intensity);
}

TEST(PolylexParameters, BadValuesAreNamed) {
  const struct {
    const char* key;
    int N;
    const char* message;
  } missing[] = {
      {"J15", 4, "J15 needs N = 5, 6, 7 or 8; N is 4"},
      {"V4", 3, "V4 needs N = 4, 5, 6, 7 or 8; N is 3"},
      {"DN3", 2, "DN3 needs N = 3, 4, 5, 6, 7 or 8; N is 2"},
  };
  for (const auto& c : missing) {
    engine::ParameterSet values(NSpin());
    values.Set("N", c.N);
    EXPECT_EQ(engine::MissingKeyMessage(values, *NSpin().Find(c.key)), c.message);
  }

  const auto runError = [](engine::ParameterSet values) { return ErrorOf([&] { engine::Run(values); }); };
  engine::ParameterSet seven(NSpin());
  seven.Set("N", 7);
  EXPECT_EQ(runError(seven),
            "N = 7 needs groups of equivalent spins (EQ, such as 123,45): without them polylex solves 2 to 5 spins");
  seven.Set("N", 9);
  EXPECT_EQ(runError(seven), "N must be 2, 3, 4, 5, 6, 7 or 8: \"9\"");
  EXPECT_EQ(runError(Values(NSpin(), {{"N", "2"}}, "P11,P15Im")),
            "\"P15Im\" is no element of the 2-spin system: populations P11 to P44, parts PabRe and PabIm with a < b");
  EXPECT_EQ(runError(Values(NSpin(), {{"N", "3"}}, "SPIN4")), "Spin 4 does not exist: the spins are 1 to 3");
}

// Which keys take the near-zero rule once typed: the spin system and its
// relaxation do, N, the scale, the sweep and the field do not.
TEST(PolylexParameters, TypedTextsFollowTheNearZeroRuleOfTheirKey) {
  const struct {
    const char* key;
    const char* text;
    double typed;
  } cases[] = {
      {"V2", "0", 1e-5}, {"J34", "-5e-7", 1e-5}, {"C13", "0", 1e-5}, {"DP45", "1e-7", 1e-5},
      {"FMIN", "0", 0},  {"RFF", "0", 0},        {"FNORM", "0", 0},  {"N", " 3 ", 3},
  };
  for (const auto& c : cases) {
    const engine::Parameter& parameter = *NSpin().Find(c.key);
    EXPECT_EQ(engine::ValueOfTypedText(parameter, c.text), c.typed) << c.key;
    EXPECT_EQ(engine::ValueOfText(parameter, c.text), c.key == std::string("N") ? 3 : std::stod(c.text)) << c.key;
  }
  EXPECT_THROW(engine::ValueOfText(*NSpin().Find("Q5"), "abc"), engine::ConversionError);
}

TEST(PolylexParameters, PointsOfTheSweepAreComputedFromTheirIndex) {
  engine::ParameterSet values = Values(NSpin(), {{"FMIN", "600"}, {"FMAX", "640"}, {"FINC", "0.05"}});
  EXPECT_EQ(engine::CountPoints(values), 801);
  const auto f = NSpin().SweepFrequencies(values, 801);
  ASSERT_EQ(f.size(), 802u);
  for (int j = 1; j <= 802; ++j) EXPECT_EQ(f[j - 1], (600 - 0.05) + j * 0.05);
  values.Set("FMAX", 599.99);  // less than a step back: one step, two points
  EXPECT_EQ(engine::Run(values).frequency.size(), 2u);
}

}  // namespace

// A permutation reads the same whatever N it is later checked against; a
// text that is no permutation of the spins 1 to its length is refused by
// name at once, one of another length than N when a run checks it.
TEST(PolylexParameters, PermutationsOfTheSpinsAreCheckedAsTextsAndAgainstN) {
  const engine::Parameter& xperm = *NSpin().Find("XPERM");
  EXPECT_EQ(engine::ValueOfText(xperm, ""), 0);
  EXPECT_EQ(engine::ValueOfText(xperm, " 2143 "), 214300000);
  EXPECT_EQ(engine::ValueText(xperm, engine::ValueOfText(xperm, "21")), "21");
  EXPECT_EQ(engine::PermutationOfValue(xperm, 214300000), (engine::SpinPermutation{2, 1, 4, 3}));
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"2a", "XPERM = \"2a\" is no permutation of the spins: \"a\" is no spin; write the new number of each spin in turn"},
      {"1,2", "XPERM = \"1,2\" is no permutation of the spins: \",\" is no spin"},
      {"20", "\"0\" is no spin"},
      {"13", "XPERM = \"13\" is no permutation of the spins 1 to 2: spin 3 is not one of the 2 spins 1 to 2"},
      {"1123", "XPERM = \"1123\" is no permutation of the spins 1 to 4: spin 1 stands in it twice"},
      {"213456", "XPERM = \"213456\" is no permutation of the spins 1 to 6: there are at most 5 spins"},
  };
  for (const auto& c : bad) {
    EXPECT_NE(ErrorOf([&] { engine::ValueOfText(xperm, c.text); }).find(c.message), std::string::npos) << c.text;
  }
  // Values no text gives (a scan through the key) are refused too.
  EXPECT_EQ(ErrorOf([&] { engine::PermutationOfValue(xperm, 120000001); }),
            "XPERM = 120000001 is no permutation of spins: give it as text, such as 2143");

  const auto checkError = [](const testing_support::KeyTexts& texts) {
    return ErrorOf([&] { NSpin().Check(Values(NSpin(), texts)); });
  };
  EXPECT_EQ(checkError({{"N", "4"}, {"XPERM", "2143"}, {"MAP", "1234"}}), "no error");
  EXPECT_EQ(checkError({{"N", "4"}, {"XPERM", "21"}}),
            "XPERM = \"21\" is no permutation of the spins 1 to 4: give the new number of each of the 4 spins in turn, "
            "or leave it empty");
  EXPECT_EQ(checkError({{"N", "2"}, {"MAP", "2143"}}).substr(0, 54),
            "MAP = \"2143\" is no permutation of the spins 1 to 2: gi");
  EXPECT_EQ(checkError({{"N", "4"}, {"XPERM", "2143"}, {"XRATE", "5"}, {"EQ", "12,34"}}),
            "XPERM = 2143 and EQ = 12,34: an exchange is solved without groups of equivalent spins; leave EQ empty");
  EXPECT_EQ(checkError({{"SITES", "2"}, {"EQ", "12"}}),
            "SITES = 2 and EQ = 12: an exchange is solved without groups of equivalent spins; leave EQ empty");
  EXPECT_EQ(checkError({{"SITES", "3"}}), "SITES must be 1 or 2: \"3\"");
  EXPECT_EQ(checkError({{"XRATE", "-1"}}), "XRATE must be a rate of 0 or more, in s^-1: \"-1\"");
  EXPECT_EQ(checkError({{"KAB", "-0.5"}}), "KAB must be a rate of 0 or more, in s^-1: \"-0.5\"");
  for (const char* PB : {"0", "1", "-0.1", "1.5"}) {
    EXPECT_EQ(checkError({{"PB", PB}}), "PB, the population of site B, must lie between 0 and 1 (both excluded): \"" +
                                             std::string(PB) + "\"");
  }
}

// Site B's shifts and couplings are site A's until they are given values of
// their own: their empty texts follow the keys of site A.
TEST(PolylexParameters, SiteBTakesSiteAsValuesUnlessGivenItsOwn) {
  engine::ParameterSet values = Values(NSpin(), {{"N", "3"}, {"SITES", "2"}, {"V1", "700"}, {"V2B", "630.5"}, {"J12B", ""}});
  polylex::RunParameters p = polylex::RunParametersOf(values);
  EXPECT_EQ(p.VB[0], 700);    // V1B follows V1
  EXPECT_EQ(p.VB[1], 630.5);  // V2B has its own
  EXPECT_EQ(p.VB[2], 630);    // V3B follows V3's default
  EXPECT_EQ(p.JB[polylex::PairIndex(1, 2)], 5);
  values.Set("V1", 710);  // as a scan or a fit moves V1
  EXPECT_EQ(polylex::RunParametersOf(values).VB[0], 710);
  EXPECT_EQ(engine::ValueText(*NSpin().Find("V1B"), values["V1B"]), "");
  EXPECT_EQ(ErrorOf([] { engine::ValueOfText(*NSpin().Find("V1B"), "x"); }), "\"x\" is an invalid float");

  // Site B's elements carry the suffix B, and exist with two sites only.
  const auto checkError = [](const testing_support::KeyTexts& texts, std::string_view observe) {
    return ErrorOf([&] { NSpin().Check(Values(NSpin(), texts, observe)); });
  };
  EXPECT_EQ(checkError({{"N", "2"}, {"SITES", "2"}}, "P13ImB,P11B,P24Re"), "no error");
  EXPECT_EQ(checkError({{"N", "2"}}, "P13ImB"), "\"P13ImB\" is an element of site B, which needs SITES = 2; SITES is 1");
  EXPECT_EQ(checkError({{"N", "2"}, {"SITES", "2"}}, "P57ImB"),
            "\"P57ImB\" is no element of site B of the 2-spin system: populations P11B to P44B, parts PabReB and "
            "PabImB with a < b");
}
