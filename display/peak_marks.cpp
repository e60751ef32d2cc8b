/*
 * Finds and keeps the peak marks set by clicks. MarkAt divides each trace to its drawn heights,
 * asks PeakNear for the highest local maximum near the click, refines it with ParabolicPeak and
 * keeps the candidate nearest the click in height. A mark is stored in its trace's own units with
 * the trace's name, so Drawn can divide again by whatever divisor that trace has when drawn. Every
 * change of marks_ raises revision_.
 */
#include "display/peak_marks.h"

#include <algorithm>
#include <cmath>

namespace display {

PeakMark ParabolicPeak(std::span<const double> frequency, std::span<const double> intensity, std::size_t k) {
  const PeakMark point{frequency[k], intensity[k]};
  // Edge points, and an index with no right neighbour in either span, keep the sampled point.
  if (k == 0 || k + 1 >= frequency.size() || k + 1 >= intensity.size()) return point;
  // The parabola y1 + b u + a u² in u = f - f[k] through the three points.
  const double u0 = frequency[k - 1] - frequency[k], u2 = frequency[k + 1] - frequency[k];
  // Equal frequencies would divide by zero in the slopes below.
  if (u0 == 0 || u2 == 0 || u0 == u2) return point;
  const double y0 = intensity[k - 1], y1 = intensity[k], y2 = intensity[k + 1];
  // A point lower than a neighbour is no top for the parabola to refine.
  if (y1 < y0 || y1 < y2) return point;
  const double s0 = (y0 - y1) / u0, s2 = (y2 - y1) / u2;
  // a is the second divided difference. Example: u0 = -1, u2 = 1, y0 = 0, y1 = 2, y2 = 1 give s0 =
  // 2, s2 = -1, a = -1.5 and b = 0.5, so the top lies at u = 1/6 with height 2 + 1/24 ≈ 2.04.
  const double a = (s0 - s2) / (u0 - u2);
  if (!(a < 0)) return point;  // three points on a line: a plateau or a flank
  const double b = s0 - a * u0;
  const double u = -b / (2 * a);
  // At the vertex u = -b / 2a, b u + a u² reduces to b u / 2.
  return {frequency[k] + u, y1 + b * u / 2};
}

std::optional<std::size_t> PeakNear(const PlotFrame& frame, std::span<const double> frequency,
                                    std::span<const double> drawn, double x, double radius) {
  const std::size_t n = std::min(frequency.size(), drawn.size());
  std::optional<std::size_t> best;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double y = drawn[k];
    // Skips points lower than a neighbour and flat points whose two neighbours are equal to them.
    // The first and last points are never candidates.
    if (y < drawn[k - 1] || y < drawn[k + 1] || (y == drawn[k - 1] && y == drawn[k + 1])) continue;
    const double px = frame.X(frequency[k]), py = frame.Y(y);
    // Only the horizontal distance counts here; MarkAt weighs the click's height afterwards.
    if (std::fabs(px - x) > radius || px < frame.left || px > frame.right || py < frame.top || py > frame.bottom) {
      continue;
    }
    // On equal heights the lower index stays.
    if (!best || y > drawn[*best]) best = k;
  }
  return best;
}

PeakMarks::Outcome PeakMarks::MarkAt(const PlotFrame& frame, double x, double y, std::span<const MarkableTrace> traces,
                                     double reach) {
  std::optional<Stored> best;
  double bestDistance = 0;
  for (const MarkableTrace& trace : traces) {
    const std::size_t n = std::min(trace.frequency.size(), trace.intensity.size());
    std::vector<double> drawn(n);
    // Peaks are found, and their heights compared, as the plot draws them.
    for (std::size_t i = 0; i < n; ++i) drawn[i] = trace.intensity[i] / trace.divisor;
    const auto k = PeakNear(frame, trace.frequency.first(n), drawn, x, reach);
    if (!k) continue;
    const PeakMark top = ParabolicPeak(trace.frequency.first(n), drawn, *k);
    const double distance = std::fabs(frame.Y(top.intensity) - y);
    if (!best || distance < bestDistance) {
      // Multiplying back stores the top in the trace's own units, independent of the normalise
      // choice in force now.
      best = Stored{top.frequency, top.intensity * trace.divisor, trace.name};
      bestDistance = distance;
    }
  }
  if (!best) return Outcome::NoPeak;
  for (const Stored& mark : marks_) {
    // Exact equality: only a click that refines to the same top on the same trace counts as a
    // duplicate.
    if (mark.trace == best->trace && mark.frequency == best->frequency) return Outcome::MarkedAlready;
  }
  marks_.push_back(std::move(*best));
  ++revision_;
  return Outcome::Marked;
}

std::vector<PeakMark> PeakMarks::Drawn(std::span<const MarkableTrace> traces) const {
  std::vector<PeakMark> drawn;
  for (const Stored& mark : marks_) {
    const auto on = std::find_if(traces.begin(), traces.end(), [&](const auto& t) { return t.name == mark.trace; });
    // Marks of traces not given stay stored but are not drawn; find_if takes the first trace of a
    // name.
    if (on != traces.end()) drawn.push_back({mark.frequency, mark.intensity / on->divisor});
  }
  return drawn;
}

void PeakMarks::ForgetSpectrum() {
  // The spectrum's marks are those with an empty trace name.
  if (std::erase_if(marks_, [](const Stored& mark) { return mark.trace.empty(); }) > 0) ++revision_;
}

void PeakMarks::RemoveLast() {
  if (marks_.empty()) return;
  marks_.pop_back();
  ++revision_;
}

void PeakMarks::Clear() {
  if (!marks_.empty()) ++revision_;
  marks_.clear();
}

}  // namespace display
