/*
 * Computes the plot area and turns scaled traces into polylines to draw. PlotAreaOf fixes the box
 * from the metrics and the room the texts take. TracePolylines maps each trace's points through
 * the frame and clamps them to the coordinate bound. When clipping, it cuts each segment with
 * ClipSegment against the frame's area and splits the trace into runs wherever it leaves the area
 * and comes back.
 */
#include "display/plot_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/pixels.h"
#include "engine/errors.h"

namespace display {
namespace {

// The same bound as ToCoordinate, kept in double so that clipping works on the clamped points.
double Clamp(double v) {
  if (v > kCoordinateLimit) return kCoordinateLimit;
  if (v >= -kCoordinateLimit) return v;
  return -kCoordinateLimit;  // also a NaN, which only follows a fault that is reported first
}

}  // namespace

Box PlotAreaOf(const PlotMetrics& m, double width, double height, double textsAbove, double roomBelow,
               double reservedTop, int listingPoints) {
  Box area{};
  area.left = m.marginX;
  // The right edge keeps the gap, or more where half the trace pen plus one scaled screen pixel
  // needs it, so a thick trace at the edge is not cut off.
  area.right = std::floor(width - std::max(m.gap, std::ceil(m.tracePen / 2 + m.scale)));
  area.top = std::ceil(std::max(m.marginY, textsAbove + m.gap));
  area.bottom = std::floor(height - std::max(m.marginY, roomBelow));
  if (area.right <= area.left) area.right = area.left + 1;
  // Checked before the fallback below, so a listing that crowds the plot raises an error instead
  // of being drawn over.
  if (reservedTop > 0 && area.bottom - area.top < height / 10) {
    throw engine::Error("The parameter listing in font size " + std::to_string(listingPoints) +
                        " leaves no room for the plot on this page: choose a smaller font size for axis scale");
  }
  // The texts are too tall for the surface: the area takes the whole height, 1 at least.
  if (area.bottom <= area.top) {
    area.top = 0;
    area.bottom = std::max(height, 1.0);
  }
  return area;
}

bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const Box& box) {
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  // Liang-Barsky: p < 0 marks an edge the segment enters through and q the distance inside it. t0
  // ends up as the latest entry and t1 as the earliest exit along the segment.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // Parallel to this edge and outside it.
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // The new start is held in ax, ay until x2 and y2 are computed, because both derive from the
  // original start.
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

std::vector<Polyline> TracePolylines(std::span<const ScaledTrace> traces, const PlotFrame& frame, bool clip) {
  const Box area{frame.left, frame.top, frame.right, frame.bottom};
  std::vector<std::size_t> order;  // last to first, then those on top
  for (std::size_t t = traces.size(); t-- > 0;) {
    if (!traces[t].onTop) order.push_back(t);
  }
  for (std::size_t t = 0; t < traces.size(); ++t) {
    if (traces[t].onTop) order.push_back(t);
  }
  std::vector<Polyline> polylines;
  for (const std::size_t t : order) {
    const ScaledTrace& v = traces[t];
    Polyline polyline{v.colour, {}};
    std::vector<std::pair<double, double>> run;
    double px = 0, py = 0;
    for (std::size_t i = 0; i < v.intensity.size(); ++i) {
      const double x = Clamp(frame.X(v.frequency[i])), y = Clamp(frame.Y(v.intensity[i]));
      if (!clip) {
        run.push_back({x, y});
      } else if (i > 0) {
        double x1 = px, y1 = py, x2 = x, y2 = y;
        if (ClipSegment(x1, y1, x2, y2, area)) {
          // A clipped segment that does not begin where the run ended means the trace left the
          // area: the current run closes and a new one starts. A closed run of a single point is
          // dropped here.
          if (run.empty() || run.back() != std::pair{x1, y1}) {
            if (run.size() > 1) polyline.runs.push_back(std::move(run));
            run.clear();
            run.push_back({x1, y1});
          }
          run.push_back({x2, y2});
        }
      } else if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom) {
        run.push_back({x, y});
      }
      px = x;
      py = y;
    }
    // The last run is kept even with a single point, which draws as a dot.
    if (!run.empty()) polyline.runs.push_back(std::move(run));
    polylines.push_back(std::move(polyline));
  }
  return polylines;
}

}  // namespace display
