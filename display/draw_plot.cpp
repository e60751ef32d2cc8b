#include "display/draw_plot.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/plot_frame.h"
#include "display/plot_marks.h"
#include "display/plot_metrics.h"
#include "display/plot_scale.h"
#include "display/plot_text_layout.h"
#include "display/plot_ticks.h"
#include "engine/arithmetic.h"
#include "engine/constants.h"

namespace display {
namespace {

// Everything the drawing needs, worked out before the first stroke so that an
// arithmetic fault stops the plot before it has drawn anything.
struct Plan {
  PlotFrame frame;
  double axisRow = 0;  // the horizontal axis
  double axisPen = 2, tracePen = 2, tick = 0;
  std::vector<double> xTicks, yTicks;  // where the ticks stand
  std::vector<PlacedText> texts;
  std::vector<Polyline> traces;  // in drawing order: the spectrum last
  std::vector<std::pair<Segment, Rgb>> legendSamples;
  std::vector<Segment> markLines;
};

// A legend names the traces when there are several; a stack labels its
// traces instead.
std::vector<LegendEntry> LegendOf(std::span<const ScaledTrace> traces, bool stacked) {
  std::vector<LegendEntry> legend;
  for (const ScaledTrace& trace : traces) {
    if (!trace.legend.empty()) legend.push_back({trace.legend, trace.colour});
  }
  if (legend.size() < 2 || stacked) legend.clear();
  return legend;
}

Plan MakePlan(const Canvas& canvas, std::span<const Trace> traces, const engine::PlotSettings& settings,
              const PlotInputs& inputs) {
  Plan p;
  const PlotMetrics m = MetricsOf(canvas, settings, inputs.surface);
  p.axisPen = m.axisPen;
  p.tracePen = m.tracePen;
  p.tick = m.tick;

  const ScaledTraces scaled = ScaleTraces(traces, settings.Normalise, inputs.stacked);
  if (!scaled.traces.empty()) p.frame.divisor = scaled.traces.front().divisor;
  const VerticalRange range = VerticalRangeOf(scaled.extent, inputs.stacked ? scaled.rows : scaled.traces.size(), settings.Normalise, inputs);

  // The plot area between the texts above it and those below it, and the
  // values at its edges.
  const TopTexts top =
      LayOutTopTexts(canvas, settings.Title, settings.YLabel, LegendOf(scaled.traces, inputs.stacked), m,
                     inputs.reservedTop);
  // A ppm axis says so in its caption.
  const std::string xCaption = inputs.axis.Ppm() ? settings.XLabel + " (ppm)" : settings.XLabel;
  const TextsBelow below = LayOutTextsBelow(canvas, xCaption, m, range.baseline != Baseline::Centre);
  PlotFrame& frame = p.frame;
  const Box area = PlotAreaOf(m, canvas.Width(), canvas.Height(), top.bottom, below.Height(), inputs.reservedTop,
                              settings.FONTSCALE);
  frame.left = area.left;
  frame.right = area.right;
  frame.top = area.top;
  frame.bottom = area.bottom;
  SetFrameValues(frame, scaled, range, inputs.spins, inputs.view);
  // A view keeps the direction of the plot it was taken from.
  if (inputs.axis.reversed && !inputs.view) std::swap(frame.fLeft, frame.fRight);
  // A scale beyond the range of a double is reported as the overflow it is,
  // before anything is worked out from it.
  engine::CheckArithmetic(&p);
  p.axisRow = inputs.axisAtBottom ? frame.bottom : AxisRow(frame, range.baseline, inputs.view.has_value());

  // The texts in the order of their claims on the space: captions and
  // legend first, then tick labels, then the marks.
  TextPlacer texts(canvas);
  for (const TopTexts::Item& item : top.items) texts.Place(item.x, item.y, item.points, item.text);
  p.legendSamples = top.legendSamples;
  texts.Place(frame.right - below.captionWidth, below.CaptionTop(frame.bottom), m.fonts.axis, xCaption);
  const AxisTicks x = FrequencyTicks(frame, canvas, m.fonts.scale, m.gap, inputs.axis);
  p.xTicks = PlaceFrequencyLabels(x, frame, p.axisRow, m, texts);
  AxisTicks y = IntensityTicks(frame, below.labelHeight);
  if (inputs.stacked) {
    y.values.clear();
    y.texts.clear();
    PlaceStackLabels(scaled.traces, frame, m, texts);
  }
  p.yTicks = PlaceIntensityLabels(y, frame, p.axisRow, m, texts);

  p.traces = TracePolylines(scaled.traces, frame, inputs.view.has_value());
  p.markLines = PlaceMarks(inputs.marks, frame, x, y, m, texts);
  p.texts = std::move(texts).Take();
  return p;
}

}  // namespace

std::size_t TablePoints(const engine::SpectrumTable& table) {
  const std::int32_t L = std::min(table.PointCount, engine::MaxPointCount);
  return static_cast<std::size_t>(std::max(L + 1, 0));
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
  for (double x : plan.xTicks) {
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
  const std::size_t points = TablePoints(table);
  std::vector<Trace> traces;
  traces.push_back({std::span(table.Frequency).first(points), std::span(table.Intensity).first(points), kBlue,
                    inputs.legend, true});
  traces.insert(traces.end(), inputs.traces.begin(), inputs.traces.end());
  return DrawTraces(canvas, traces, settings, inputs);
}

}  // namespace display
