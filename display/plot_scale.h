// The vertical scale of a plot and the values at the edges of its area: the
// traces as drawn (each divided by its own largest magnitude when the plot
// normalises, a stack's traces set one above the other), their extremes, the
// range the intensity axis spans with its head-room, and where the base line
// runs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/plot_types.h"

namespace display {

// What a trace is divided by when it is drawn: with `normalise` its largest
// magnitude over the points that have both values, so that a bipolar or
// negative-going signal stays inside the frame as a positive one does; 1
// otherwise, and for a trace of zeros or of no points.
double DivisorOf(const Trace& trace, bool normalise);

// A trace as it is drawn: the points that have both values, the
// intensities divided by the divisor and, in a stack, raised to its place.
struct ScaledTrace {
  std::span<const double> frequency;
  std::vector<double> intensity;
  Rgb colour;
  std::string legend;
  double divisor = 1;
  bool onTop = false;
  std::size_t row = 0;  // of a stack
  bool sameRow = false;
};

// The extremes of the drawn traces, taken with strict comparisons from the
// first value; all 0 without a point.
struct TraceExtent {
  bool any = false;
  double low = 0, high = 0;    // intensities as drawn
  double fLow = 0, fHigh = 0;  // frequencies
};

struct ScaledTraces {
  std::vector<ScaledTrace> traces;
  TraceExtent extent;
  std::size_t rows = 0;  // of a stack: the traces less those on the row before
};

// The traces as drawn. `normalise`: the plot's choice, for the traces that
// take it; a stack normalises every trace and sets the i-th kStackStep × i
// above zero (a trace on the row before, Trace::sameRow, takes that row and
// its divisor).
ScaledTraces ScaleTraces(std::span<const Trace> traces, bool normalise, bool stacked);

// Where the frequency axis runs on the plot: along its bottom under the
// lowest value, or through zero on its middle row.
enum class Baseline { Bottom, Centre };

// The intensities a plot must show, before a view replaces them.
struct VerticalRange {
  double bottom = 0, top = 0;
  double fill = 0.75;  // the part of the plot area's height they take: the rest is head-room above
  Baseline baseline = Baseline::Bottom;
};

// The range of the drawn traces' extremes: a quarter of head-room, none for
// a normalised plot (1 at least), a fixed FNORM above 1 or all populations
// observed (2); a stack from zero to the top of its last trace, with a
// twentieth. A constant signal gets a range of 2 above it; any other keeps
// its own extremes however close they are, down to a ten-thousand-millionth
// of their magnitude. Zero goes on the middle row when the signal runs both
// ways and its negative part reaches 30 % of its positive one, and never in
// a view.
VerticalRange VerticalRangeOf(const TraceExtent& extent, std::size_t traceCount, bool normalise,
                              const PlotInputs& inputs);

// Fills in the values at the edges of the plot area, whose pixels `frame`
// holds: those of the view; without one the whole sweep across the area
// (from zero frequency for the two-spin program when the sweep starts at or
// above it) and the vertical range with its head-room, zero on the middle
// row for a centred base line, the larger excursion taking the head-room.
void SetFrameValues(PlotFrame& frame, const ScaledTraces& scaled, const VerticalRange& range, Spins spins,
                    const std::optional<PlotView>& view);

// The row of the frequency axis: the bottom of the plot area, or the row of
// zero where the base line is centred or a view reaches from below zero to
// above it (a whole pixel there, so that the axis stays sharp as the view
// moves).
double AxisRow(const PlotFrame& frame, Baseline baseline, bool view);

}  // namespace display
