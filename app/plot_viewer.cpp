#include "app/plot_viewer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app {

std::optional<std::size_t> NearestPoint(std::span<const double> frequency, double target) {
  if (frequency.empty()) return std::nullopt;
  const bool rising = frequency.back() >= frequency.front();
  // The first point at or beyond the target in sweep order, then the nearer
  // of it and the point before.
  const auto beyond = rising ? std::lower_bound(frequency.begin(), frequency.end(), target)
                             : std::lower_bound(frequency.begin(), frequency.end(), target, std::greater<double>());
  std::size_t k = static_cast<std::size_t>(beyond - frequency.begin());
  if (k == frequency.size()) return k - 1;
  if (k > 0 && std::fabs(frequency[k - 1] - target) <= std::fabs(frequency[k] - target)) --k;
  return k;
}

display::PeakMark ParabolicPeak(std::span<const double> frequency, std::span<const double> intensity,
                                std::size_t k) {
  const display::PeakMark point{frequency[k], intensity[k]};
  if (k == 0 || k + 1 >= frequency.size() || k + 1 >= intensity.size()) return point;
  // The parabola y1 + b u + a u² in u = f - f[k] through the three points.
  const double u0 = frequency[k - 1] - frequency[k], u2 = frequency[k + 1] - frequency[k];
  if (u0 == 0 || u2 == 0 || u0 == u2) return point;
  const double y0 = intensity[k - 1], y1 = intensity[k], y2 = intensity[k + 1];
  if (y1 < y0 || y1 < y2) return point;
  const double s0 = (y0 - y1) / u0, s2 = (y2 - y1) / u2;
  const double a = (s0 - s2) / (u0 - u2);
  if (!(a < 0)) return point;  // three points on a line: a plateau or a flank
  const double b = s0 - a * u0;
  const double u = -b / (2 * a);
  return {frequency[k] + u, y1 + b * u / 2};
}

std::optional<std::size_t> PeakNear(const display::PlotFrame& frame, std::span<const double> frequency,
                                    std::span<const double> drawn, double x, double radius) {
  const std::size_t n = std::min(frequency.size(), drawn.size());
  std::optional<std::size_t> best;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double y = drawn[k];
    if (y < drawn[k - 1] || y < drawn[k + 1] || (y == drawn[k - 1] && y == drawn[k + 1])) continue;
    const double px = frame.X(frequency[k]), py = frame.Y(y);
    if (std::fabs(px - x) > radius || px < frame.left || px > frame.right || py < frame.top || py > frame.bottom) {
      continue;
    }
    if (!best || y > drawn[*best]) best = k;
  }
  return best;
}

std::optional<display::PlotView> ZoomToRectangle(const display::PlotFrame& frame, double x0, double y0, double x1,
                                                 double y1) {
  if (std::fabs(x1 - x0) < kMinimumDrag && std::fabs(y1 - y0) < kMinimumDrag) return std::nullopt;
  const double left = std::clamp(std::min(x0, x1), frame.left, frame.right);
  const double right = std::clamp(std::max(x0, x1), frame.left, frame.right);
  const double top = std::clamp(std::min(y0, y1), frame.top, frame.bottom);
  const double bottom = std::clamp(std::max(y0, y1), frame.top, frame.bottom);
  const bool across = right - left >= kMinimumDrag, upDown = bottom - top >= kMinimumDrag;
  if (!across && !upDown) return std::nullopt;
  display::PlotView view = frame.View();
  if (across) {
    view.fLeft = frame.FrequencyAt(left);
    view.fRight = frame.FrequencyAt(right);
  }
  if (upDown) {
    view.vBottom = frame.IntensityAt(bottom);
    view.vTop = frame.IntensityAt(top);
  }
  return view;
}

display::PlotView ZoomAbout(const display::PlotFrame& frame, double x, double y, double factor, ZoomAxis axis) {
  display::PlotView view = frame.View();
  if (axis == ZoomAxis::Frequency) {
    const double f = frame.FrequencyAt(std::clamp(x, frame.left, frame.right));
    view.fLeft = f - (f - frame.fLeft) / factor;
    view.fRight = f + (frame.fRight - f) / factor;
  } else {
    const double v = frame.IntensityAt(std::clamp(y, frame.top, frame.bottom));
    view.vBottom = v - (v - frame.vBottom) / factor;
    view.vTop = v + (frame.vTop - v) / factor;
  }
  return view;
}

display::PlotView Panned(const display::PlotFrame& start, double dx, double dy) {
  const double df = dx * (start.fRight - start.fLeft) / (start.right - start.left);
  const double dv = dy * (start.vTop - start.vBottom) / (start.bottom - start.top);
  return {start.fLeft - df, start.fRight - df, start.vBottom + dv, start.vTop + dv};
}

display::PlotFrame FrameOfView(const display::PlotFrame& frame, const display::PlotView& view) {
  display::PlotFrame result = frame;
  result.fLeft = view.fLeft;
  result.fRight = view.fRight;
  result.vBottom = view.vBottom;
  result.vTop = view.vTop;
  return result;
}

namespace {

bool RangeWithinLimits(double low, double high, double designedLow, double designedHigh) {
  constexpr double kWidest = 1e6, kNarrowest = 1e-9, kFurthest = 1e6;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return false;
  const double designed = designedHigh - designedLow;
  if (!(designed > 0) || !std::isfinite(designed)) return true;  // nothing to judge by
  const double span = high - low;
  return std::isfinite(span) && span / designed <= kWidest && span / designed >= kNarrowest &&
         std::fabs(low - designedLow) / designed <= kFurthest && std::fabs(high - designedHigh) / designed <= kFurthest;
}

}  // namespace

bool WithinZoomLimits(const display::PlotView& view, const display::PlotView& designed) {
  return RangeWithinLimits(view.fLeft, view.fRight, designed.fLeft, designed.fRight) &&
         RangeWithinLimits(view.vBottom, view.vTop, designed.vBottom, designed.vTop);
}

std::string ChangedParameters(const ParameterTexts& held, const ParameterTexts& current) {
  std::string text;
  std::size_t named = 0;
  for (const auto& [key, value] : held) {
    const auto now = std::find_if(current.begin(), current.end(), [&](const auto& entry) { return entry.first == key; });
    if (now == current.end() || now->second == value) continue;
    if (named == kMostNamedChanges) return text + ", …";
    text += (named++ == 0 ? "" : ", ") + key + " = " + value;
  }
  return text;
}

std::string ReadOutText(double frequency, double intensity, double spacing) {
  int decimals = 2;
  if (spacing > 0 && std::isfinite(spacing)) {
    decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(spacing) - 1e-9)), 2, 12);
  }
  // std::to_chars writes the decimal point whatever the locale.
  auto text = [](double value, std::chars_format format, int precision) {
    char buffer[400];  // a fixed-point double of any size
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr);
  };
  // A sweep through zero by a running sum lands on -1e-15, not on 0.
  std::string fText = text(frequency, std::chars_format::fixed, decimals);
  if (fText.starts_with('-') && fText.find_first_not_of("-0.") == std::string::npos) fText.erase(0, 1);
  const double magnitude = std::fabs(intensity);
  std::string iText = "0";
  if (intensity != 0 && magnitude >= 1e-4 && magnitude < 1e6) {
    // Four significant digits in positional notation.
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    iText = text(intensity, std::chars_format::fixed, std::max(0, 3 - exponent));
  } else if (intensity != 0) {
    iText = text(intensity, std::chars_format::scientific, 3);
  }
  return "f = " + fText + " Hz, I = " + iText;
}

}  // namespace app
