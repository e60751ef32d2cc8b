// The views of a zoomed plot as the user walks through them: the view shown
// (none: the designed full view) and the ones before it, to go back to. A
// view is shown only within the zoom limits of the designed view, and a pan
// moves the view shown without a step of its own for every move.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display/plot_types.h"

namespace display {

// Whether a view may be shown, judged against the designed full view: each
// range at most a million times wider and at least a thousand million times
// narrower than there (beyond that the ticks lose their digits and the
// pixels their meaning), its ends finite and no further away from the
// designed ranges than a million of their widths.
bool WithinZoomLimits(const PlotView& view, const PlotView& designed);

class PlotViewHistory {
 public:
  // The view shown: nothing for the designed full view.
  const std::optional<PlotView>& Current() const { return current_; }
  bool HasPrevious() const { return !previous_.empty(); }

  // Shows `view` (nothing: the designed view), keeping the one shown to go
  // back to. A view is refused, and nothing changes, when the designed view
  // is not known or the view lies beyond its zoom limits; false then.
  bool Show(const std::optional<PlotView>& view, const std::optional<PlotView>& designed);
  // The designed view, unless it is shown already.
  void Reset();
  // Moves the view shown to `view` with no step of its own (a pan going on);
  // refused beyond the zoom limits of `designed`.
  bool Move(const PlotView& view, const PlotView& designed);
  // Back to the view before; false when there is none.
  bool Back();
  // Forgets every view: the designed one is shown, with none before it.
  void Clear();

  // Counts the changes of the view shown, so that a drawing of it can tell
  // whether it is still current.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::optional<PlotView> current_;
  std::vector<std::optional<PlotView>> previous_;
  std::uint64_t revision_ = 0;
};

}  // namespace display
