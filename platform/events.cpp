#include "platform/events.h"

#include <exception>

#include "engine/errors.h"
#include "platform/dialogs.h"

namespace platform {

void RunHandler(const Handler& handler) noexcept {
  if (!handler) return;
  // Showing the box may itself fail (out of memory); nothing may escape into
  // the event loop, so such a failure is dropped.
  try {
    try {
      handler();
    } catch (const engine::Error& error) {
      CurrentDialogs().ShowError(error.what());
    } catch (const std::exception& error) {
      CurrentDialogs().ShowError(error.what());
    } catch (...) {
      CurrentDialogs().ShowError("Unknown error");
    }
  } catch (...) {
  }
}

}  // namespace platform
