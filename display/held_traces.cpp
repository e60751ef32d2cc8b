#include "display/held_traces.h"

#include <algorithm>

namespace display {
namespace {

bool Same(std::span<const double> a, std::span<const double> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::string ChangedParameters(const ParameterTexts& held, const ParameterTexts& current) {
  std::string text;
  std::size_t named = 0;
  for (const auto& entry : held) {
    const auto& [key, value] = entry;
    const auto now = std::find_if(current.begin(), current.end(),
                                  [&](const auto& other) { return other.first == entry.first; });
    if (now == current.end() || now->second == value) continue;
    if (named == kMostNamedChanges) return text + ", …";
    text += (named++ == 0 ? "" : ", ") + key + " = " + value;
  }
  return text;
}

void HeldTraces::BeforeCalculate(const ShownSpectrum* shown) {
  pending_.reset();
  if (shown == nullptr) return;
  pending_ = HeldTrace{{shown->frequency.begin(), shown->frequency.end()},
                       {shown->intensity.begin(), shown->intensity.end()},
                       runParameters_.value_or(shown->parameters)};
}

std::optional<std::string> HeldTraces::AfterCalculate(const ShownSpectrum* shown) {
  std::optional<std::string> note;
  if (pending_ && shown != nullptr) {
    // A run that changed nothing, or failed before its sweep, leaves the
    // same spectrum: there is nothing to compare it with; nor is there in
    // a spectrum held already.
    const bool replaced = !Same(pending_->frequency, shown->frequency) || !Same(pending_->intensity, shown->intensity);
    const bool heldAlready = !held_.empty() && Same(pending_->frequency, held_.back().frequency) &&
                             Same(pending_->intensity, held_.back().intensity);
    if (replaced && !heldAlready) Hold(std::move(*pending_), note);
  }
  pending_.reset();
  if (shown != nullptr) {
    const bool changed = !Same(runFrequency_, shown->frequency) || !Same(runIntensity_, shown->intensity);
    if (!runParameters_ || changed) {
      runParameters_ = shown->parameters;
      runFrequency_.assign(shown->frequency.begin(), shown->frequency.end());
      runIntensity_.assign(shown->intensity.begin(), shown->intensity.end());
    }
  }
  Name();
  return note;
}

// A new held trace takes the first shade that no other held trace has, so
// that each keeps its own while others come and go.
void HeldTraces::Hold(HeldTrace trace, std::optional<std::string>& note) {
  if (held_.size() == kMostHeldTraces) {
    held_.erase(held_.begin());
    note = "At most " + std::to_string(kMostHeldTraces) + " held traces: the oldest was let go";
  }
  for (const Rgb& shade : kHeldColours) {
    const bool taken = std::any_of(held_.begin(), held_.end(), [&](const HeldTrace& h) { return h.colour == shade; });
    if (!taken) {
      trace.colour = shade;
      break;
    }
  }
  trace.number = ++number_;
  held_.push_back(std::move(trace));
  ++revision_;
}

// Each held trace is named by what differs from the last run, or by its
// number where nothing does; two that would read alike both get their number.
void HeldTraces::Name() {
  const ParameterTexts current = runParameters_.value_or(ParameterTexts{});
  std::vector<std::string> names;
  for (const HeldTrace& trace : held_) {
    const std::string changed = ChangedParameters(trace.parameters, current);
    names.push_back(changed.empty() ? "held " + std::to_string(trace.number) : changed);
  }
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const bool alike = std::count(names.begin(), names.end(), names[i]) > 1;
    std::string legend = alike ? names[i] + " (held " + std::to_string(held_[i].number) + ")" : names[i];
    if (legend != held_[i].legend) {
      held_[i].legend = std::move(legend);
      ++revision_;
    }
  }
}

void HeldTraces::Clear() {
  if (!held_.empty()) ++revision_;
  held_.clear();
  number_ = 0;
}

}  // namespace display
