// Peak marks that the user sets by clicking: each stands on the top of a
// peak of the spectrum or of a further trace, found from the points drawn
// near the click, and follows the normalise choice of the plot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/plot_types.h"

namespace display {

// The top of the parabola through point k and its two neighbours, by
// frequency and height: where a peak sampled at discrete points really lies.
// Without two neighbours, or when the three points do not bend downwards,
// the point itself.
PeakMark ParabolicPeak(std::span<const double> frequency, std::span<const double> intensity, std::size_t k);

// The highest local maximum of a trace (as drawn, in axis values) whose
// point lies within `radius` pixels left or right of x and inside the plot
// area of `frame`; nothing when the trace has none there. A maximum is a
// point at least as high as both neighbours and higher than one of them.
std::optional<std::size_t> PeakNear(const PlotFrame& frame, std::span<const double> frequency,
                                    std::span<const double> drawn, double x, double radius);

// A trace that marks can stand on, as the plot draws it.
struct MarkableTrace {
  std::string name;  // empty for the spectrum, else the legend of a further trace
  std::span<const double> frequency;
  std::span<const double> intensity;
  double divisor = 1;  // what the plot divides it by
};

class PeakMarks {
 public:
  enum class Outcome { Marked, NoPeak, MarkedAlready };

  // Marks the peak nearest a click at (x, y) on `frame`: of each trace the
  // highest maximum within `reach` pixels left or right, of those the one
  // whose top lies nearest the click in height.
  Outcome MarkAt(const PlotFrame& frame, double x, double y, std::span<const MarkableTrace> traces, double reach);
  // The marks that stand on the traces given (the first of a name counts),
  // their heights as drawn.
  std::vector<PeakMark> Drawn(std::span<const MarkableTrace> traces) const;

  // The marks of the spectrum go: a new run replaced the peaks they marked.
  void ForgetSpectrum();
  // The last mark goes (the click that began a double click made it).
  void RemoveLast();
  void Clear();
  bool Empty() const { return marks_.empty(); }

  // Counts the changes of the marks.
  std::uint64_t Revision() const { return revision_; }

 private:
  // A mark as the user made it: the top in the trace's own units, so that
  // it follows the normalise choice.
  struct Stored {
    double frequency;
    double intensity;
    std::string trace;
  };
  std::vector<Stored> marks_;
  std::uint64_t revision_ = 0;
};

}  // namespace display
