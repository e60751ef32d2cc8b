// The key table of the N-spin program, the keys each N has, bad input, and
// the sweep of a run.
#include "models/polylex/parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/errors.h"
#include "models/polylex/observation.h"
#include "models/polylex/sweep.h"
#include "models/three_spin.h"
#include "tests/polylex/polylex_support.h"

namespace {

using namespace polylex;

template <class Call>
std::string InputErrorOf(Call call) {
  try {
    call();
  } catch (const InputError& error) {
    return error.what();
  }
  return "no error";
}

TEST(PolylexParameters, EachNHasItsSpinsAndPairs) {
  // N, FNORM, RFF, DV and the sweep; V, F, Q, DN per spin; J, C, DP per pair.
  const struct {
    int N;
    std::size_t keys;
    const char* last;     // a key of the largest spin or pair
    const char* missing;  // the smallest key it does not have
  } cases[] = {{2, 18, "DP12", "V3"}, {3, 28, "J23", "DN4"}, {4, 41, "C34", "J15"}, {5, 57, "DP45", nullptr}};
  for (const auto& c : cases) {
    const auto keys = KeysFor(c.N);
    EXPECT_EQ(keys.size(), c.keys) << c.N;
    EXPECT_TRUE(KeyExists(c.last, c.N)) << c.N;
    if (c.missing != nullptr) {
      EXPECT_FALSE(KeyExists(c.missing, c.N)) << c.N;
    }
  }
  std::set<std::string> unique;
  for (const auto& field : Fields()) {
    EXPECT_TRUE(unique.insert(field.key).second) << field.key;
    EXPECT_EQ(field.edit, field.key + "t");
    EXPECT_EQ(FindField(field.key), &field);
  }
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
    const auto* field = FindField(s.key);
    const auto* three = engine::FindByKey(trilex::ThreeSpinModel::Fields(), s.threeSpinKey);
    ASSERT_NE(field, nullptr) << s.key;
    ASSERT_NE(three, nullptr) << s.threeSpinKey;
    EXPECT_EQ(field->defaultText, three->defaultText) << s.key;
    EXPECT_EQ(field->nearZero, three->nearZero) << s.key;
    EXPECT_EQ(field->unit, three->unit) << s.key;
  }
  // The scalar fields of B and C are QA times ratios of 1.
  EXPECT_EQ(DefaultParameters().Q[1], 0.1);
  EXPECT_EQ(DefaultParameters().Q[2], 0.1);
  EXPECT_EQ(DefaultParameters().N, 4);
}

TEST(PolylexParameters, TheDefaultSweepHoldsTheWholeDefaultSpectrum) {
  const Spectrum s = Calculate(DefaultParameters());
  ASSERT_EQ(s.frequency.size(), 802u);  // 801 steps of 0.1 Hz from 595 Hz, as the three-spin sweep counts them
  EXPECT_EQ(s.frequency.front(), 595.0);
  const double top = polylex_support::LargestMagnitude(s.intensity);
  EXPECT_LT(std::fabs(s.intensity.front()), 1e-3 * top);
  EXPECT_LT(std::fabs(s.intensity.back()), 1e-3 * top);
}

TEST(PolylexParameters, BadInputIsNamed) {
  RunParameters p = DefaultParameters();
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] { SpinCountFromText("7"); }, "N must be 2, 3, 4 or 5: \"7\""},
      {[] { SpinCountFromText("1"); }, "N must be 2, 3, 4 or 5: \"1\""},
      {[] { SpinCountFromText("4.5"); }, "N must be 2, 3, 4 or 5: \"4.5\""},
      {[] { SpinCountFromText("four"); }, "N must be 2, 3, 4 or 5: \"four\""},
      {[] { CheckKey("J15", 4); }, "J15 needs N = 5; N is 4"},
      {[] { CheckKey("V4", 3); }, "V4 needs N = 4 or 5; N is 3"},
      {[] { CheckKey("DN3", 2); }, "DN3 needs N = 3, 4 or 5; N is 2"},
      {[] { CheckKey("V6", 5); }, "V6 names a spin that no N has: spins are numbered 1 to N, and N is at most 5"},
      {[] { CheckKey("J21", 3); }, "J21: write the pair with the lower spin first, J12"},
      {[] { CheckKey("DP33", 3); }, "DP33 names one spin twice: a pair is two different spins"},
      {[] { CheckKey("VA", 3); }, "\"VA\" is no parameter"},
      {[] { CheckKey("V1", 6); }, "N must be 2, 3, 4 or 5: \"6\""},
      {[p]() mutable {
         p.N = 7;
         Calculate(p);
       },
       "N must be 2, 3, 4 or 5: \"7\""},
      {[p]() mutable {
         p.FINC = 0;
         Calculate(p);
       },
       "FINC is 0: the sweep has no step"},
      {[p]() mutable {
         p.FMAX = p.FMIN - 1;
         Calculate(p);
       },
       "The sweep has -9 points: FMAX lies a whole step or more from FMIN against the direction of FINC"},
      {[p]() mutable {
         p.FINC = 0.001;
         Calculate(p);
       },
       "Too many data points 80001 \r\nMax 25001 - increase frequency increment or reduce range"},
      {[p]() mutable {
         p.N = 2;
         Calculate(p, {ObservationChoice::Kind::Selected, 0, {"P11", "P15Im"}});
       },
       "\"P15Im\" is no element of the 2-spin system: populations P11 to P44, parts PabRe and PabIm with a < b"},
      {[p]() mutable {
         p.N = 3;
         Calculate(p, {ObservationChoice::Kind::Spin, 4, {}});
       },
       "Spin 4 does not exist: the spins are 1 to 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(InputErrorOf(c.call), c.message);
}

TEST(PolylexParameters, EditsAndFilesReadTheirTexts) {
  RunParameters p = DefaultParameters();
  ApplyEditText(*FindField("V2"), p, "0");  // near-zero rule
  EXPECT_EQ(p.V[1], 1e-5);
  ApplyEditText(*FindField("J34"), p, "-5e-7");
  EXPECT_EQ(p.J[PairIndex(3, 4)], 1e-5);
  ApplyEditText(*FindField("FMIN"), p, "0");  // no rule for the sweep
  EXPECT_EQ(p.FMIN, 0);
  ApplyEditText(*FindField("DP45"), p, "");  // an empty text changes nothing
  EXPECT_EQ(p.DP[PairIndex(4, 5)], 0.01);
  ApplyEditText(*FindField("N"), p, " 3 ");
  EXPECT_EQ(p.N, 3);
  ReadText(*FindField("C13"), p, "0");  // a file or the first intake keeps a zero
  EXPECT_EQ(p.C[PairIndex(1, 3)], 0);
  EXPECT_THROW(ReadText(*FindField("Q5"), p, "abc"), engine::ConversionError);
}

TEST(PolylexParameters, PointsOfTheSweepAreComputedFromTheirIndex) {
  RunParameters p = DefaultParameters();
  p.FMIN = 600;
  p.FMAX = 640;
  p.FINC = 0.05;
  EXPECT_EQ(CountPoints(p), 801);
  const auto f = SweepFrequencies(p);
  ASSERT_EQ(f.size(), 802u);
  for (int j = 1; j <= 802; ++j) EXPECT_EQ(f[j - 1], (600 - 0.05) + j * 0.05);
  p.FMAX = 599.99;  // less than a step back: one step, two points
  EXPECT_EQ(SweepFrequencies(p).size(), 2u);
}

}  // namespace
