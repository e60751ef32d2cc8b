#include "display/draw_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pixels.h"
#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/number_text.h"

namespace display {
namespace {

enum class BaselineMode { Bottom, Centre, AllNegative };

// Halves go to the even neighbour (the default rounding mode).
double Round(double x) { return std::nearbyint(x); }

struct Point {
  int x;
  int y;
};

// Everything the drawing needs, worked out before the first stroke so that an
// arithmetic fault stops the plot before it has drawn anything.
struct Plan {
  Pixels W = 0, H = 0;  // the drawable area
  Pixels Mx = 0, My = 0;  // margins
  Pixels T = 0;         // tick length
  Pixels y0 = 0;        // row of the horizontal axis
  double VerticalScaleFactor = 0.75;
  double Vtop = 0, Vbot = 0;
  BaselineMode mode = BaselineMode::Bottom;
  double Fspan = 0, Ispan = 0, Sx = 0, Sy = 0;
  std::array<double, 11> frequencyLabel{};  // [i] for the horizontal tick i = 1 .. 10
  std::array<double, 11> intensityLabel{};  // [i] for the vertical tick i = 1 .. 10
  std::vector<Point> trace;                 // the points the pen visits: 0 .. L-1
};

Plan MakePlan(const engine::SpectrumTable& table, const engine::PlotSettings& settings, const PlotInputs& inputs,
              int width, int height) {
  const auto& F = table.Frequency;
  const auto& I = table.Intensity;
  // The table holds points 0 .. L. A count beyond the table's capacity reads
  // only what the table holds; a negative count (a run that stopped before its
  // sweep) leaves no points at all.
  const std::int32_t L = std::min(table.PointCount, engine::MaxPointCount);
  const bool hasPoints = L >= 0;

  Plan p;
  p.W = width;
  p.H = height;
  p.Mx = Margin(settings.XOFFSET, width);
  p.My = Margin(settings.YOFFSET, height);
  double& f = p.VerticalScaleFactor;
  f = 0.75;

  // Extremes, with strict comparisons. Without points both stay 0, and the
  // rule for flat spectra below gives the empty plot the range 0 to 2.
  double Vtop = 0, Vbot = 0;
  if (hasPoints) {
    Vtop = Vbot = I[0];
    for (std::int32_t k = 0; k <= L; ++k) {
      if (I[k] > Vtop) Vtop = I[k];
      if (I[k] < Vbot) Vbot = I[k];
    }
  }

  // Normalising divides the drawn intensities by the maximum; the bottom keeps
  // its undivided value. A maximum of exactly 0 (nothing above the base line)
  // gives nothing to divide by: those intensities are drawn as they are.
  double divisor = 1;
  if (settings.Normalise) {
    if (Vtop != 0) divisor = Vtop;
    Vtop = 1.0;
    f = 1.0;
  }
  // A fixed top shared by spectra of different runs.
  if (inputs.FNORM > 1.0) {
    Vtop = inputs.FNORM;
    f = 1.0;
  }
  // Populations sum to 2 when all of them are observed.
  if (inputs.AllPopulationsObserved) {
    Vtop = 2.0;
    f = 1.0;
  }
  if (std::fabs(Vtop - Vbot) <= 0.1) Vtop = 2.0;

  // Where the base line runs. A top of exactly 0 over negative values is an
  // entirely non-positive spectrum and is drawn like an entirely negative one;
  // against a zero top its negative excursion is unbounded, so the 30 % rule
  // (small negative excursions keep the base line at the bottom) cannot apply.
  if (Vbot >= 0) {
    p.mode = BaselineMode::Bottom;
  } else {
    p.mode = Vtop > 0 ? BaselineMode::Centre : BaselineMode::AllNegative;
    if (Vtop != 0 && 100 * std::fabs(Vbot) / std::fabs(Vtop) < 30) p.mode = BaselineMode::Bottom;
  }
  p.Vtop = Vtop;
  p.Vbot = Vbot;

  // A zero span (a single point, ends that coincide, a flat spectrum sitting
  // exactly at the raised top of 2, no points) is taken as one unit, so the
  // axis still carries an even scale from FMIN or from the bottom value, and
  // the trace is drawn on that scale.
  p.Fspan = hasPoints ? std::fabs(F[L] - F[0]) : 0;
  if (p.Fspan == 0) p.Fspan = 1;
  p.Ispan = std::fabs(Vtop - Vbot);
  if (p.Ispan == 0) p.Ispan = 1;
  p.T = p.W / 200;
  p.Sx = static_cast<double>(p.W) / p.Fspan;
  p.Sy = (static_cast<double>(p.H) / p.Ispan) * f;
  p.y0 = p.mode == BaselineMode::Centre ? p.H - 5 * (p.H / 10) - p.My : p.H - p.My;

  const double dF = p.Fspan / 10;
  const double dI = p.Ispan / 10;
  for (int i = 1; i <= 10; ++i) {
    p.frequencyLabel[i] = inputs.FMIN + (i * dF - dF);
    p.intensityLabel[i] = (Vbot + (i * dI - dI)) * f;
  }

  if (!hasPoints) return p;
  // The trace starts on the vertical axis. The two-spin program instead puts
  // zero frequency on the axis when that keeps the first point on the surface.
  const double X0 = static_cast<double>(p.Mx) + Round(F[0] * p.Sx);
  const bool zeroOnAxis = inputs.spins == Spins::Two && X0 >= 0;
  const double xShift = zeroOnAxis ? 0 : Round(F[0] * p.Sx);
  const double Mx = static_cast<double>(p.Mx), My = static_cast<double>(p.My), H = static_cast<double>(p.H);
  const double halfHeight = static_cast<double>(5 * (p.H / 10));
  // Point 0 is the start; points 1 .. L-1 are joined; point L stays unjoined.
  const std::int32_t last = std::max(L - 1, 0);
  p.trace.reserve(static_cast<std::size_t>(last) + 1);
  for (std::int32_t k = 0; k <= last; ++k) {
    const double Y = I[k] / divisor;  // divisor 1 unless normalising
    const double x = Mx + Round(F[k] * p.Sx) - xShift;
    const double y = p.mode == BaselineMode::Centre ? H - Round(My + (halfHeight + Y * p.Sy))
                                                    : H - Round(My + (Y - Vbot) * p.Sy);
    p.trace.push_back({ToCoordinate(x), ToCoordinate(y)});
  }
  return p;
}

struct FontSizes {
  int axis;
  int title;
  int scale;
};

}  // namespace

void DrawPlot(Canvas& canvas, const engine::SpectrumTable& table, const engine::PlotSettings& settings,
              const PlotInputs& inputs) {
  Plan plan;
  engine::ClearArithmeticFlags(&plan);
  plan = MakePlan(table, settings, inputs, canvas.Width(), canvas.Height());
  engine::CheckArithmetic(&plan);

  const auto at = [](Pixels v) { return ToCoordinate(v); };
  const auto move = [&](Pixels x, Pixels y) { canvas.MoveTo(at(x), at(y)); };
  const auto line = [&](Pixels x, Pixels y) { canvas.LineTo(at(x), at(y)); };
  const auto text = [&](Pixels x, Pixels y, std::string_view s) { canvas.TextOut(at(x), at(y), s); };

  const Pixels W = plan.W, H = plan.H, Mx = plan.Mx, My = plan.My, T = plan.T, y0 = plan.y0;
  const FontSizes fonts = inputs.surface == Surface::Window
                              ? FontSizes{14, 14, 6}
                              : FontSizes{settings.FONTAXIS, settings.FONTTITLE, settings.FONTSCALE};

  // The label of the frequency axis stands below the axis in the three-spin
  // program and above it in the two-spin program, higher still on the page.
  Pixels xLabelRow = H - My + 20;
  if (inputs.spins == Spins::Two) xLabelRow = inputs.surface == Surface::Window ? H - 2 * My : H - 3 * My;

  canvas.SetFontSize(fonts.axis);
  text(2 * Mx, H / 10, settings.YLabel);
  text(W - W / 4, xLabelRow, settings.XLabel);
  canvas.SetFontSize(fonts.title);
  text(W / 3, 10, settings.Title);

  canvas.SetPen(kRed, 2);
  move(Mx, My);
  line(Mx, H - My);
  move(Mx, y0);
  line(W, y0);

  canvas.SetFontSize(fonts.scale);
  for (int i = 1; i <= 10; ++i) {
    const Pixels x = Mx + (i - 1) * (W / 10);
    move(x, y0);
    line(x, y0 + T);
    if (i >= 2) text(x, y0 + 10, engine::FixedNumberText(plan.frequencyLabel[i]));
  }
  // The lowest vertical tick is labelled only when the base line does not run
  // through it.
  const bool labelLowestTick = plan.mode != BaselineMode::Bottom;
  for (int i = 1; i <= 10; ++i) {
    const Pixels y = H - My - (i - 1) * (H / 10);
    move(Mx, y);
    line(Mx - T, y);
    if (i >= 2 || labelLowestTick) text(Mx + 10, y, engine::FixedNumberText(plan.intensityLabel[i]));
  }

  if (plan.trace.empty()) return;  // no points
  canvas.MoveTo(plan.trace.front().x, plan.trace.front().y);
  canvas.SetPen(kBlue, settings.PENSIZE);
  for (std::size_t k = 1; k < plan.trace.size(); ++k) canvas.LineTo(plan.trace[k].x, plan.trace[k].y);
}

}  // namespace display
