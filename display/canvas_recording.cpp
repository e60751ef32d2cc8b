/*
 * Replays a recording's stored drawing calls on another canvas, in the order they were recorded,
 * by visiting each stored call with one lambda per call kind.
 */
#include "display/canvas_recording.h"

namespace display {
namespace {

// Merges several lambdas into one callable whose overloads std::visit picks by the stored
// alternative.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;  // clang 14 does not deduce aggregates yet

}  // namespace

void CanvasRecording::PlayBack(Canvas& canvas) const {
  const Overloaded play{
      [&](const Pen& c) { canvas.SetPen(c.colour, c.width); },
      [&](const FontSize& c) { canvas.SetFontSize(c.points); },
      [&](const Move& c) { canvas.MoveTo(c.x, c.y); },
      [&](const Line& c) { canvas.LineTo(c.x, c.y); },
      [&](const Text& c) { canvas.TextOut(c.x, c.y, c.text); },
  };
  // PlayBack is const, so the same recording can be played on several canvases.
  for (const auto& call : calls_) std::visit(play, call);
}

}  // namespace display
