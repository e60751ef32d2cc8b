/*
 * Keeps a stack of earlier views under the one shown and bumps a revision on every change. Show
 * pushes the shown view before replacing it, Back pops it again, Move replaces it in place without
 * pushing, and Clear empties both. The zoom check flips a right-to-left frequency axis so that
 * both axes are judged as low-to-high ranges.
 */
#include "display/plot_view_history.h"

#include <cmath>

namespace display {
namespace {

bool RangeWithinLimits(double low, double high, double designedLow, double designedHigh) {
  constexpr double kWidest = 1e6, kNarrowest = 1e-9, kFurthest = 1e6;
  // The negated comparison also refuses NaN ends and an empty or reversed range.
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return false;
  const double designed = designedHigh - designedLow;
  if (!(designed > 0) || !std::isfinite(designed)) return true;  // nothing to judge by
  const double span = high - low;
  return std::isfinite(span) && span / designed <= kWidest && span / designed >= kNarrowest &&
         std::fabs(low - designedLow) / designed <= kFurthest && std::fabs(high - designedHigh) / designed <= kFurthest;
}

}  // namespace

bool WithinZoomLimits(const PlotView& view, const PlotView& designed) {
  // A frequency axis may run right to left (ppm); a view runs as the designed one does.
  const double direction = designed.fLeft > designed.fRight ? -1 : 1;
  // With a designed fLeft of 10 and fRight of 0, a view from 8 to 2 is judged as -8 to -2. A view
  // from 2 to 8 comes out reversed and is refused.
  return RangeWithinLimits(direction * view.fLeft, direction * view.fRight, direction * designed.fLeft,
                           direction * designed.fRight) &&
         RangeWithinLimits(view.vBottom, view.vTop, designed.vBottom, designed.vTop);
}

bool PlotViewHistory::Show(const std::optional<PlotView>& view, const std::optional<PlotView>& designed) {
  // The designed view itself (no view) is never refused, even when no designed view is known.
  if (view && (!designed || !WithinZoomLimits(*view, *designed))) return false;
  previous_.push_back(current_);
  current_ = view;
  ++revision_;
  return true;
}

void PlotViewHistory::Reset() {
  // Guarded so that pressing reset on the designed view pushes no duplicate step.
  if (current_) Show(std::nullopt, std::nullopt);
}

bool PlotViewHistory::Move(const PlotView& view, const PlotView& designed) {
  if (!WithinZoomLimits(view, designed)) return false;
  current_ = view;
  ++revision_;
  return true;
}

bool PlotViewHistory::Back() {
  if (previous_.empty()) return false;
  current_ = previous_.back();
  previous_.pop_back();
  ++revision_;
  return true;
}

void PlotViewHistory::Clear() {
  current_.reset();
  previous_.clear();
  ++revision_;
}

}  // namespace display
