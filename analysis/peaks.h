// The peak list of a trace: its lines as a spectroscopist reads them off the
// plot, each with its position, height and full width at half height.
//
// Which extremes count. A trace has a largest magnitude M. A point is a peak
// when it is a local maximum (at least as high as both neighbours, higher
// than one of them; a flat top counts once, at its middle) that stands more
// than 1 % of M above zero and more than 1 % of M above the deeper of the two
// valleys that part it from higher ground on each side (its prominence).
// The second test keeps the wiggles of noise on a line's flank or top out of
// the list; the first keeps the noise of the baseline out. The first and the
// last point are no peaks: their top may lie outside the data.
//
// Negative-going traces. The same rule applied to the trace turned upside
// down gives its negative peaks, listed with a negative height and their
// width measured at half their depth. An absorption spectrum has none; a
// negative-going observable gets its lines listed as it has them, and a
// dispersion line appears as its two lobes, one up and one down, half a
// line width either side of its centre, which is what its trace shows.
//
// Position and height are the top of the parabola through 1/y at the peak's
// point and its two neighbours, and the width is the distance between the
// points where the trace falls to half that height, each interpolated
// linearly in 1/y between the two points that bracket it. 1/y of a
// Lorentzian line is a parabola in the frequency: a lone Lorentzian comes
// out exact, a Gaussian or a line lifted by its neighbours to a few per cent
// at four points per width. Walking outward from the top, a side is unresolved
// when the trace ends, or rises again by more than 1 % of M, before it falls
// to half: the next line is too close. With one side unresolved the width is
// twice the half width of the other (the line taken as symmetric); with
// both, it is unknown.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

struct Peak {
  double position = 0;          // the trace's X unit (Hz)
  double height = 0;            // signed: below zero for a negative peak
  std::optional<double> fwhh;   // full width at half height, X unit; none when unresolved
};

// The share of the largest magnitude a peak must stand above zero and above
// its valleys.
inline constexpr double kPeakThreshold = 0.01;

// The peaks of the trace, in the order of its points. The frequencies rise
// or fall monotonically; they need not be evenly spaced. Nothing for a trace
// of fewer than three points or a constant one. std::invalid_argument when
// the two differ in length.
std::vector<Peak> FindPeaks(std::span<const double> frequency, std::span<const double> intensity);

// The list as CSV: the header "position_hz,position_ppm,height,fwhh_hz" and a
// line per peak. The ppm column is position_hz / sf (sf the spectrometer
// frequency in MHz, the Hz axis being the offset from the shift reference),
// empty when sf is 0 (unknown); fwhh_hz is empty when the width is unknown.
// Every number in its shortest exact text.
std::string PeakListCsv(std::span<const Peak> peaks, double sf);

// The peaks of each run of a scan through KEY, at KEY's value there.
struct ScanPeaks {
  double value = 0;
  std::vector<Peak> peaks;
};

// The lists of a scan's runs in one table: a first column headed KEY with
// the run's value, then the columns of PeakListCsv; the runs in turn.
std::string ScanPeakListCsv(std::string_view key, std::span<const ScanPeaks> runs, double sf);

}  // namespace analysis
