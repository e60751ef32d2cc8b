#include "display/draw_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pixels.h"
#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/errors.h"

namespace display {
namespace {

enum class BaselineMode { Bottom, Centre, AllNegative };

// The narrowest intensity range a plot is scaled to: at a few million
// pixels per plot area the scale stays far inside the range of a double.
constexpr double kNarrowestRange = 1e-290;

struct Box {
  double left, top, right, bottom;
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct PlacedText {
  double x, y;
  int points;
  std::string text;
  Box box;
};

struct Line {
  double x1, y1, x2, y2;
};

struct Polyline {
  Rgb colour;
  std::vector<std::vector<std::pair<double, double>>> runs;  // unbroken pieces inside the plot area
};

// The traces as they are drawn: their frequencies and their intensities,
// each divided by its own largest magnitude when the plot normalises.
struct Values {
  std::span<const double> frequency;
  std::vector<double> intensity;
  Rgb colour;
  std::string legend;
  double divisor = 1;
  bool onTop = false;
};

struct FontSizes {
  int axis, title, scale;
};

// Everything the drawing needs, worked out before the first stroke so that an
// arithmetic fault stops the plot before it has drawn anything.
struct Plan {
  PlotFrame frame;
  double axisRow = 0;   // the horizontal axis
  double axisPen = 2, tracePen = 2, tick = 0;
  std::vector<std::pair<double, bool>> xTicks;  // position, and whether its label was placed
  std::vector<double> yTicks;
  std::vector<PlacedText> texts;
  std::vector<Polyline> traces;  // in drawing order: the spectrum last
  std::vector<std::pair<Line, Rgb>> legendSamples;
  std::vector<Line> markLines;
  FontSizes fonts{};
};

double Clamp(double v) {
  if (v > kCoordinateLimit) return kCoordinateLimit;
  if (v >= -kCoordinateLimit) return v;
  return -kCoordinateLimit;  // also a NaN, which only follows a fault that is reported first
}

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

// Text rows from the top of the surface: each item goes into the first row
// where it stands clear of the others, or into a new row below. A row is as
// high as its highest item.
class TopBand {
 public:
  TopBand(double top, double gap) : top_(top), gap_(gap) {}

  // Returns the row the item went into.
  std::size_t Place(double left, double width, double height) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      bool clear = true;
      for (const auto& [l, r] : rows_[i].spans) clear = clear && (left + width + gap_ <= l || r + gap_ <= left);
      if (clear) {
        rows_[i].spans.push_back({left, left + width});
        rows_[i].height = std::max(rows_[i].height, height);
        return i;
      }
    }
    rows_.push_back({height, {{left, left + width}}});
    return rows_.size() - 1;
  }
  double RowTop(std::size_t row) const {
    double y = top_;
    for (std::size_t i = 0; i < row; ++i) y += rows_[i].height + gap_ / 2;
    return y;
  }
  double Bottom() const { return rows_.empty() ? top_ : RowTop(rows_.size() - 1) + rows_.back().height; }

