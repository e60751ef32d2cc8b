/*
 * Derives a plot's pixel sizes from the canvas resolution and the plot settings.
 */
#include "display/plot_metrics.h"

#include <algorithm>
#include <cmath>

#include "display/pixels.h"

namespace display {

PlotMetrics MetricsOf(const Canvas& canvas, const engine::PlotSettings& settings, Surface surface) {
  PlotMetrics m;
  const double W = canvas.Width(), H = canvas.Height();
  // k turns screen pixels into surface pixels: 600 dpi gives 600 / 96 = 6.25. A resolution of zero
  // or below counts as 1.
  const double k = canvas.PixelsPerInch() > 0 ? canvas.PixelsPerInch() / kScreenPixelsPerInch : 1;
  m.scale = k;
  m.gap = std::round(10 * k);
  m.fonts = surface == Surface::Window ? FontSizes{14, 14, 6}
                                       : FontSizes{settings.FONTAXIS, settings.FONTTITLE, settings.FONTSCALE};
  m.axisPen = std::max(1.0, std::round(2 * k));
  m.tracePen = settings.PENSIZE > 0 ? settings.PENSIZE * k : 0;
  // A tick of a two-hundredth of the width in whole screen pixels.
  m.tick = std::floor(std::floor(W / k) / 200) * k;
  // Negative or very large percentages are held between zero and half the surface.
  m.marginX = std::clamp(static_cast<double>(Margin(settings.XOFFSET, canvas.Width())), 0.0, W / 2);
  m.marginY = std::clamp(static_cast<double>(Margin(settings.YOFFSET, canvas.Height())), 0.0, H / 2);
  return m;
}

}  // namespace display
