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

// The one parser under the edits and the file readers: the whole text, no
// blanks, and a value out of range told apart from a malformed text.
TEST(ParseDecimal, TellsNumbersMalformedTextsAndValuesBeyondRangeApart) {
  using engine::NumberStatus;
  const struct {
    std::string text;
    NumberStatus status;
    double value;
  } cases[] = {
      {"610.5", NumberStatus::Ok, 610.5},
      {"+.5", NumberStatus::Ok, 0.5},
      {"-5.", NumberStatus::Ok, -5.0},
      {"-1e-400", NumberStatus::Ok, -0.0},
      {"000.000001e-318", NumberStatus::Ok, 0.0},
      {"1e308", NumberStatus::Ok, 1e308},
      {"0e99999999999999999999", NumberStatus::Ok, 0.0},
      {"1.8e308", NumberStatus::OutOfRange, 0.0},
      {"-99999e99999999999999999999", NumberStatus::OutOfRange, 0.0},
      {"0.000012e308", NumberStatus::Ok, 1.2e303},
      // The exponent beyond its first digits and many zeros before the first
      // digit: still on the right side of the range.
      {"0." + std::string(2'000'000, '0') + "1e10000000", NumberStatus::OutOfRange, 0.0},
      {"0." + std::string(150000, '0') + "1e150001", NumberStatus::Ok, 1.0},
      {std::string(400, '9') + "e-100", NumberStatus::Ok, 1e300},
      {"", NumberStatus::Malformed, 0.0},
      {" 1", NumberStatus::Malformed, 0.0},
      {"1 ", NumberStatus::Malformed, 0.0},
      {"1,5", NumberStatus::Malformed, 0.0},
      {"inf", NumberStatus::Malformed, 0.0},
      {"0x10", NumberStatus::Malformed, 0.0},
      {"1e", NumberStatus::Malformed, 0.0},
      {".", NumberStatus::Malformed, 0.0},
      {"+-1", NumberStatus::Malformed, 0.0},
  };
  for (const auto& c : cases) {
    const auto parsed = engine::ParseDecimal(c.text);
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(parsed.status, c.status) << shown;
    EXPECT_EQ(parsed.value, c.value) << shown;
    EXPECT_EQ(std::signbit(parsed.value), std::signbit(c.value)) << shown;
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