 private:
  struct Row {
    double height;
    std::vector<std::pair<double, double>> spans;
  };
  double top_, gap_;
  std::vector<Row> rows_;
};

// Keeps the part of the segment inside the box (Liang-Barsky); false when
// nothing of it is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const Box& box) {
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

Plan MakePlan(const Canvas& canvas, std::span<const Trace> traces, const engine::PlotSettings& settings,
              const PlotInputs& inputs) {
  Plan p;
  const double W = canvas.Width(), H = canvas.Height();
  const double k = canvas.PixelsPerInch() > 0 ? canvas.PixelsPerInch() / kScreenPixelsPerInch : 1;
  const double gap = std::round(10 * k);
  p.fonts = inputs.surface == Surface::Window ? FontSizes{14, 14, 6}
                                              : FontSizes{settings.FONTAXIS, settings.FONTTITLE, settings.FONTSCALE};
  p.axisPen = std::max(1.0, std::round(2 * k));
  p.tracePen = settings.PENSIZE > 0 ? settings.PENSIZE * k : 0;
  p.tick = std::floor(std::floor(W / k) / 200) * k;
  // The margins as designed, a percentage of the surface, kept on it.
  const double Mx = std::clamp(static_cast<double>(Margin(settings.XOFFSET, canvas.Width())), 0.0, W / 2);
  const double My = std::clamp(static_cast<double>(Margin(settings.YOFFSET, canvas.Height())), 0.0, H / 2);

  // The traces as drawn, and their extremes (strict comparisons, from the
  // first value). Normalising divides each trace by its own largest
  // magnitude, so that a bipolar or negative-going signal stays inside the
  // frame as a positive one does; a trace of zeros stays as it is.
  std::vector<Values> values;
  bool any = false;
  double Vtop = 0, Vbot = 0, fLow = 0, fHigh = 0;
  for (const Trace& trace : traces) {
    Values v{trace.frequency, {}, trace.colour, trace.legend, 1, trace.onTop};
    const std::size_t n = std::min(trace.frequency.size(), trace.intensity.size());
    v.frequency = trace.frequency.first(n);
    if ((settings.Normalise && trace.normalise) || inputs.stacked) {
      double largest = 0;
      for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(trace.intensity[i]));
      if (largest > 0) v.divisor = largest;
    }
    v.intensity.resize(n);
    const double offset = inputs.stacked ? kStackStep * static_cast<double>(values.size()) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double y = trace.intensity[i] / v.divisor + offset;
      v.intensity[i] = y;
      const double f = trace.frequency[i];
      if (!any) {
        Vtop = Vbot = y;
        fLow = fHigh = f;
        any = true;
      }
      if (y > Vtop) Vtop = y;
      if (y < Vbot) Vbot = y;
      fLow = std::min(fLow, f);
      fHigh = std::max(fHigh, f);
    }
    values.push_back(std::move(v));
  }
  if (!values.empty()) p.frame.divisor = values.front().divisor;

  // The top of the scale: head-room of a quarter, none when normalised, for
  // a fixed FNORM or all populations.
  double f = 0.75;
  if (inputs.stacked) {
    Vbot = std::min(Vbot, 0.0);
    Vtop = std::max(Vtop, kStackStep * static_cast<double>(values.size() - 1) + 1);
    f = 0.95;
  } else if (settings.Normalise) {
    Vtop = std::max(Vtop, 1.0);
    f = 1.0;
  }
  if (inputs.FNORM > 1.0) {
    Vtop = std::max(Vtop, inputs.FNORM);
    f = 1.0;
  }
  if (inputs.AllPopulationsObserved) {
    Vtop = std::max(Vtop, 2.0);
    f = 1.0;
  }
  // A constant signal has no range of its own: it gets one of 2 above it.
  // Any other is scaled by its own extremes however small they are (a weak
  // line, a coherence of 1e-9), down to a range that its tick labels can
  // still tell apart: a ten-thousand-millionth of its magnitude, and never
  // so narrow that a pixel would stand for less than a double can hold.
  if (Vtop == Vbot) {
    Vtop = std::max(2.0, Vbot + 2.0);
  } else {
    const double magnitude = std::max(std::fabs(Vtop), std::fabs(Vbot));
    Vtop = std::max(Vtop, Vbot + std::max(1e-10 * magnitude, kNarrowestRange));
  }

  // Where the base line runs. A top of exactly 0 over negative values is an
  // entirely non-positive spectrum and is drawn like an entirely negative one;
  // a negative excursion under 30 % of the top keeps the base line at the bottom.
  BaselineMode mode = BaselineMode::Bottom;
  if (Vbot < 0) {
    mode = Vtop > 0 ? BaselineMode::Centre : BaselineMode::AllNegative;
    if (Vtop != 0 && 100 * std::fabs(Vbot) / std::fabs(Vtop) < 30) mode = BaselineMode::Bottom;
  }
  if (inputs.view) mode = BaselineMode::Bottom;

  // Texts: the title where it was designed, the vertical axis caption above
  // the axis, the legend at the right; all in rows clear of each other.
  const auto measure = [&](int points, const std::string& text) { return canvas.MeasureText(points, text); };
  struct Pending {
    std::string text;
    int points;
    double x;
    const TopBand* band;
    std::size_t row;
  };
  std::vector<Pending> top;
  TopBand band(std::round(10 * k), gap);
  const auto title = measure(p.fonts.title, settings.Title);
  top.push_back({settings.Title, p.fonts.title, std::floor(W / 3), &band,
                 band.Place(std::floor(W / 3), title.width, title.height)});
  // Below a band reserved for other texts (the printed listing) the caption
  // and the legend stand above the plot area, not with the title.
  TopBand lower(std::max(inputs.reservedTop, band.Bottom()) + gap, gap);
  TopBand& captions = inputs.reservedTop > 0 ? lower : band;
  const auto yCaption = measure(p.fonts.axis, settings.YLabel);
  top.push_back({settings.YLabel, p.fonts.axis, Mx, &captions, captions.Place(Mx, yCaption.width, yCaption.height)});
  std::vector<std::size_t> legendEntries;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].legend.empty()) legendEntries.push_back(i);
  }
  const double sample = std::round(24 * k);
  if (legendEntries.size() < 2 || inputs.stacked) legendEntries.clear();  // a lone trace needs no legend
  std::vector<std::pair<std::size_t, std::size_t>> legendTexts;  // value index, index into `top`
  for (std::size_t i : legendEntries) {
    const auto extent = measure(p.fonts.axis, values[i].legend);
    const double width = sample + gap / 2 + extent.width;
    const double left = W - gap - width;
    legendTexts.push_back({i, top.size()});
    top.push_back({values[i].legend, p.fonts.axis, left + sample + gap / 2, &captions,
                   captions.Place(left, width, extent.height)});
  }

  // Below the plot area: the frequency ticks and their labels when the
  // axis runs along its bottom, then the caption of the frequency axis.
  const TextExtent scaleLine = measure(p.fonts.scale, "0123456789.-");
  const TextExtent xCaption = measure(p.fonts.axis, settings.XLabel);
  const bool axisAtBottom = mode != BaselineMode::Centre;
  const double below = axisAtBottom ? std::max(gap, p.tick) + scaleLine.height + gap / 2 + xCaption.height + k
                                    : gap / 2 + xCaption.height + k;

  PlotFrame& frame = p.frame;
  frame.left = Mx;
  frame.right = std::floor(W - std::max(gap, std::ceil(p.tracePen / 2 + k)));
  frame.top = std::ceil(std::max(My, captions.Bottom() + gap));
  frame.bottom = std::floor(H - std::max(My, below));
  if (frame.right <= frame.left) frame.right = frame.left + 1;
  // Below a band of other texts (the printed listing in a large font) the
  // plot needs a tenth of the page at least; with less it would be
  // unreadable, or drawn over the listing.
  if (inputs.reservedTop > 0 && frame.bottom - frame.top < H / 10) {
    throw engine::Error("The parameter listing in font size " + std::to_string(settings.FONTSCALE) +
                        " leaves no room for the plot on this page: choose a smaller font size for axis scale");
  }
  if (frame.bottom <= frame.top) {
    frame.top = 0;
    frame.bottom = std::max(H, 1.0);
  }

  // Frequencies: the whole sweep across the plot area; the two-spin program
  // starts the axis at zero frequency when the sweep starts at or above it.
  if (inputs.view) {
    frame.fLeft = inputs.view->fLeft;
    frame.fRight = inputs.view->fRight;
    frame.vBottom = inputs.view->vBottom;
    frame.vTop = inputs.view->vTop;
  } else {
    frame.fLeft = fLow;
    if (inputs.spins == Spins::Two && any && !values.front().frequency.empty() &&
        values.front().frequency.front() >= 0 && fLow >= 0) {
      frame.fLeft = 0;
    }
    frame.fRight = fHigh;
    if (!(frame.fRight - frame.fLeft > 0)) frame.fRight = frame.fLeft + 1;  // one point, or none

    if (mode == BaselineMode::Centre) {
      // Zero on the middle row; the larger excursion takes the head-room.
      const double zeroRow = std::round((frame.top + frame.bottom) / 2);
      const double perUnit = f * std::min((zeroRow - frame.top) / Vtop, (frame.bottom - zeroRow) / -Vbot);
      frame.vBottom = -(frame.bottom - zeroRow) / perUnit;
      frame.vTop = (zeroRow - frame.top) / perUnit;
    } else {
      frame.vBottom = Vbot;
      frame.vTop = Vbot + (Vtop - Vbot) / f;
    }
  }
  // A scale beyond the range of a double is reported as the overflow it is,
  // before anything is worked out from it.
  engine::CheckArithmetic(&p);
  p.axisRow = frame.bottom;
  if (mode == BaselineMode::Centre || (inputs.view && frame.vBottom < 0 && frame.vTop > 0)) {
    p.axisRow = frame.Y(0);
    if (inputs.view) p.axisRow = std::round(p.axisRow);
  }

  // The texts in the order of their claims on the space: captions and
  // legend first, then tick labels, each only where it overprints nothing.
  const auto place = [&](double x, double y, int points, const std::string& text) {
    const auto extent = measure(points, text);
    const Box box{x, y, x + extent.width, y + extent.height};
    for (const auto& other : p.texts) {
      if (box.Overlaps(other.box)) return false;
    }
    p.texts.push_back({x, y, points, text, box});
    return true;
  };
  for (const auto& item : top) place(item.x, item.band->RowTop(item.row), item.points, item.text);
  for (const auto& [valueIndex, topIndex] : legendTexts) {
    const auto& item = top[topIndex];
    const double row = item.band->RowTop(item.row);
    const double middle = row + measure(item.points, item.text).height / 2;
    p.legendSamples.push_back({{item.x - gap / 2 - sample, middle, item.x - gap / 2, middle}, values[valueIndex].colour});
  }
  // The frequency caption stays below the plot area, also where a view
  // puts the axis itself higher up.
  const double xCaptionTop = axisAtBottom ? frame.bottom + std::max(gap, p.tick) + scaleLine.height + gap / 2
                                          : frame.bottom + gap / 2;
  place(frame.right - xCaption.width, xCaptionTop, p.fonts.axis, settings.XLabel);

  // Frequency ticks: round values, no closer than their labels allow.
  const double xLabelTop = p.axisRow + std::max(gap, p.tick);
  const double perHz = (frame.right - frame.left) / (frame.fRight - frame.fLeft);
  double minimumStep = 0;
  std::vector<double> xValues;
  for (int attempt = 0; attempt < 4; ++attempt) {
    xValues = RoundTicks(frame.fLeft, frame.fRight, 10, minimumStep);
    const double step = xValues.size() > 1 ? xValues[1] - xValues[0] : frame.fRight - frame.fLeft;
    double widest = 0;
    for (const std::string& text : TickTexts(xValues, step)) widest = std::max(widest, measure(p.fonts.scale, text).width);
    if (step * perHz >= widest + gap) break;
    minimumStep = (widest + gap) / perHz;
  }
  const double xStep = xValues.size() > 1 ? xValues[1] - xValues[0] : frame.fRight - frame.fLeft;
  // Where the intensity axis runs on below the frequency axis, a label that
  // it would cross is left out.
  const bool axisAbove = p.axisRow < frame.bottom;
  const std::vector<std::string> xTexts = TickTexts(xValues, xStep);
  for (std::size_t i = 0; i < xValues.size(); ++i) {
    const double x = frame.X(xValues[i]);
    const std::string& text = xTexts[i];
    const double width = measure(p.fonts.scale, text).width;
    const bool crossed = axisAbove && x - width / 2 < frame.left + p.axisPen / 2;
    const bool labelled = x - width / 2 >= 0 && x + width / 2 <= W && !crossed &&
                          place(x - width / 2, xLabelTop, p.fonts.scale, text);
    p.xTicks.push_back({x, labelled});
  }

  // Intensity ticks: round values, their labels right of the axis hanging
  // below their tick.
  const double perUnit = (frame.bottom - frame.top) / (frame.vTop - frame.vBottom);
  std::vector<double> yValues = RoundTicks(frame.vBottom, frame.vTop, 10, 1.5 * scaleLine.height / perUnit);
  const double yStep = yValues.size() > 1 ? yValues[1] - yValues[0] : frame.vTop - frame.vBottom;
  // A stack has no common intensity scale: each trace is labelled instead,
  // above its base line at the left.
  if (inputs.stacked) {
    yValues.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto extent = measure(p.fonts.scale, values[i].legend);
      place(frame.left + gap, frame.Y(kStackStep * static_cast<double>(i)) - extent.height - k, p.fonts.scale,
            values[i].legend);
    }
  }
  // A label that would hang across the frequency axis, where the axis line
  // covers it and the frequency labels stand below (the label of zero on
  // the axis above all), stands on its tick instead, once the others have
  // their places.
  const std::vector<std::string> yTexts = TickTexts(yValues, yStep);
  std::vector<std::size_t> standing;
  for (std::size_t i = 0; i < yValues.size(); ++i) {
    const double y = frame.Y(yValues[i]);
    p.yTicks.push_back(y);
    const double height = measure(p.fonts.scale, yTexts[i]).height;
    if (y < p.axisRow + p.axisPen / 2 && y + height > p.axisRow - p.axisPen / 2) {
      standing.push_back(i);
    } else {
      place(frame.left + gap, y, p.fonts.scale, yTexts[i]);
    }
  }
  for (std::size_t i : standing) {
    const double bottom = std::min(frame.Y(yValues[i]), p.axisRow - p.axisPen / 2);
    const double y = bottom - measure(p.fonts.scale, yTexts[i]).height;
    if (y >= frame.top) place(frame.left + gap, y, p.fonts.scale, yTexts[i]);
  }

  // The traces: every point of each, the spectrum drawn last. In a zoomed
  // view only what lies inside the plot area is drawn.
  const Box area{frame.left, frame.top, frame.right, frame.bottom};
  std::vector<std::size_t> order;  // last to first, then those on top
  for (std::size_t t = values.size(); t-- > 0;) {
    if (!values[t].onTop) order.push_back(t);
  }
  for (std::size_t t = 0; t < values.size(); ++t) {
    if (values[t].onTop) order.push_back(t);
  }
  for (const std::size_t t : order) {
    const Values& v = values[t];
    Polyline polyline{v.colour, {}};
    std::vector<std::pair<double, double>> run;
    double px = 0, py = 0;
    for (std::size_t i = 0; i < v.intensity.size(); ++i) {
      const double x = Clamp(frame.X(v.frequency[i])), y = Clamp(frame.Y(v.intensity[i]));
      if (!inputs.view) {
        run.push_back({x, y});
      } else if (i > 0) {
        double x1 = px, y1 = py, x2 = x, y2 = y;
        if (ClipSegment(x1, y1, x2, y2, area)) {
          if (run.empty() || run.back() != std::pair{x1, y1}) {
            if (run.size() > 1) polyline.runs.push_back(std::move(run));
            run.clear();
            run.push_back({x1, y1});
          }
          run.push_back({x2, y2});
        }
      } else if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom) {
        run.push_back({x, y});
      }
      px = x;
      py = y;
    }
    if (!run.empty()) polyline.runs.push_back(std::move(run));
    p.traces.push_back(std::move(polyline));
  }

  // Peak marks: a small triangle above the peak, its frequency and height above.
  const double size = std::round(5 * k);
  for (const PeakMark& mark : inputs.marks) {
    const double x = frame.X(mark.frequency), y = frame.Y(mark.intensity) - size;
    if (x < frame.left || x > frame.right || y < frame.top || y > frame.bottom) continue;
    p.markLines.push_back({x, y, x - size, y - 2 * size});
    p.markLines.push_back({x - size, y - 2 * size, x + size, y - 2 * size});
    p.markLines.push_back({x + size, y - 2 * size, x, y});
    const std::string text = NumberText(mark.frequency, StyleOf(xValues, xStep, 2, 2)) + " Hz, " +
                             NumberText(mark.intensity, StyleOf(yValues, yStep, 1, 2));
    const auto extent = measure(p.fonts.scale, text);
    if (!place(x - extent.width / 2, y - 2 * size - extent.height, p.fonts.scale, text)) {
      place(x - extent.width / 2, y + size, p.fonts.scale, text);
    }
  }
  return p;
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

