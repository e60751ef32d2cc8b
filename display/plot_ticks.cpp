#include "display/plot_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/plot_scale.h"
#include "display/plot_text_layout.h"

namespace display {
namespace {

// The text of a number in fixed notation with `decimals` decimals; never "-0".
std::string Fixed(double value, int decimals) {
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  std::string text(buffer, end);
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// Decimals that show a step of 1, 2 or 5 times a power of ten exactly.
int DecimalsOf(double step) {
  if (!(step > 0)) return 2;
  return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 15);
}

// How the numbers of one axis are written. Fixed notation with the decimals
// that the step needs, as long as that takes few digits; values that are
// all small and need many decimals (a weak signal, a coherence of 1e-9) are
// written in exponent notation, each with the digits that the step needs.
struct NumberStyle {
  bool exponent = false;
  int decimals = 2;  // of the fixed form; in exponent form, the place of the step's last digit
};

NumberStyle StyleOf(std::span<const double> values, double step, int extraDigits, int leastDecimals = 0) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  NumberStyle style;
  const bool fine = step > 0 && std::isfinite(step) && step < 1e-6;
  if (fine && largest > 0 && largest < 1e-3) {
    style.exponent = true;
    style.decimals = static_cast<int>(-std::floor(std::log10(step) + 1e-9)) + extraDigits;
  } else {
    style.decimals = std::clamp(DecimalsOf(step) + extraDigits, leastDecimals, 15);
  }
  return style;
}

std::string NumberText(double value, const NumberStyle& style) {
  if (!style.exponent) return Fixed(value, style.decimals);
  if (value == 0) return "0";
  // The digits after the point that reach down to the step: "2e-21",
  // "1.2e-20" on an axis in steps of 2e-21.
  const int digits = std::clamp(static_cast<int>(std::floor(std::log10(std::fabs(value)))) + style.decimals, 0, 16);
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits).ptr;
  return std::string(buffer, end);
}

// The step between the first two values, or the whole range.
double StepOf(const std::vector<double>& values, double low, double high) {
  return values.size() > 1 ? values[1] - values[0] : high - low;
}

}  // namespace

std::vector<double> RoundTicks(double low, double high, int target, double minimumStep) {
  std::vector<double> ticks;
  const double span = high - low;
  if (!(span > 0) || !std::isfinite(span) || target < 1) return ticks;
  // Of the round steps, the one whose count comes nearest to the target,
  // but none closer than the minimum.
  const double magnitude = std::pow(10.0, std::floor(std::log10(span / target)));
  double step = 0;
  double best = 0;
  for (double m : {0.1, 1.0, 10.0}) {
    for (double digit : {1.0, 2.0, 5.0}) {
      const double candidate = digit * m * magnitude;
      if (candidate < minimumStep) continue;
      const double miss = std::fabs(std::log(span / candidate / target));
      if (step == 0 || miss < best) {
        step = candidate;
        best = miss;
      }
    }
  }
  if (step == 0) {  // the minimum lies beyond them all: the next round step above it
    const double m = std::pow(10.0, std::floor(std::log10(minimumStep)));
    step = minimumStep <= m ? m : minimumStep <= 2 * m ? 2 * m : minimumStep <= 5 * m ? 5 * m : 10 * m;
  }
  if (!(step > 0) || !std::isfinite(step)) return ticks;
  // Each tick from its own index, without a running sum.
  const double first = std::ceil(low / step - 1e-9);
  for (double i = first;; i += 1) {
    const double v = i * step;
    if (v > high + 1e-9 * step || ticks.size() > 1000) break;
    ticks.push_back(v == 0 ? 0.0 : v);
  }
  return ticks;
}

std::vector<std::string> TickTexts(std::span<const double> ticks, double step) {
  const NumberStyle style = StyleOf(ticks, step, 0);
  std::vector<std::string> texts;
  texts.reserve(ticks.size());
  for (double v : ticks) texts.push_back(NumberText(v, style));
  return texts;
}

std::string AxisValueText(double value, std::span<const double> ticks, double step, int extraDigits,
                          int leastDecimals) {
  return NumberText(value, StyleOf(ticks, step, extraDigits, leastDecimals));
}

