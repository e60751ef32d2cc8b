// The text report of a fit.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "fitting/fit.h"

namespace fitting {

std::string RoundTripText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

namespace {

std::string ValueLine(const FittedValue& value) {
  return value.key + " = " + RoundTripText(value.value) + " \u00b1 " +
         (value.error ? RoundTripText(*value.error) : std::string("not determined")) + "\n";
}

// A correlation to three decimals; "n/d" where the value is not determined.
std::string Correlation(double r) {
  if (std::isnan(r)) return "n/d";
  double rounded = std::round(r * 1000) / 1000;
  if (rounded == 0) rounded = 0;  // no "-0.000"
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.3f", rounded);
  return buffer;
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string FormatFitReport(const FitResult& result) {
  std::string report;
  for (const FittedValue& value : result.parameters) report += ValueLine(value);
  report += ValueLine(result.scale);
  if (result.baseline) report += ValueLine(*result.baseline);

  // The correlation matrix under a header of the names, right-aligned columns.
  const auto& names = result.correlationNames;
  std::size_t nameWidth = 0, columnWidth = 6;
  for (const auto& name : names) {
    nameWidth = std::max(nameWidth, name.size());
    columnWidth = std::max(columnWidth, name.size());
  }
  report.append("correlation:\n").append(nameWidth, ' ');
  for (const auto& name : names) report.append(1, ' ').append(PadLeft(name, columnWidth));
  report.append(1, '\n');
  for (std::size_t i = 0; i < names.size(); ++i) {
    report.append(PadRight(names[i], nameWidth));
    for (std::size_t j = 0; j < names.size(); ++j) {
      report.append(1, ' ').append(PadLeft(Correlation(result.correlation[i][j]), columnWidth));
    }
    report.append(1, '\n');
  }

  report += "rms = " + RoundTripText(result.rms) + ", points = " + std::to_string(result.points) +
            ", evaluations = " + std::to_string(result.evaluations) + "\n";
  return report;
}

}  // namespace fitting
