// How far a text typed into a number edit is from a number. An edit that
// follows every keystroke must not reject "-" on its way to "-8": a text that
// more typing at its end can still turn into a number is only incomplete.
// The syntax is that of the conversions (engine/conversions.h): optional
// blanks, a sign, digits with at most one decimal point (floats), an optional
// exponent (floats), optional blanks.
#pragma once

#include <string_view>

namespace engine {

enum class NumberSyntax {
  Complete,    // a number as it stands (its value may still be out of range: "1e999")
  Incomplete,  // not a number yet, but typing more at its end can make one: "", "-", ".", "1e-"
  Invalid,     // nothing typed at its end makes it a number: "1x", "- 5", "1e5."
};

NumberSyntax FloatSyntax(std::string_view text);
NumberSyntax IntegerSyntax(std::string_view text);

}  // namespace engine
