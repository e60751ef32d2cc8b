// Strict text-to-number conversions, for the edits and for every file that
// holds numbers. They accept an optional sign, digits with at most one
// decimal point and an optional exponent; nothing else ("inf", "nan",
// hexadecimal, digit grouping, a comma, trailing text, the empty text). The
// decimal separator is always the point, whatever the user's regional
// settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The blanks around a number (spaces and tabs) and its digits, as every
// reader of numbers here sees them.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
std::string_view TrimBlanks(std::string_view text);

enum class NumberStatus { Ok, Malformed, OutOfRange };
struct ParsedNumber {
  NumberStatus status;
  double value;  // 0 unless Ok
};

// A whole text as a decimal number: optional sign ('+' or '-'), digits with at
// most one point (".5" and "5." too), optional exponent. No blanks, no "inf",
// "nan" or hexadecimal. A magnitude beyond the largest double is OutOfRange;
// one below the smallest subnormal becomes a zero of the same sign. The one
// parser of decimal numbers: the edits' conversion below and the readers of
// files all go through it.
ParsedNumber ParseDecimal(std::string_view text);

// The text of an edit, with blanks (spaces, tabs) before and after. Throws
// ConversionError "\"text\" is an invalid float" for anything ParseDecimal
// refuses, a value beyond the range of a double included.
double TextToFloat(std::string_view text);

// Throws ConversionError "\"text\" is an invalid integer", also for a whole
// number outside the 32-bit range.
std::int32_t TextToInt32(std::string_view text);

// A frequency as the command line takes it: a number with an optional unit,
// "7.23ppm", "2700Hz", "2700" (Hz), the unit in any case and blanks allowed
// before it. A shift in ppm is a place on the axis of a spectrometer:
// f = delta * SF, with SF in MHz.
enum class FrequencyUnit { Hz, Ppm };
struct FrequencyText {
  double value = 0;                       // in `unit`
  FrequencyUnit unit = FrequencyUnit::Hz;
  bool unitGiven = false;                 // false for a bare number, which is Hz
};
// Throws ConversionError "\"7.2x\" is not a frequency: a number, in Hz or
// followed by Hz or ppm" for anything else (ParseDecimal's rules for the
// number).
FrequencyText ParseFrequencyText(std::string_view text);
// The value in Hz at a spectrometer frequency of `sfMegahertz` (0: unknown).
// Throws ConversionError naming `text` when it is in ppm and SF is unknown,
// or when delta * SF is beyond the range of a double.
double FrequencyInHertz(const FrequencyText& frequency, std::string_view text, double sfMegahertz);

// LO:HI, each a frequency text ("6.7ppm:7.6ppm", "2700Hz:3020Hz",
// "2700:3020"): a range of the axis, as given.
struct FrequencyRangeText {
  FrequencyText low, high;
  std::string text;  // as given, for messages
};
// Throws ConversionError naming `text` for anything that is not two
// frequencies separated by one colon.
FrequencyRangeText ParseFrequencyRange(std::string_view text);

}  // namespace engine
