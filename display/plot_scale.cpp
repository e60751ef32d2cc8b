/*
 * Turns traces into the intensities as drawn and fills a plot frame's edge values. ScaleTraces
 * divides each trace by DivisorOf's result, raises stack rows by kStackStep and gathers the
 * extremes. VerticalRangeOf widens those extremes into the range to show, with its fill and base
 * line. SetFrameValues maps that range, or a view, onto the frame's pixel edges, which must
 * already be set. AxisRow then reads the axis row from the filled frame, so the calls run in that
 * order.
 */
#include "display/plot_scale.h"

#include <algorithm>
#include <cmath>

namespace display {
namespace {

// The narrowest intensity range a plot is scaled to: at a few million
// pixels per plot area the scale stays far inside the range of a double.
constexpr double kNarrowestRange = 1e-290;

}  // namespace

double DivisorOf(const Trace& trace, bool normalise) {
  if (!normalise) return 1;
  const std::size_t n = std::min(trace.frequency.size(), trace.intensity.size());
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(trace.intensity[i]));
  // A trace of zeros or without points gives 1, so no division by zero follows: intensities {-4,
  // 2} give 4 and are drawn as {-1, 0.5}.
  return largest > 0 ? largest : 1;
}

ScaledTraces ScaleTraces(std::span<const Trace> traces, bool normalise, bool stacked) {
  ScaledTraces scaled;
  TraceExtent& e = scaled.extent;
  for (const Trace& trace : traces) {
    const std::size_t n = std::min(trace.frequency.size(), trace.intensity.size());
    ScaledTrace v{trace.frequency.first(n), {}, trace.colour, trace.legend, 1, trace.onTop};
    const bool sameRow = stacked && trace.sameRow && !scaled.traces.empty();
    // A stack normalises every trace whatever its own flag; a trace joining the row before takes
    // that row's divisor, so both share one scale.
    v.divisor = sameRow ? scaled.traces.back().divisor : DivisorOf(trace, (normalise && trace.normalise) || stacked);
    // rows counts the rows opened: traces A, B (sameRow), C give rows 0, 0, 1 and rows 2. The
    // first trace can never join a row.
    v.row = sameRow ? scaled.traces.back().row : scaled.rows++;
    v.sameRow = sameRow;
    v.intensity.resize(n);
    const double offset = stacked ? kStackStep * static_cast<double>(v.row) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double y = trace.intensity[i] / v.divisor + offset;
      v.intensity[i] = y;
      const double f = trace.frequency[i];
      // The first point seeds the extremes, so the initial zeros never enter them.
      if (!e.any) {
        e.high = e.low = y;
        e.fLow = e.fHigh = f;
        e.any = true;
      }
      if (y > e.high) e.high = y;
      if (y < e.low) e.low = y;
      e.fLow = std::min(e.fLow, f);
      e.fHigh = std::max(e.fHigh, f);
    }
    scaled.traces.push_back(std::move(v));
  }
  return scaled;
}

VerticalRange VerticalRangeOf(const TraceExtent& extent, std::size_t traceCount, bool normalise,
                              const PlotInputs& inputs) {
  VerticalRange r{extent.low, extent.high};
  if (inputs.stacked) {
    r.bottom = std::min(r.bottom, 0.0);
    // Up to the top of the last trace's unit height: three traces give 1.25 × 2 + 1 = 3.5.
    r.top = std::max(r.top, kStackStep * static_cast<double>(std::max<std::size_t>(traceCount, 1) - 1) + 1);
    r.fill = 0.95;
  } else if (normalise) {
    r.top = std::max(r.top, 1.0);
    r.fill = 1.0;
  }
  if (inputs.FNORM > 1.0) {
    r.top = std::max(r.top, inputs.FNORM);
    r.fill = 1.0;
  }
  if (inputs.AllPopulationsObserved) {
    r.top = std::max(r.top, 2.0);
    r.fill = 1.0;
  }
  // A range that the tick labels can still tell apart, and never so narrow
  // that a pixel would stand for less than a double can hold.
  if (r.top == r.bottom) {
    // bottom = top = 5 gives a top of 7; both at -3 give a top of 2.
    r.top = std::max(2.0, r.bottom + 2.0);
  } else {
    const double magnitude = std::max(std::fabs(r.top), std::fabs(r.bottom));
    r.top = std::max(r.top, r.bottom + std::max(1e-10 * magnitude, kNarrowestRange));
  }
  // A top of exactly 0 over negative values is an entirely non-positive
  // signal, drawn as an entirely negative one is: from its lowest value up.
  if (r.bottom < 0) {
    r.baseline = r.top > 0 ? Baseline::Centre : Baseline::Bottom;
    // A bottom of -0.2 under a top of 1 gives 20, so Bottom; -0.5 gives 50 and keeps Centre. A top
    // of 0 skips the ratio, avoiding division by zero.
    if (r.top != 0 && 100 * std::fabs(r.bottom) / std::fabs(r.top) < 30) r.baseline = Baseline::Bottom;
  }
  if (inputs.view) r.baseline = Baseline::Bottom;
  return r;
}

void SetFrameValues(PlotFrame& frame, const ScaledTraces& scaled, const VerticalRange& range, Spins spins,
                    const std::optional<PlotView>& view) {
  if (view) {
    frame.fLeft = view->fLeft;
    frame.fRight = view->fRight;
    frame.vBottom = view->vBottom;
    frame.vTop = view->vTop;
    return;
  }
  const TraceExtent& e = scaled.extent;
  frame.fLeft = e.fLow;
  if (spins == Spins::Two && e.any && !scaled.traces.front().frequency.empty() &&
      scaled.traces.front().frequency.front() >= 0 && e.fLow >= 0) {
    frame.fLeft = 0;
  }
  frame.fRight = e.fHigh;
  // The negated test also catches NaN; a single point at 5 Hz gives a sweep from 5 to 6.
  if (!(frame.fRight - frame.fLeft > 0)) frame.fRight = frame.fLeft + 1;  // one point, or none

  if (range.baseline == Baseline::Centre) {
    // Zero sits on the rounded middle row. Each half's pixels per unit are fitted to its own
    // excursion, and the smaller, times fill, serves both, so the larger excursion takes the
    // head-room. Top 0, bottom 200, range -0.5 to 1, fill 1: zeroRow 100, perUnit 100, values -1
    // to 1.
    const double zeroRow = std::round((frame.top + frame.bottom) / 2);
    const double perUnit =
        range.fill * std::min((zeroRow - frame.top) / range.top, (frame.bottom - zeroRow) / -range.bottom);
    frame.vBottom = -(frame.bottom - zeroRow) / perUnit;
    frame.vTop = (zeroRow - frame.top) / perUnit;
  } else {
    frame.vBottom = range.bottom;
    // The range takes fill of the height: 0 to 1 at 0.75 gives a vTop of 1.333.
    frame.vTop = range.bottom + (range.top - range.bottom) / range.fill;
  }
}

double AxisRow(const PlotFrame& frame, Baseline baseline, bool view) {
  if (baseline == Baseline::Centre || (view && frame.vBottom < 0 && frame.vTop > 0)) {
    const double row = frame.Y(0);
    return view ? std::round(row) : row;
  }
  return frame.bottom;
}

}  // namespace display
