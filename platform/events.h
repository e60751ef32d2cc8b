// Every event handler of the windows runs through RunHandler. An error that
// escapes a handler (a text that is not a number, an arithmetic fault of a
// run, a dump file that cannot be written) ends that handler only: its
// message goes to the error box and the event loop carries on.
#pragma once

#include <functional>

namespace platform {

using Handler = std::function<void()>;

void RunHandler(const Handler& handler) noexcept;

}  // namespace platform
