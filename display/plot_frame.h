// The plot area on its surface, and what of each trace is drawn there: the
// points of the whole sweep, or in a zoomed view the pieces of the trace
// that lie inside the area.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "display/plot_geometry.h"
#include "display/plot_metrics.h"
#include "display/plot_scale.h"

namespace display {

// The plot area on a surface of `width` x `height`: from the left margin
// to a gap short of the right edge (more where half the trace pen and a
// pixel need it), from a gap below the texts at the top (the top margin at
// least) down to the room the texts below need (the bottom margin at
// least). A surface too small for the texts gets an area of its whole
// height, and one pixel's width at least.
//
// Below a band reserved for other texts (`reservedTop` > 0: the printed
// listing in font size `listingPoints`) the plot needs a tenth of the
// height at least; with less it would be unreadable, or drawn over the
// listing: engine::Error then.
Box PlotAreaOf(const PlotMetrics& m, double width, double height, double textsAbove, double roomBelow,
               double reservedTop, int listingPoints);

// Keeps the part of the segment inside the box (Liang-Barsky); false when
// nothing of it is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const Box& box);

// A trace's pieces as drawn: unbroken runs of points, each drawn as one
// line; a run of one point is a dot.
struct Polyline {
  Rgb colour;
  std::vector<std::vector<std::pair<double, double>>> runs;
};

// The traces on `frame`, in drawing order: from the last to the first, so
// that the spectrum lies over the others, then those drawn on top (a fit).
// Every point of each, its coordinates kept within the surface's reach;
// with `clip` (a zoomed view) only the pieces inside the plot area.
std::vector<Polyline> TracePolylines(std::span<const ScaledTrace> traces, const PlotFrame& frame, bool clip);

}  // namespace display
