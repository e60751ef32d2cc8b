// Parts of cwnmr that need large libraries (Qt for drawing, Ceres for
// fitting) live in plug-ins beside the executable, loaded only when a
// command needs them: a run that writes numbers loads neither.
#pragma once

#include <string>
#include <string_view>

namespace cwnmr {

// The entry `symbol` of the plug-in `fileName` ("cwnmr-draw.so"), found
// beside the executable or in its installed library folder. Loads the
// plug-in on first use; throws engine::Error naming the plug-in and the
// reason when it cannot be loaded.
void* PluginEntry(std::string_view fileName, std::string_view symbol);

}  // namespace cwnmr
