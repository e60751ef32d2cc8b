#include "engine/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/errors.h"

namespace {

using engine::TextToFloat;
using engine::TextToInt32;

TEST(TextToFloat, AcceptsSignDigitsOnePointAndExponentWithBlanksAround) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1.0", 1.0},      {"-10.0", -10.0},   {"+5", 5.0},       {"0.05", 0.05},   {"1e-3", 1e-3},
      {"2.5E4", 2.5e4},  {"1E+2", 100.0},    {" 610.0 ", 610},  {"\t7\t", 7},     {".5", 0.5},
      {"5.", 5.0},       {"-0", -0.0},       {"000.10", 0.1},   {"-5e-7", -5e-7}, {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e-400", 0.0},   {"-1e-400", -0.0},  {"4.9e-324", 4.9e-324}, {"0e999", 0.0}, {"0.0001e-320", 0.0},
  };
  for (const auto& c : cases) {
    const double value = TextToFloat(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

TEST(TextToFloat, RejectsEverythingElseWithTheConversionMessage) {
  const char* rejected[] = {"",      " ",    "abc",   "inf",  "-inf", "nan",   "NaN",   "infinity", "0x1p3",
                            "1,0",   "1,000", "1.2.3", "1e",  "1e+",  "e5",    ".",     "-",        "+",
                            "1 0",   "5abc", "--5",   "+-5",  "1e999", "-1e999", "1.8e308", "1e5.0", "١"};
  for (const char* text : rejected) {
    try {
      TextToFloat(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const engine::ConversionError& error) {
      EXPECT_EQ(error.what(), "\"" + std::string(text) + "\" is an invalid float");
    }
  }
}

TEST(TextToInt32, AcceptsWholeNumbersInTheSignedRangeOnly) {
  EXPECT_EQ(TextToInt32("14"), 14);
  EXPECT_EQ(TextToInt32(" -3 "), -3);
  EXPECT_EQ(TextToInt32("+7"), 7);
  EXPECT_EQ(TextToInt32("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  for (const char* text : {"", "-", "1x", "2.0", "1e3", "2147483648", "-2147483649", "99999999999", "$FF", "0x10"}) {
    try {
      TextToInt32(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const engine::ConversionError& error) {
      EXPECT_EQ(error.what(), "\"" + std::string(text) + "\" is an invalid integer");
    }
  }
}

}  // namespace
