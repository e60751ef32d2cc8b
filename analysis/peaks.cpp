#include "analysis/peaks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "display/peak_marks.h"
#include "formats/csv.h"

namespace analysis {
namespace {

// The trace as seen from one side: y itself for the peaks that stand up,
// -y for those that hang down.
struct Side {
  std::span<const double> y;
  double sign;
  double operator[](std::size_t k) const { return sign * y[k]; }
};

// How far the trace at k stands above the deeper of the valleys that part
// it from higher ground (or from an end) on each side.
double Prominence(const Side& s, std::size_t k) {
  const std::size_t n = s.y.size();
  const double top = s[k];
  double left = top, right = top;
  for (std::size_t i = k; i-- > 0 && s[i] <= top;) left = std::min(left, s[i]);
  for (std::size_t i = k + 1; i < n && s[i] <= top; ++i) right = std::min(right, s[i]);
  return top - std::max(left, right);
}

// Where the trace falls to `half` walking from k in direction `step` (+1 or
// -1), interpolated between the two points that bracket it; nothing when it
// ends, or rises by more than `rise` above its lowest point so far, first.
std::optional<double> HalfCrossing(std::span<const double> x, const Side& s, std::size_t k, int step, double half,
                                   double rise) {
  const auto n = static_cast<std::ptrdiff_t>(s.y.size());
  double lowest = s[k];
  for (auto i = static_cast<std::ptrdiff_t>(k); i + step >= 0 && i + step < n; i += step) {
    const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(i + step);
    const double ya = s[a], yb = s[b];
    if (yb <= half) {
      // Linear in 1/y, the parabola of a Lorentzian line, where both are
      // above zero; linear in y below.
      const double t = yb > 0 ? (1 / half - 1 / ya) / (1 / yb - 1 / ya) : (half - ya) / (yb - ya);
      return x[a] + t * (x[b] - x[a]);
    }
    lowest = std::min(lowest, yb);
    if (yb - lowest > rise) return std::nullopt;
  }
  return std::nullopt;
}

void AddPeaks(std::span<const double> x, const Side& s, double limit, std::vector<std::pair<std::size_t, Peak>>& out) {
  const std::size_t n = s.y.size();
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (!(s[k] > s[k - 1] && s[k] >= s[k + 1])) continue;
    // A flat top counts once, at its middle.
    std::size_t end = k;
    while (end + 1 < n && s[end + 1] == s[k]) ++end;
    if (end + 1 == n) break;  // flat to the end of the data
    if (s[end + 1] > s[k]) {
      k = end;
      continue;
    }
    const std::size_t top = k + (end - k) / 2;
    k = end;
    if (!(s[top] > limit) || !(Prominence(s, top) > limit)) continue;

    // The top of the parabola through -1/y at the three points: 1/y of a
    // Lorentzian line is a parabola in the frequency, so a lone line's top
    // comes out exact however coarsely it is sampled. Where a neighbour is
    // not above zero, the parabola through y.
    display::PeakMark mark;
    if (s[top - 1] > 0 && s[top + 1] > 0) {
      const std::vector<double> inverse{-1 / s[top - 1], -1 / s[top], -1 / s[top + 1]};
      mark = display::ParabolicPeak(x.subspan(top - 1, 3), inverse, 1);
      mark.intensity = -1 / mark.intensity;
    } else {
      const std::vector<double> three{s[top - 1], s[top], s[top + 1]};
      mark = display::ParabolicPeak(x.subspan(top - 1, 3), three, 1);
    }
    Peak peak{mark.frequency, s.sign * mark.intensity, std::nullopt};
    const double half = mark.intensity / 2;
    const std::optional<double> low = HalfCrossing(x, s, top, -1, half, limit);
    const std::optional<double> high = HalfCrossing(x, s, top, +1, half, limit);
    if (low && high) {
      peak.fwhh = std::fabs(*high - *low);
    } else if (low || high) {
      peak.fwhh = 2 * std::fabs(mark.frequency - (low ? *low : *high));
    }
    out.emplace_back(top, peak);
  }
}

}  // namespace

std::vector<Peak> FindPeaks(std::span<const double> frequency, std::span<const double> intensity) {
  if (frequency.size() != intensity.size()) {
    throw std::invalid_argument("FindPeaks: frequency and intensity differ in length");
  }
  double largest = 0;
  for (const double y : intensity) largest = std::max(largest, std::fabs(y));
  std::vector<std::pair<std::size_t, Peak>> found;
  if (intensity.size() < 3 || largest == 0) return {};
  const double limit = kPeakThreshold * largest;
  AddPeaks(frequency, {intensity, 1}, limit, found);
  AddPeaks(frequency, {intensity, -1}, limit, found);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Peak> peaks;
  peaks.reserve(found.size());
  for (const auto& [index, peak] : found) peaks.push_back(peak);
  return peaks;
}

namespace {

// The table of the runs' peaks; a first column headed `key` when there is one.
std::string PeakTable(std::string_view key, std::span<const ScanPeaks> runs, double sf) {
  std::vector<std::string> header{"position_hz", "position_ppm", "height", "fwhh_hz"};
  if (!key.empty()) header.insert(header.begin(), std::string(key));
  std::vector<std::vector<std::optional<double>>> columns(header.size());
  for (const ScanPeaks& run : runs) {
    for (const Peak& peak : run.peaks) {
      auto column = columns.begin();
      if (!key.empty()) (column++)->push_back(run.value);
      (column++)->push_back(peak.position);
      (column++)->push_back(sf > 0 ? std::optional<double>(peak.position / sf) : std::nullopt);
      (column++)->push_back(peak.height);
      column->push_back(peak.fwhh);
    }
  }
  return formats::CsvTable(header, columns);
}

}  // namespace

std::string PeakListCsv(std::span<const Peak> peaks, double sf) {
  const ScanPeaks one{0, {peaks.begin(), peaks.end()}};
  return PeakTable("", {&one, 1}, sf);
}

std::string ScanPeakListCsv(std::string_view key, std::span<const ScanPeaks> runs, double sf) {
  return PeakTable(key, runs, sf);
}

}  // namespace analysis
