// The sizes of a plot on its surface: pens, ticks, gaps, fonts and margins.
// Lengths are given in screen pixels of 1/96 inch and drawn at the same
// physical size on every surface (a 600 dpi page takes them 6.25 times); the
// margins are the plot options' percentages of the surface, kept on it.
#pragma once

#include "display/canvas.h"
#include "display/plot_types.h"
#include "engine/plot_settings.h"

namespace display {

struct FontSizes {
  int axis, title, scale;  // captions and legend, title, tick labels
};

struct PlotMetrics {
  double scale = 1;                 // surface pixels per screen pixel
  double gap = 0;                   // between texts, and between texts and lines
  FontSizes fonts{};                // fixed in the window, the plot options' on the page
  double axisPen = 2;               // axes, ticks and legend samples
  double tracePen = 2;              // traces; 0 for the thinnest line the surface draws
  double tick = 0;                  // the length of a tick
  double marginX = 0, marginY = 0;  // of the plot area from the left and from the top and bottom
};

PlotMetrics MetricsOf(const Canvas& canvas, const engine::PlotSettings& settings, Surface surface);

}  // namespace display
