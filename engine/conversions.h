// Strict text-to-number conversions, for the edits and for every file that
// holds numbers. They accept an optional sign, digits with at most one
// decimal point and an optional exponent; nothing else ("inf", "nan",
// hexadecimal, digit grouping, a comma, trailing text, the empty text). The
// decimal separator is always the point, whatever the user's regional
// settings.
#pragma once

#include <cstdint>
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

}  // namespace engine
