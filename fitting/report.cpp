// The text report of a fit. Every number goes through std::to_chars, which
// never consults the locale: the report reads the same under any regional
// settings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "fitting/fit.h"

namespace fitting {

std::string RoundTripText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

namespace {

// Three significant digits (two for a ratio below 10), for the numbers of the verdict.
std::string Short(double value, int digits = 3) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return std::string(buffer, end);
}

// How many times the noise: two significant digits, in positional notation.
std::string Times(double ratio) {
  if (!(ratio >= 10) || !std::isfinite(ratio)) return Short(ratio, 2);
  const double unit = std::pow(10.0, std::floor(std::log10(ratio)) - 1);
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::round(ratio / unit) * unit, std::chars_format::fixed, 0).ptr;
  return std::string(buffer, end);
}

std::string ValueLine(const FittedValue& value, const FitResult& result) {
  return value.key + " = " + ValueWithError(value, result) + "\n";
}

// A correlation to three decimals; "n/d" where the value is not determined.
std::string Correlation(double r) {
  if (std::isnan(r)) return "n/d";
  double rounded = std::round(r * 1000) / 1000;
  if (rounded == 0) rounded = 0;  // no "-0.000"
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3).ptr;
  return std::string(buffer, end);
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string ValueWithError(const FittedValue& value, const FitResult& result) {
  std::string text = RoundTripText(value.value) + " \u00b1 ";
  if (!value.error) return text + "not determined";
  if (!result.ExplainsData()) return text + "not meaningful";
  return text + RoundTripText(*value.error);
}

std::string FitVerdict(const FitResult& result) {
  std::string why;
  switch (result.misfit) {
    case Misfit::None: return {};
    case Misfit::AboveNoise:
      why = "its residual (rms " + Short(result.rms) + ") is " + Times(result.noiseRatio) +
            " times the noise the measured points show (" + Short(result.noise) + ")";
      break;
    case Misfit::Structured:
      why = "its residual is a systematic misfit, not noise: neighbouring residuals correlate by " +
            Short(result.residualCorrelation) + " where noise gives 0 \u00b1 " +
            Short(1 / std::sqrt(std::max(result.points, 1)));
      break;
  }
  return "The fit does not explain the data: " + why + "; the errors are not meaningful";
}

std::string FormatFitReport(const FitResult& result) {
  std::string report;
  for (const FittedValue& value : result.parameters) report += ValueLine(value, result);
  report += ValueLine(result.scale, result);
  if (result.baseline) report += ValueLine(*result.baseline, result);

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
  if (const std::string verdict = FitVerdict(result); !verdict.empty()) report += verdict + "\n";
  return report;
}

}  // namespace fitting
