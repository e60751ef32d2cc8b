// Peak marks on a plot: a small triangle above each marked peak, pointing
// down at it, with its frequency and height above the triangle, or below
// the peak where that text would overprint another.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "display/plot_geometry.h"
#include "display/plot_metrics.h"
#include "display/plot_ticks.h"
#include "display/plot_types.h"

namespace display {

class TextPlacer;

// "612.013 Hz, 0.95": the frequency with two digits more than the frequency
// ticks' step needs, the height with one more than the intensity ticks'.
std::string MarkText(const PeakMark& mark, const AxisTicks& frequency, const AxisTicks& intensity);

// The marks whose triangle lies inside the plot area of `frame`: their
// texts go to `texts`; returns the triangles' sides.
std::vector<Segment> PlaceMarks(std::span<const PeakMark> marks, const PlotFrame& frame, const AxisTicks& frequency,
                                const AxisTicks& intensity, const PlotMetrics& m, TextPlacer& texts);

}  // namespace display
