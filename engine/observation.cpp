#include "engine/observation.h"

namespace engine {

const ObservationBox* FindBox(std::span<const ObservationBox> boxes, std::string_view name) {
  for (const auto& box : boxes) {
    if (box.Name() == name || box.control == name) return &box;
  }
  return nullptr;
}

}  // namespace engine
