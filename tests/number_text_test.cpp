/*
 * Checks three number-to-text formatters against tables of values and the exact texts they must
 * produce. The general form switches between positional and E notation by the size of the
 * exponent, the exponent form gives five significant digits and a signed exponent, and the fixed
 * form rounds to two decimals. Each row is run through the formatter, and a failing row prints its
 * value.
 */
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Case {
  double value;
  const char* text;
};

TEST(GeneralNumberText, WritesPositionalInsideTheExponentWindowAndScientificOutside) {
  const Case cases[] = {
      {1, "1"},          {0.05, "0.05"},       {-10, "-10"},
      {1e-5, "0.00001"}, {1e-6, "1E-6"},       {-3e15, "-3E15"},
      {0, "0"},          {-0.0, "0"},          {600, "600"},
      {1e-10, "1E-10"},  {0.1 + 0.2, "0.3"},   {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},    {1e14, "100000000000000"},
      {1e15, "1E15"},    {2.5e-7, "2.5E-7"},   {1.25e20, "1.25E20"},
      {-0.000012345, "-0.000012345"},          {99999.99999999999, "100000"},
      {0.000009999999999999999, "0.00001"},    {6.283180000000001, "6.28318"},
      {1e-300, "1E-300"}, {1.7976931348623157e308, "1.79769313486232E308"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::GeneralNumberText(c.value), c.text) << c.value;
}

TEST(ExponentNumberText, WritesFiveSignificantDigitsAndASignedExponent) {
  // The exponent has at least two digits and three when needed. 9.99996 rounds its mantissa up to
  // 10 and carries into the exponent, giving 1.0000E+01, and negative zero loses its sign.
  const Case cases[] = {
      {600, "6.0000E+02"},      {0.00012, "1.2000E-04"},  {0, "0.0000E+00"},
      {-1, "-1.0000E+00"},      {-0.0, "0.0000E+00"},     {10.01, "1.0010E+01"},
      {1.23456e-200, "1.2346E-200"}, {9.99994, "9.9999E+00"}, {9.99996, "1.0000E+01"},
      {-8.5691e-5, "-8.5691E-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::ExponentNumberText(c.value), c.text) << c.value;
  // With 3 digits, 15000/3600 ≈ 4.1667 gives 4.17E+00.
  EXPECT_EQ(engine::ScientificText(15000.0f / 3600.0f, 3), "4.17E+00");
}

TEST(FixedNumberText, RoundsToTwoDecimals) {
  // 0.125 gives 0.12, and -0.001 rounds to zero and is written without a minus sign.
  const Case cases[] = {{602, "602.00"}, {-8, "-8.00"}, {0.125, "0.12"}, {-0.001, "0.00"}, {1234567.891, "1234567.89"}};
  for (const auto& c : cases) EXPECT_EQ(engine::FixedNumberText(c.value), c.text) << c.value;
}

}  // namespace
