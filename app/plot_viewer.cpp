/*
 * Turns pixels into plot values and back for the viewer, always through the PlotFrame of the last
 * drawing, and keeps no state between calls. NearestPoint serves the read-out and crosshair, the
 * zoom and pan functions each return a new PlotView that FrameOfView can lay onto the same plot
 * area, and ReadOutText formats the numbers under the cursor.
 */
#include "app/plot_viewer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app {

// A binary search, so the frequencies must be monotonic. Example: {10, 20, 30} with target 24
// finds 30 at index 2; |20−24| = 4 ≤ 6, so index 1 wins; a target of 25 ties and also gives 1.
std::optional<std::size_t> NearestPoint(std::span<const double> frequency, double target) {
  if (frequency.empty()) return std::nullopt;
  const bool rising = frequency.back() >= frequency.front();
  // The first point at or beyond the target in sweep order, then the nearer
  // of it and the point before.
  const auto beyond = rising ? std::lower_bound(frequency.begin(), frequency.end(), target)
                             : std::lower_bound(frequency.begin(), frequency.end(), target, std::greater<double>());
  std::size_t k = static_cast<std::size_t>(beyond - frequency.begin());
  // A target past the last point in sweep order gives the last point.
  if (k == frequency.size()) return k - 1;
  if (k > 0 && std::fabs(frequency[k - 1] - target) <= std::fabs(frequency[k] - target)) --k;
  return k;
}

std::optional<display::PlotView> ZoomToRectangle(const display::PlotFrame& frame, double x0, double y0, double x1,
                                                 double y1) {
  // Tested on the raw drag first, then again after clamping, since a drag mostly outside the plot
  // area can shrink below the limit.
  if (std::fabs(x1 - x0) < kMinimumDrag && std::fabs(y1 - y0) < kMinimumDrag) return std::nullopt;
  const double left = std::clamp(std::min(x0, x1), frame.left, frame.right);
  const double right = std::clamp(std::max(x0, x1), frame.left, frame.right);
  const double top = std::clamp(std::min(y0, y1), frame.top, frame.bottom);
  const double bottom = std::clamp(std::max(y0, y1), frame.top, frame.bottom);
  // Pixel y grows downwards, so the smaller pixel `top` becomes vTop.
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
    // Example: range 0–100 Hz, f = 40, factor 2 gives 20–70, so 40 keeps its place at 0.4 of the
    // width.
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
  // Pixels to values by the frame's scale: 100 Hz over 500 pixels and dx = 50 gives df = 10; the
  // view moves against the cursor horizontally, and with it vertically, because pixel y is
  // inverted.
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

std::string ReadOutText(double frequency, double intensity, double spacing, double sf) {
  const auto decimalsOf = [](double step) {
    if (!(step > 0 && std::isfinite(step))) return 2;
    // Step 0.01 gives 2 decimals, step 0.003 gives ceil(2.52) = 3; the 1e-9 keeps an exact power
    // of ten from rounding up a digit.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 2, 12);
  };
  const int decimals = decimalsOf(spacing);
  // std::to_chars writes the decimal point whatever the locale.
  auto text = [](double value, std::chars_format format, int precision) {
    // A fixed-point 1e308 needs 309 digits plus at most 12 decimals.
    char buffer[400];  // a fixed-point double of any size
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr);
  };
  // A sweep through zero by a running sum lands on -1e-15, not on 0.
  std::string fText = text(frequency, std::chars_format::fixed, decimals);
  // Only '-', '0' and '.' left means the value rounded to zero.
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
  if (sf > 0) {
    // The shift, delta = f / SF, to the same resolution.
    const int ppmDecimals = spacing > 0 ? decimalsOf(spacing / sf) : decimals + 3;
    std::string ppmText = text(frequency / sf, std::chars_format::fixed, ppmDecimals);
    if (ppmText.starts_with('-') && ppmText.find_first_not_of("-0.") == std::string::npos) ppmText.erase(0, 1);
    fText += " Hz (" + ppmText + " ppm)";
  } else {
    fText += " Hz";
  }
  return "f = " + fText + ", I = " + iText;
}

}  // namespace app
