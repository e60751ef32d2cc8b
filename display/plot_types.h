// What a plot is made of and where it went: the traces with their colours
// and legends, the peak marks, the view of a zoomed window, the inputs of
// one drawing, and the plot area with the maps between pixels and values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/canvas.h"

namespace display {

// The window uses fixed font sizes; the page those of the plot options.
enum class Surface { Window, Page };

// The two-spin program puts zero frequency on the vertical axis when the
// sweep starts at or above zero.
enum class Spins { Two, Three };

inline constexpr Rgb kMeasuredColour{0, 150, 0};
inline constexpr Rgb kResidualColour{230, 120, 0};
// Held runs of the plot window, each in a shade of its own: muted colours
// that stay apart from the spectrum's blue, the measured green, the fit's
// orange, the axes' red and the marks' purple; the first is the grey of a
// lone held run.
inline constexpr Rgb kHeldColours[] = {{128, 128, 128}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
                                       {23, 190, 207},  {64, 64, 64},   {196, 156, 148}, {247, 182, 210},
                                       {219, 219, 141}, {158, 218, 229}};
inline constexpr Rgb kMarkColour{120, 0, 160};

// One trace: points in sweep order (frequencies rising or falling throughout).
struct Trace {
  std::span<const double> frequency;
  std::span<const double> intensity;
  Rgb colour = kBlue;
  std::string legend;       // its legend entry; none when empty
  bool normalise = true;    // divided by its own largest magnitude when the plot normalises
  bool onTop = false;       // drawn over the spectrum (a fit), not under it
  // In a stack: on the row of the trace before, divided by its divisor (a
  // fit over the spectrum it fits), with no label of its own.
  bool sameRow = false;
};

// A marked peak: drawn as a small triangle above it with its frequency and height.
struct PeakMark {
  double frequency;
  double intensity;  // as the axis reads it (normalised when the plot is)
};

// The part of the plane that a zoomed plot window shows.
struct PlotView {
  double fLeft, fRight;    // frequencies at the left and right end of the plot area
  double vBottom, vTop;    // intensities at its bottom and top
};

// How the frequency axis reads: in Hz, or in ppm of a spectrometer
// frequency (delta = f / sf, f in Hz and sf in MHz), and which way it runs.
// Only the axis changes: traces, views and marks stay in Hz.
struct FrequencyAxis {
  double sf = 0;          // MHz; 0: the axis reads Hz
  bool reversed = false;  // high values at the left, as a ppm axis runs by convention
  bool Ppm() const { return sf > 0; }
  double HertzPerUnit() const { return Ppm() ? sf : 1; }
  const char* Unit() const { return Ppm() ? "ppm" : "Hz"; }
};

struct PlotInputs {
  double FNORM = 1;  // FNORM as it stands when the plot is drawn: the top when above 1
  bool AllPopulationsObserved = false;  // of the last Calculate: top 2.0
  Spins spins = Spins::Three;
  Surface surface = Surface::Window;
  std::string legend = "simulated";  // legend entry of the spectrum, shown beside further traces
  std::vector<Trace> traces;         // drawn under the spectrum
  std::vector<PeakMark> marks;
  std::optional<PlotView> view;      // none: the whole sweep, scaled as designed
  FrequencyAxis axis;                // Hz, left to right unless set
  // A band at the top of the surface, down to this many pixels, that the
  // plot leaves to other texts (the printed parameter listing): the plot
  // area, its intensity caption and its legend stand below it, the title
  // keeps its place above.
  double reservedTop = 0;
  // A stack: every trace scaled to the same height and set above the one
  // before, labelled with its legend text (a scan through a parameter).
  bool stacked = false;
  // The horizontal axis along the bottom of the plot area even where the
  // values cross zero (a plot of other quantities than a spectrum's).
  bool axisAtBottom = false;
};

// The distance between the base lines of a stack, in units of its traces' height.
inline constexpr double kStackStep = 1.25;

// Where a plot went: its area on the surface and the maps between pixels and
// values, so that a window can read a pixel back or zoom into it.
struct PlotFrame {
  double left = 0, right = 0, top = 0, bottom = 0;  // the plot area
  double fLeft = 0, fRight = 1;    // frequencies at the left and right end
  double vBottom = 0, vTop = 1;    // intensities at the bottom and the top
  double divisor = 1;              // what the spectrum was divided by (normalised)

  double X(double frequency) const { return left + (frequency - fLeft) * (right - left) / (fRight - fLeft); }
  double Y(double intensity) const { return bottom - (intensity - vBottom) * (bottom - top) / (vTop - vBottom); }
  double FrequencyAt(double x) const { return fLeft + (x - left) * (fRight - fLeft) / (right - left); }
  double IntensityAt(double y) const { return vBottom + (bottom - y) * (vTop - vBottom) / (bottom - top); }
  PlotView View() const { return {fLeft, fRight, vBottom, vTop}; }
};

}  // namespace display
