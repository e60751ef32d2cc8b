// Number-to-text helpers shared by the run log, the spectrum dump, the printed
// listing and the plot labels. The decimal separator is always the point: the
// dump is comma-separated, and a comma separator would corrupt it.
#pragma once

#include <string>

namespace engine {

// General form: 15 significant digits, positional for decimal exponents
// -5..14 without trailing zeros, otherwise mantissa "E" exponent
// (1 -> "1", 1e-5 -> "0.00001", 1e-6 -> "1E-6", -3e15 -> "-3E15").
std::string GeneralNumberText(double value);

// Scientific form with 5 significant digits and a signed exponent of at least
// two digits (600 -> "6.0000E+02", 0 -> "0.0000E+00").
std::string ExponentNumberText(double value);

// The same into a caller's buffer of at least kNumberTextCapacity chars, for
// the dump lines of the sweep, which must not allocate. Returns the length.
inline constexpr int kNumberTextCapacity = 32;
int WriteExponentNumberText(double value, char* out);

// Scientific form with the given number of significant digits, same layout as
// ExponentNumberText (3 digits: 4.1666 -> "4.17E+00").
std::string ScientificText(double value, int significantDigits);

// Fixed point with exactly two decimals (602 -> "602.00", -8 -> "-8.00").
std::string FixedNumberText(double value);

}  // namespace engine
