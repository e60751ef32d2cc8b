// The arithmetic of the plot window as a spectrum viewer, apart from the
// window: which point of a trace lies under the cursor, where the top of a
// peak is, and the views that a drag, a wheel step or a pan give. Pixels and
// values are related only through the PlotFrame of the last drawing, so the
// window reads back exactly what the one drawing procedure put on the screen.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "display/draw_plot.h"

namespace app {

// The point of a trace whose frequency lies nearest `target`; the
// frequencies rise or fall throughout (sweep order). Ties go to the earlier
// point. Nothing for an empty trace.
std::optional<std::size_t> NearestPoint(std::span<const double> frequency, double target);

// The top of the parabola through point k and its two neighbours, by
// frequency and height: where a peak sampled at discrete points really lies.
// Without two neighbours, or when the three points do not bend downwards,
// the point itself.
display::PeakMark ParabolicPeak(std::span<const double> frequency, std::span<const double> intensity,
                                std::size_t k);

// The highest local maximum of a trace (as drawn, in axis values) whose
// point lies within `radius` pixels left or right of x and inside the plot
// area of `frame`; nothing when the trace has none there. A maximum is a
// point at least as high as both neighbours and higher than one of them.
std::optional<std::size_t> PeakNear(const display::PlotFrame& frame, std::span<const double> frequency,
                                    std::span<const double> drawn, double x, double radius);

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

// Whether a view may be shown, judged against the designed full view: each
// range at most a million times wider and at least a thousand million times
// narrower than there (beyond that the ticks lose their digits and the
// pixels their meaning), its ends finite and no further away from the
// designed ranges than a million of their widths.
bool WithinZoomLimits(const display::PlotView& view, const display::PlotView& designed);

// The values a run was made with: KEY and the text of its value, in the
// program's order of keys.
using ParameterTexts = std::vector<std::pair<std::string, std::string>>;

// At most this many changes are named in the legend of a held run.
inline constexpr std::size_t kMostNamedChanges = 4;

// What sets a held run apart from the current one, for its legend: each key
// whose value differs, with the held run's value ("JAB = 5"), several joined
// by ", " in the program's order, the fifth and further ones as "…". Keys
// that only one of the runs has (the spins beyond N) are not compared.
// Empty when nothing differs.
std::string ChangedParameters(const ParameterTexts& held, const ParameterTexts& current);

// The read-out texts: "f = 612.35 Hz, I = 0.4321", the frequency with the
// decimals that tell neighbouring points apart (`spacing`, 0 when unknown)
// and at least two, the intensity with four significant digits.
std::string ReadOutText(double frequency, double intensity, double spacing);

}  // namespace app
