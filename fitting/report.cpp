// The text report of a fit. Every number goes through std::to_chars, which
// never consults the locale: the report reads the same under any regional
// settings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "fitting/fit.h"

namespace fitting {

// Gives the shortest text that reads back as the same double; the 64-character buffer holds any
// double in that form.
std::string RoundTripText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

namespace {

// Three significant digits (two for a ratio below 10), for the numbers of the verdict.
std::string Short(double value, int digits = 3) { return SignificantText(value, digits); }

// How many times the noise: two significant digits, in positional notation.
std::string Times(double ratio) {
  // The negated test also catches NaN. Ratios below 10 and non-finite ones get two significant
  // digits through Short. Larger ones are rounded to two leading digits and printed without an
  // exponent: 347 gives unit 10^(2−1) = 10, round(34.7) = 35, so "350".
  if (!(ratio >= 10) || !std::isfinite(ratio)) return Short(ratio, 2);
  const double unit = std::pow(10.0, std::floor(std::log10(ratio)) - 1);
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::round(ratio / unit) * unit, std::chars_format::fixed, 0).ptr;
  return std::string(buffer, end);
}

// One report line per value: its key, then the value with its error or the reason none is given.
std::string ValueLine(const FittedValue& value, const FitResult& result) {
  return value.key + " = " + ValueWithError(value, result) + "\n";
}

std::string Correlation(double r) { return CorrelationText(r); }

// Text wider than the width is returned whole, never cut, so a long entry only shifts its own row.
std::string PadLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

// General format switches to exponent notation when the decade exceeds the digit count: 12345 with
// 3 digits prints as "1.23e+04".
std::string SignificantText(double value, int digits) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return std::string(buffer, end);
}

// NaN marks a correlation that could not be computed. Others are rounded to three decimals:
// 0.98765 prints as "0.988".
std::string CorrelationText(double r) {
  if (std::isnan(r)) return "n/d";
  double rounded = std::round(r * 1000) / 1000;
  if (rounded == 0) rounded = 0;  // no "-0.000"
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3).ptr;
  return std::string(buffer, end);
}

// Without an error the value is printed at full round-trip precision. A value whose sign the data
// leave open is shown by its magnitude after "±". When the fit does not explain the data, the
// error is replaced by "not meaningful".
std::string ValueWithError(const FittedValue& value, const FitResult& result) {
  if (!value.error) return RoundTripText(value.value) + " \u00b1 not determined";
  const auto [number, error] = ToPrecision(value.value, *value.error);
  if (value.signUndetermined) {
    const std::string size = number.starts_with('-') ? number.substr(1) : number;
    return "\u00b1" + size + " \u00b1 " + (result.ExplainsData() ? error : "not meaningful") +
           ", its sign not determined by the data";
  }
  return number + " \u00b1 " + (result.ExplainsData() ? error : "not meaningful");
}

std::pair<std::string, std::string> ToPrecision(double value, double error) {
  // A zero, negative or non-finite error, or a non-finite value, has no digits to align, so both
  // fall back to round-trip text.
  if (!(error > 0) || !std::isfinite(error) || !std::isfinite(value)) return {RoundTripText(value), RoundTripText(error)};
  // The decade of the error's first digit once rounded to two (0.000996
  // rounds to 0.0010).
  int decade = static_cast<int>(std::floor(std::log10(error)));
  if (std::round(error / std::pow(10.0, decade - 1)) >= 100) ++decade;
  // Keeping one decimal below the error's leading decade gives the error two significant digits.
  // For error 0.0234: decade −2, decimals 3, so value 12.3456 prints as "12.346 ± 0.023".
  const int decimals = 1 - decade;
  // Beyond fifteen decimals or in the quadrillions the digits are those of
  // a double's rounding, not of the measurement.
  if (decimals > 15 || std::abs(value) >= 1e15 || error >= 1e15) return {RoundTripText(value), RoundTripText(error)};
  auto fixed = [&](double v) {
    char buffer[64];
    // With no decimals, fixed format would print every integer digit. So the value is first
    // rounded to the error's second digit: for error 1234, decimals is −2 and the unit is 100,
    // giving 1234 → 1200 and 56789 → 56800.
    if (decimals <= 0) {
      const double unit = std::pow(10.0, -decimals);
      v = std::round(v / unit) * unit;
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, std::max(decimals, 0)).ptr;
    std::string text(buffer, end);
    // No "-0.00": a value that rounds to zero has no sign.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
  };
  return {fixed(value), fixed(error)};
}

// An empty text for a converged fit lets the reports skip the line.
std::string FitStop(const FitResult& result) {
  if (result.Converged()) return {};
  return "The fit stopped before it converged: " + result.stopped + "; the values are the best it found";
}

// Misfit::None gives an empty text, so no verdict line is added.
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

// Shared with the series report, which appends it after its own rate lines.
std::string FitSummary(const FitResult& result) {
  return "rms = " + Short(result.rms, 4) + " (start " + Short(result.startRms, 4) + "), noise = " + Short(result.noise) +
         ", points = " + std::to_string(result.points) + ", evaluations = " + std::to_string(result.evaluations);
}

std::string FormatFitReport(const FitResult& result) {
  std::string report;
  for (const FittedValue& value : result.parameters) report += ValueLine(value, result);
  report += ValueLine(result.scale, result);
  if (result.baseline) report += ValueLine(*result.baseline, result);

  // The correlation matrix under a header of the names, right-aligned columns.
  const auto& names = result.correlationNames;
  // A column is at least 6 wide, the width of "-1.000", and wider only for a longer name.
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

  report += FitSummary(result) + "\n";

  // Other assignments, each by the values in which it differs from the fit
  // by more than the fit's error.
  if (!result.solutions.empty()) report += "other solutions, best first:\n";
  for (const Solution& solution : result.solutions) {
    std::string values;
    // Bounded by both sizes, so a solution with fewer values than parameters is never read past
    // its end.
    for (std::size_t k = 0; k < result.parameters.size() && k < solution.values.size(); ++k) {
      const FittedValue& fitted = result.parameters[k];
      const double v = solution.values[k];
      // Values within the fit's error are left out. Without an error, only exactly equal values
      // are. A solution left with no differing values shows just its rms.
      if (fitted.error ? !(std::abs(v - fitted.value) > *fitted.error) : v == fitted.value) continue;
      values += (values.empty() ? "" : ", ") + fitted.key + " = " +
                (fitted.error ? ToPrecision(v, *fitted.error).first : RoundTripText(v));
    }
    report += "  rms = " + Short(solution.rms, 4) + (values.empty() ? "" : ": " + values) +
              (solution.indistinguishable ? " (the data cannot tell it from the fit)" : "") + "\n";
  }
  if (const std::string stop = FitStop(result); !stop.empty()) report += stop + "\n";
  if (const std::string verdict = FitVerdict(result); !verdict.empty()) report += verdict + "\n";
  return report;
}

}  // namespace fitting
