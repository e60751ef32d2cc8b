// Strict text-to-number conversions for the edits. They accept an optional
// sign, digits with at most one decimal point and an optional exponent, with
// blanks before and after; nothing else ("inf", "nan", hexadecimal, digit
// grouping, a comma, trailing text, the empty text). The decimal separator is
// always the point, whatever the user's regional settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Throws ConversionError "\"text\" is an invalid float". A value beyond the
// range of a double is an error; one too small to represent becomes zero.
double TextToFloat(std::string_view text);

// Throws ConversionError "\"text\" is an invalid integer", also for a whole
// number outside the 32-bit range.
std::int32_t TextToInt32(std::string_view text);

}  // namespace engine