AxisTicks FrequencyTicks(const PlotFrame& frame, const Canvas& canvas, int points, double gap,
                         const FrequencyAxis& axis) {
  AxisTicks ticks;
  ticks.hertzPerUnit = axis.HertzPerUnit();
  // The round values of the axis' own unit, whichever way it runs.
  const double low = std::min(frame.fLeft, frame.fRight) / ticks.hertzPerUnit;
  const double high = std::max(frame.fLeft, frame.fRight) / ticks.hertzPerUnit;
  const double perUnit = std::fabs(frame.right - frame.left) / (high - low);
  double minimumStep = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ticks.values = RoundTicks(low, high, 10, minimumStep);
    const double step = StepOf(ticks.values, low, high);
    double widest = 0;
    for (const std::string& text : TickTexts(ticks.values, step)) {
      widest = std::max(widest, canvas.MeasureText(points, text).width);
    }
    if (step * perUnit >= widest + gap) break;
    minimumStep = (widest + gap) / perUnit;
  }
  ticks.step = StepOf(ticks.values, low, high);
  ticks.texts = TickTexts(ticks.values, ticks.step);
  return ticks;
}

AxisTicks IntensityTicks(const PlotFrame& frame, double labelHeight) {
  AxisTicks ticks;
  const double perUnit = (frame.bottom - frame.top) / (frame.vTop - frame.vBottom);
  ticks.values = RoundTicks(frame.vBottom, frame.vTop, 10, 1.5 * labelHeight / perUnit);
  ticks.step = StepOf(ticks.values, frame.vBottom, frame.vTop);
  ticks.texts = TickTexts(ticks.values, ticks.step);
  return ticks;
}

std::vector<double> PlaceFrequencyLabels(const AxisTicks& ticks, const PlotFrame& frame, double axisRow,
                                         const PlotMetrics& m, TextPlacer& texts) {
  const double top = axisRow + std::max(m.gap, m.tick);
  const double surfaceWidth = texts.SurfaceWidth();
  const bool axisAbove = axisRow < frame.bottom;
  std::vector<double> xs;
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double x = frame.X(ticks.values[i] * ticks.hertzPerUnit);
    const std::string& text = ticks.texts[i];
    const double width = texts.Measure(m.fonts.scale, text).width;
    const bool crossed = axisAbove && x - width / 2 < frame.left + m.axisPen / 2;
    if (x - width / 2 >= 0 && x + width / 2 <= surfaceWidth && !crossed) {
      texts.Place(x - width / 2, top, m.fonts.scale, text);
    }
    xs.push_back(x);
  }
  return xs;
}

std::vector<double> PlaceIntensityLabels(const AxisTicks& ticks, const PlotFrame& frame, double axisRow,
                                         const PlotMetrics& m, TextPlacer& texts) {
  std::vector<double> ys;
  std::vector<std::size_t> standing;
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double y = frame.Y(ticks.values[i]);
    ys.push_back(y);
    const double height = texts.Measure(m.fonts.scale, ticks.texts[i]).height;
    if (y < axisRow + m.axisPen / 2 && y + height > axisRow - m.axisPen / 2) {
      standing.push_back(i);
    } else {
      texts.Place(frame.left + m.gap, y, m.fonts.scale, ticks.texts[i]);
    }
  }
  for (std::size_t i : standing) {
    const double bottom = std::min(frame.Y(ticks.values[i]), axisRow - m.axisPen / 2);
    const double y = bottom - texts.Measure(m.fonts.scale, ticks.texts[i]).height;
    if (y >= frame.top) texts.Place(frame.left + m.gap, y, m.fonts.scale, ticks.texts[i]);
  }
  return ys;
}

void PlaceStackLabels(std::span<const ScaledTrace> traces, const PlotFrame& frame, const PlotMetrics& m,
                      TextPlacer& texts) {
  for (std::size_t i = 0; i < traces.size(); ++i) {
    if (traces[i].sameRow) continue;
    const auto extent = texts.Measure(m.fonts.scale, traces[i].legend);
    texts.Place(frame.left + m.gap, frame.Y(kStackStep * static_cast<double>(traces[i].row)) - extent.height - m.scale,
                m.fonts.scale, traces[i].legend);
  }
}

}  // namespace display
