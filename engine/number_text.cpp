#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace engine {
namespace {

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// std::to_chars never consults the C locale, so the separator stays a point
// even after the window system has switched the locale to the user's.
std::string Chars(double value, std::chars_format format, int precision) {
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::string GeneralNumberText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";  // negative zero too

  // Precision 14 rounds to 15 significant digits: d.dddddddddddddde+XX
  const std::string text = Chars(std::fabs(value), std::chars_format::scientific, 14);
  const auto ePos = text.find('e');
  std::string digits;
  digits += text[0];
  digits += text.substr(2, ePos - 2);
  int exponent = 0;
  const char* e = text.data() + ePos + 1;
  if (*e == '+') ++e;
  std::from_chars(e, text.data() + text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result = value < 0 ? "-" : "";
  if (exponent >= -5 && exponent <= 14) {
    if (exponent >= 0) {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        result += digits;
        result.append(integerDigits - digits.size(), '0');
      } else {
        result += digits.substr(0, integerDigits);
        result += '.';
        result += digits.substr(integerDigits);
      }
    } else {
      result += "0.";
      result.append(static_cast<std::size_t>(-exponent - 1), '0');
      result += digits;
    }
  } else {
    result += digits[0];
    if (digits.size() > 1) {
      result += '.';
      result += digits.substr(1);
    }
    result += 'E';
    result += std::to_string(exponent);  // minus sign only when negative
  }
  return result;
}

std::string ScientificText(double value, int significantDigits) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) value = 0;  // no sign on negative zero
  std::string text = Chars(value, std::chars_format::scientific, significantDigits - 1);
  text[text.find('e')] = 'E';  // the exponent already has a sign and two digits at least
  return text;
}

int WriteExponentNumberText(double value, char* out) {
  if (!std::isfinite(value)) {
    const std::string text = NonFiniteText(value);
    text.copy(out, text.size());
    return static_cast<int>(text.size());
  }
  if (value == 0) value = 0;
  char* end = std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::scientific, 4).ptr;
  for (char* c = out; c != end; ++c) {
    if (*c == 'e') *c = 'E';
  }
  return static_cast<int>(end - out);
}

std::string ExponentNumberText(double value) {
  char buffer[kNumberTextCapacity];
  return std::string(buffer, WriteExponentNumberText(value, buffer));
}

std::string FixedNumberText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  std::string result = Chars(value, std::chars_format::fixed, 2);
  // A tiny negative value rounds to "-0.00"; it carries no sign.
  if (result == "-0.00") result = "0.00";
  return result;
}

}  // namespace engine