PlotFrame DrawTraces(Canvas& canvas, std::span<const Trace> traces, const engine::PlotSettings& settings,
                     const PlotInputs& inputs) {
  Plan plan;
  engine::ClearArithmeticFlags(&plan);
  plan = MakePlan(canvas, traces, settings, inputs);
  engine::CheckArithmetic(&plan);

  const PlotFrame& frame = plan.frame;
  canvas.SetPen(kRed, plan.axisPen);
  canvas.MoveTo(frame.left, frame.top);
  canvas.LineTo(frame.left, frame.bottom);
  canvas.MoveTo(frame.left, plan.axisRow);
  canvas.LineTo(frame.right, plan.axisRow);
  for (const auto& [x, labelled] : plan.xTicks) {
    canvas.MoveTo(x, plan.axisRow);
    canvas.LineTo(x, plan.axisRow + plan.tick);
  }
  for (double y : plan.yTicks) {
    canvas.MoveTo(frame.left, y);
    canvas.LineTo(frame.left - plan.tick, y);
  }

  for (const auto& [line, colour] : plan.legendSamples) {
    canvas.SetPen(colour, plan.axisPen);
    canvas.MoveTo(line.x1, line.y1);
    canvas.LineTo(line.x2, line.y2);
  }
  for (const auto& polyline : plan.traces) {
    canvas.SetPen(polyline.colour, plan.tracePen);
    for (const auto& run : polyline.runs) {
      canvas.MoveTo(run.front().first, run.front().second);
      // A lone point is drawn as a dot: a line of no length with a round cap.
      if (run.size() == 1) canvas.LineTo(run.front().first, run.front().second);
      for (std::size_t i = 1; i < run.size(); ++i) canvas.LineTo(run[i].first, run[i].second);
    }
  }
  canvas.SetPen(kMarkColour, std::max(1.0, plan.axisPen / 2));
  for (const auto& line : plan.markLines) {
    canvas.MoveTo(line.x1, line.y1);
    canvas.LineTo(line.x2, line.y2);
  }
  // The texts last: a trace running along a tick (the base line at zero, a
  // noisy measured spectrum) passes under its label and does not hide it.
  for (const auto& text : plan.texts) {
    canvas.SetFontSize(text.points);
    canvas.TextOut(text.x, text.y, text.text);
  }
  return frame;
}

PlotFrame DrawPlot(Canvas& canvas, const engine::SpectrumTable& table, const engine::PlotSettings& settings,
                   const PlotInputs& inputs) {
  // The table holds points 0 .. L. A count beyond the table's capacity reads
  // only what the table holds; a negative count (a run that stopped before its
  // sweep) leaves no points at all.
  const std::int32_t L = std::min(table.PointCount, engine::MaxPointCount);
  const auto points = static_cast<std::size_t>(std::max(L + 1, 0));
  std::vector<Trace> traces;
  traces.push_back({std::span(table.Frequency).first(points), std::span(table.Intensity).first(points), kBlue,
                    inputs.legend, true});
  traces.insert(traces.end(), inputs.traces.begin(), inputs.traces.end());
  return DrawTraces(canvas, traces, settings, inputs);
}

}  // namespace display
