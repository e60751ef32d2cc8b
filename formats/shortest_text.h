// Numbers as the shortest text that reads back to the same double.
#pragma once

#include <string>

namespace formats {

// std::to_chars without a format: 0.1 -> "0.1", -0.0 -> "-0", 1e21 -> "1e+21",
// 1e-4 -> "1e-04". A non-finite value gives "inf", "-inf" or "nan"; the
// writers refuse those before they get here.
std::string ShortestText(double value);
void AppendShortest(std::string& out, double value);

}  // namespace formats
