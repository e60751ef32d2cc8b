/*
 * Checks the engine's text-to-number parsers. TextToFloat and TextToInt32 allow blanks around a
 * number and throw ConversionError with a fixed message for anything else. ParseDecimal takes only
 * the whole text, with no blanks, and returns a status that separates malformed text from values
 * out of range. ParseFrequencyText, FrequencyInHertz and ParseFrequencyRange read Hz or ppm, and
 * ppm becomes Hz at the spectrometer frequency SF. Each table is walked in a loop, and the input
 * text goes into every failure message.
 */
#include "engine/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/errors.h"

namespace {

using engine::TextToFloat;
using engine::TextToInt32;

// Values below the smallest subnormal round to zero and keep their sign. The largest finite double
// is taken exactly.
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
    // EXPECT_EQ counts -0.0 equal to 0.0, so the sign bit is checked apart. This is how "-0" and
    // "-1e-400" are shown to give negative zero.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

TEST(TextToFloat, RejectsEverythingElseWithTheConversionMessage) {
  // Infinity and NaN spellings, hex, a decimal comma, a digit outside ASCII and overflow such as
  // "1e999" are all refused. Overflow counts as invalid here, unlike in ParseDecimal.
  const char* rejected[] = {"",      " ",    "abc",   "inf",  "-inf", "nan",   "NaN",   "infinity", "0x1p3",
                            "1,0",   "1,000", "1.2.3", "1e",  "1e+",  "e5",    ".",     "-",        "+",
                            "1 0",   "5abc", "--5",   "+-5",  "1e999", "-1e999", "1.8e308", "1e5.0", "١"};
  for (const char* text : rejected) {
    try {
      TextToFloat(text);
      // Reaching this line means the text was accepted. An exception of another type is not caught
      // here and fails the test as well.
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
  // Worked examples for the long texts: 2,000,000 zeros then 1e10000000 is about 1e7999999, out of
  // range; 150000 zeros then 1e150001 is exactly 1; 400 nines then e-100 is about 1e300.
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
    // Some texts are millions of characters long, so the failure message shows only their first
    // 40.
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(parsed.status, c.status) << shown;
    // A Malformed or OutOfRange result carries a value of positive zero.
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
  // 2147483648 and -2147483649 are one past each end of the range. Decimal points, exponents and
  // hex are refused even when the value is whole.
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

// Frequencies on the command line: a unit or none (Hz); ppm is a place on the
// axis of a spectrometer, delta * SF.
TEST(FrequencyText, ReadsHzPpmAndBareNumbers) {
  const struct {
    const char* text;
    // The expected Hz is computed in double exactly as the conversion must compute it, because the
    // check below uses exact equality.
    double hertz;  // at SF 300.13 MHz
    bool ppm, unitGiven;
  } cases[] = {
      {"2700", 2700, false, false},       {"2700Hz", 2700, false, true},   {" -12.5 hz ", -12.5, false, true},
      {"7.23ppm", 7.23 * 300.13, true, true}, {"7.23 PPM", 7.23 * 300.13, true, true}, {"-0.5ppm", -0.5 * 300.13, true, true},
  };
  for (const auto& c : cases) {
    const engine::FrequencyText frequency = engine::ParseFrequencyText(c.text);
    EXPECT_EQ(frequency.unit == engine::FrequencyUnit::Ppm, c.ppm) << c.text;
    EXPECT_EQ(frequency.unitGiven, c.unitGiven) << c.text;
    // The original text is passed along so that any error message can quote it.
    EXPECT_EQ(engine::FrequencyInHertz(frequency, c.text, 300.13), c.hertz) << c.text;
  }
  // Hz needs no spectrometer frequency.
  EXPECT_EQ(engine::FrequencyInHertz(engine::ParseFrequencyText("5Hz"), "5Hz", 0), 5);
}

TEST(FrequencyText, RefusesWhatIsNoFrequencyAndPpmWithoutSf) {
  // Only Hz and ppm are units, in any letter case. "MHz", split letters, two units and an
  // overflowing number are all refused.
  for (const char* text : {"", "ppm", "Hz", "7.2x", "7ppmHz", "7 p pm", "1e400ppm", "nanppm", "7,2ppm", "7MHz"}) {
    try {
      engine::ParseFrequencyText(text);
      ADD_FAILURE() << text;
    } catch (const engine::ConversionError& error) {
      EXPECT_EQ(std::string(error.what()),
                "\"" + std::string(text) + "\" is not a frequency: a number, in Hz or followed by Hz or ppm");
    }
  }
  // Returns the error message, or "no error" when the conversion succeeds.
  const auto inHertz = [](const char* text, double sf) {
    try {
      engine::FrequencyInHertz(engine::ParseFrequencyText(text), text, sf);
      return std::string("no error");
    } catch (const engine::ConversionError& error) {
      return std::string(error.what());
    }
  };
  EXPECT_EQ(inHertz("7.23ppm", 0),
            "\"7.23ppm\" is in ppm, which needs the spectrometer frequency: SF is unknown (0); give SF in MHz");
  // 1e306 ppm at 1000 MHz would be 1e309 Hz, which is beyond the largest double of about 1.8e308.
  EXPECT_EQ(inHertz("1e306ppm", 1e3), "\"1e306ppm\" at SF 1000 MHz is beyond the range of a double");
}

TEST(FrequencyText, ReadsARangeOfTwoFrequencies) {
  // Each end keeps its own unit and the value as typed; nothing is converted to Hz here.
  const engine::FrequencyRangeText range = engine::ParseFrequencyRange("6.7ppm:7600Hz");
  EXPECT_EQ(range.low.unit, engine::FrequencyUnit::Ppm);
  EXPECT_EQ(range.low.value, 6.7);
  EXPECT_EQ(range.high.unit, engine::FrequencyUnit::Hz);
  EXPECT_EQ(range.high.value, 7600);
  // A range needs exactly one colon with a frequency on each side of it.
  for (const char* text : {"6.7", "6.7:7.6:8", "6.7ppm:", ":7"}) {
    EXPECT_THROW(engine::ParseFrequencyRange(text), engine::ConversionError) << text;
  }
}
