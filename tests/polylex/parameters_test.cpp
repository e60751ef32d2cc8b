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
  // N, EQ, FNORM, RFF, DV, the sweep, SF and GB; V, F, Q, DN per spin; J, C, DP per pair.
  const struct {
    int N;
    std::size_t keys;
    const char* last;     // a key of the largest spin or pair
    const char* missing;  // the smallest key it does not have
  } cases[] = {{2, 21, "DP12", "V3"}, {3, 31, "J23", "DN4"}, {4, 44, "C34", "J15"}, {5, 60, "DP45", "V6"},
               {8, 126, "DP78", nullptr}};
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
  EXPECT_EQ(unique.size(), 126u);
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
