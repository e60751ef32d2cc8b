/*
 * Builds the N-spin parameter listing as numbered rows of text in two columns and draws it above
 * the plot on a printed page. PolylexListingLines works out the field squares between clearing and
 * testing the arithmetic flags, so an overflow throws before any line exists. DrawPolylexPage
 * builds the listing first, keeps the plot below the listing's place, draws the plot, then the
 * listing. Blank lines come from skipping a row number rather than adding an empty line.
 */
#include "display/polylex_listing.h"

#include <algorithm>
#include <string>

#include "display/pixels.h"
#include "engine/arithmetic.h"
#include "engine/number_text.h"

namespace display {
namespace {

using engine::GeneralNumberText;
using polylex::kMaxPairs;
using polylex::PairSpins;

std::string PairName(int index) {
  const polylex::SpinPair pair = PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

}  // namespace

PolylexListing PolylexListingLines(const polylex::RunParameters& run) {
  const int N = run.N;
  polylex::CheckSpinCount(N);
  std::vector<int> pairs;
  for (int k = 0; k < kMaxPairs; ++k) {
    // A pair is listed only when its higher spin is within N, so every kept index addresses spins
    // of this run.
    if (PairSpins(k).y <= N) pairs.push_back(k);
  }

  // The squares of the fields per 2 pi, the rates they give in Hz.
  struct Derived {
    double nutation;
    double F[polylex::kMaxSpins], Q[polylex::kMaxSpins], DP[kMaxPairs];
  } d{};
  engine::ClearArithmeticFlags(&d);
  d.nutation = NutationFrequency(run.RFF);
  for (int s = 0; s < N; ++s) {
    d.F[s] = PerTwoPi(run.F[s] * run.F[s]);
    d.Q[s] = PerTwoPi(run.Q[s] * run.Q[s]);
  }
  for (int k : pairs) d.DP[k] = PerTwoPi(run.DP[k] * run.DP[k]);
  // Throws engine::ArithmeticError if the nutation frequency or any square divided by zero,
  // overflowed or went invalid; no listing is returned then.
  engine::CheckArithmetic(&d);

  PolylexListing listing;
  auto& left = listing.left;
  auto& right = listing.right;
  int row = 0;
  left.push_back({row++, "Normalisation Factor = " + GeneralNumberText(run.FNORM)});
  left.push_back({row++, "Frequency Min. =" + GeneralNumberText(run.FMIN) + ":  Max. =" + GeneralNumberText(run.FMAX) +
                             ":  Increment =" + GeneralNumberText(run.FINC)});
  left.push_back({row++, "Number of Spins =" + std::to_string(N)});
  left.push_back({row++, RadioFrequencyLine(run.RFF, d.nutation)});
  left.push_back({row++, "Spectrometer Window =" + GeneralNumberText(run.DV) + "  Hz"});
  // Rows 0 to 4 hold the general lines and row 5 stays blank, so the shift V1 lands on row 6.
  ++row;
  for (int s = 1; s <= N; ++s) {
    left.push_back({row++, "Frequency V" + std::to_string(s) + " =" + GeneralNumberText(run.V[s - 1]) + "  Hz"});
  }
  ++row;
  for (int k : pairs) {
    left.push_back({row++, "Scalar coupling J" + PairName(k) + " =" + GeneralNumberText(run.J[k]) + "  Hz"});
  }
  ++row;
  for (int k : pairs) {
    const polylex::SpinPair pair = PairSpins(k);
    left.push_back({row++, "Correlation of Random Fields at " + std::to_string(pair.x) + "&" + std::to_string(pair.y) +
                               " =" + GeneralNumberText(run.C[k])});
  }

  // The relaxation beside the spin system, below the general lines, which
  // take the width of the page.
  row = 6;
  for (int s = 1; s <= N; ++s) {
    const std::string n = std::to_string(s);
    right.push_back({row++, FieldLine("Random Field at nucleus " + n + " =", run.F[s - 1], "F" + n + "*F" + n,
                                      d.F[s - 1])});
  }
  ++row;
  for (int s = 1; s <= N; ++s) {
    const std::string n = std::to_string(s);
    right.push_back({row++, FieldLine("Scalar II field (Quadrupolar) at nucleus " + n + " =", run.Q[s - 1],
                                      "Q" + n + "*Q" + n, d.Q[s - 1])});
  }
  ++row;
  for (int s = 1; s <= N; ++s) {
    right.push_back({row++, "Dipolar correlation DN" + std::to_string(s) + "=" + GeneralNumberText(run.DN[s - 1])});
  }
  ++row;
  for (int k : pairs) {
    const std::string name = "DP" + PairName(k);
    right.push_back({row++, FieldLine("Dipolar modulation Field " + name + "=", run.DP[k], name + "*" + name, d.DP[k])});
  }
  return listing;
}

namespace {

int LastRowOf(const PolylexListing& listing) { return std::max(LastRow(listing.left), LastRow(listing.right)); }

}  // namespace

void DrawPolylexListing(Canvas& page, const PolylexListing& listing, const engine::PlotSettings& settings) {
  const ListingPlace place = PlaceListing(page, LastRowOf(listing), settings);
  // The right column clears the left lines beside it.
  int firstRight = LastRowOf(listing) + 1;
  // The lowest right row marks where the two columns start to stand side by side. With no right
  // lines it stays one past the last row, so no left line is measured.
  for (const ListingLine& line : listing.right) firstRight = std::min(firstRight, line.row);
  double widest = 0;
  for (const ListingLine& line : listing.left) {
    // Only the left lines level with or below that row are measured, so the full-width general
    // lines above do not push the right column over.
    if (line.row >= firstRight) widest = std::max(widest, page.MeasureText(settings.FONTSCALE, line.text).width);
  }
  const double gap = page.PixelsPerInch() / 4;
  // The right column starts a quarter inch past the widest of those left lines.
  const double right = static_cast<double>(place.left) + widest + gap;
  page.SetFontSize(settings.FONTSCALE);
  for (const ListingLine& line : listing.left) {
    page.TextOut(ToCoordinate(place.left), ToCoordinate(place.top + line.row * place.step), line.text);
  }
  for (const ListingLine& line : listing.right) {
    page.TextOut(ToCoordinate(right), ToCoordinate(place.top + line.row * place.step), line.text);
  }
}

PlotInputs PolylexPlotInputs(const polylex::Program& program, Surface surface) {
  PlotInputs inputs;
  inputs.FNORM = program.Parameters.FNORM;
  inputs.AllPopulationsObserved = program.AllPopulationsObserved;
  inputs.spins = Spins::Three;
  inputs.surface = surface;
  return inputs;
}

void DrawPolylexPage(Canvas& page, const polylex::Program& program, bool normalise, bool listParameters,
                     std::span<const Trace> traces) {
  PolylexListing listing;
  if (listParameters) listing = PolylexListingLines(program.Run());
  engine::PlotSettings settings = program.Plot;
  settings.Normalise = normalise;
  PlotInputs inputs = PolylexPlotInputs(program, Surface::Page);
  inputs.traces.assign(traces.begin(), traces.end());
  // The placement is worked out from the same last row that DrawPolylexListing uses, so the space
  // kept above the plot matches where the listing is drawn.
  if (listParameters) inputs.reservedTop = PlaceListing(page, LastRowOf(listing), settings).bottom;
  DrawPlot(page, program.Spectrum(), settings, inputs);
  if (listParameters) DrawPolylexListing(page, listing, settings);
}

}  // namespace display
