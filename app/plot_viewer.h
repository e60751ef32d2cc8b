// The arithmetic of the plot window as a spectrum viewer, apart from the
// window: which point of a trace lies under the cursor, the views that a
// drag, a wheel step or a pan give, and the read-out's numbers. Pixels and
// values are related only through the PlotFrame of the last drawing, so the
// window reads back exactly what the one drawing procedure put on the screen.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "display/plot_types.h"

namespace app {

// The point of a trace whose frequency lies nearest `target`; the
// frequencies rise or fall throughout (sweep order). Ties go to the earlier
// point. Nothing for an empty trace.
std::optional<std::size_t> NearestPoint(std::span<const double> frequency, double target);

// A drag shorter than this (in pixels) along an axis leaves that axis alone;
// shorter along both it is a click.
inline constexpr double kMinimumDrag = 5;

// The view of the rectangle dragged out from (x0, y0) to (x1, y1), cut to
// the plot area of `frame`. An axis along which the drag is shorter than
// kMinimumDrag keeps its range; nothing when the drag is short both ways.
std::optional<display::PlotView> ZoomToRectangle(const display::PlotFrame& frame, double x0, double y0, double x1,
                                                 double y1);

enum class ZoomAxis { Frequency, Intensity };

// The view enlarged `factor` times along one axis about the value under the
// pixel (x, y), which stays where it is; a factor below 1 reduces it.
display::PlotView ZoomAbout(const display::PlotFrame& frame, double x, double y, double factor, ZoomAxis axis);

// The view moved with the cursor by (dx, dy) pixels: the values under the
// cursor at the start of the drag stay under it.
display::PlotView Panned(const display::PlotFrame& start, double dx, double dy);

// The frame of `view` drawn on the plot area of `frame`.
display::PlotFrame FrameOfView(const display::PlotFrame& frame, const display::PlotView& view);

// The read-out texts: "f = 612.35 Hz, I = 0.4321", the frequency with the
// decimals that tell neighbouring points apart (`spacing`, 0 when unknown)
// and at least two, the intensity with four significant digits; with a
// spectrometer frequency `sf` (MHz) the shift as well: "f = 2010.70 Hz
// (6.69950 ppm), I = 0.4321".
std::string ReadOutText(double frequency, double intensity, double spacing, double sf = 0);

}  // namespace app
