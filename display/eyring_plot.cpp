// The Eyring plot on the one plot procedure: the line as a trace, the
// points with their error bars drawn into the frame it leaves.
#include "display/eyring_plot.h"

#include <algorithm>
#include <cmath>

#include "engine/errors.h"

namespace display {

namespace {

// The colours of the fits' plot: the separate fits as measured points, the
// global fit as the fitted trace.
constexpr Rgb kPointColour = kMeasuredColour;
constexpr Rgb kLineColour = kBlue;

}  // namespace

PlotFrame DrawEyringPlot(Canvas& canvas, const EyringPlot& plot, const engine::PlotSettings& settings,
                         const PlotInputs& inputs) {
  double from = plot.lineFrom, to = plot.lineTo;
  for (const EyringPlot::Point& point : plot.points) {
    from = std::min(from, point.inverseKelvin);
    to = std::max(to, point.inverseKelvin);
  }
  if (!std::isfinite(plot.intercept) || !std::isfinite(plot.slope) || !std::isfinite(from) || !std::isfinite(to) ||
      !(to > 0) || !(from > 0)) {
    throw engine::Error("The Eyring plot has no line: its slope, intercept or temperatures are not finite numbers");
  }
  if (to == from) {
    from *= 0.99;
    to *= 1.01;
  }
  // A margin of a twentieth at each end, so that no point stands on the frame.
  const double margin = (to - from) / 20;
  const double x[2] = {from - margin, to + margin};
  const double y[2] = {plot.intercept + plot.slope * x[0], plot.intercept + plot.slope * x[1]};
  double low = std::min(y[0], y[1]), high = std::max(y[0], y[1]);
  for (const EyringPlot::Point& point : plot.points) {
    const double bar = std::isfinite(point.error) && point.error > 0 ? point.error : 0;
    low = std::min(low, point.value - bar);
    high = std::max(high, point.value + bar);
  }
  const double pad = std::max(high - low, 1e-3) / 20;

  std::vector<Trace> traces{{std::span<const double>(x, 2), std::span<const double>(y, 2), kLineColour,
                             plot.lineLegend, false, true}};
  // The legend's sample of the points: the first point as a trace of one.
  if (!plot.points.empty()) {
    traces.push_back({std::span<const double>(&plot.points.front().inverseKelvin, 1),
                      std::span<const double>(&plot.points.front().value, 1), kPointColour, plot.pointsLegend, false,
                      false});
  }
  PlotInputs eyring = inputs;
  eyring.FNORM = 1;
  eyring.AllPopulationsObserved = false;
  eyring.spins = Spins::Three;
  eyring.stacked = false;
  eyring.axisAtBottom = true;
  eyring.traces.clear();
  eyring.marks.clear();
  eyring.axis = {};
  eyring.view = PlotView{x[0], x[1], low - pad, high + pad};
  engine::PlotSettings drawn = settings;
  drawn.Normalise = false;
  const PlotFrame frame = DrawTraces(canvas, traces, drawn, eyring);

  // Each point: a diamond, and its error bar with caps.
  const double pixel = canvas.PixelsPerInch() / kScreenPixelsPerInch;
  const double size = 5 * pixel, cap = 3 * pixel;
  canvas.SetPen(kPointColour, 1.5 * pixel);
  for (const EyringPlot::Point& point : plot.points) {
    const double px = frame.X(point.inverseKelvin), py = frame.Y(point.value);
    canvas.MoveTo(px - size, py);
    canvas.LineTo(px, py - size);
    canvas.LineTo(px + size, py);
    canvas.LineTo(px, py + size);
    canvas.LineTo(px - size, py);
    if (!(std::isfinite(point.error) && point.error > 0)) continue;
    const double top = frame.Y(point.value + point.error), bottom = frame.Y(point.value - point.error);
    canvas.MoveTo(px, top);
    canvas.LineTo(px, bottom);
    canvas.MoveTo(px - cap, top);
    canvas.LineTo(px + cap, top);
    canvas.MoveTo(px - cap, bottom);
    canvas.LineTo(px + cap, bottom);
  }
  return frame;
}

}  // namespace display
