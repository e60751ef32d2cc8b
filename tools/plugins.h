// Parts of cwnmr that need large libraries (Qt for drawing, Ceres for
// fitting) live in plug-ins beside the executable, loaded only when a
// command needs them: a run that writes numbers loads neither.
#pragma once

#include <string>
#include <string_view>

namespace cwnmr {

// The interface between cwnmr and its plug-ins: the entry points' names and
// signatures and every type that crosses them (CommandLine and its parts,
// DrawingOutputs, display::Canvas and the plot types its drawings use, the
// argument lists handed to the polylex plug-ins). Any change to one of them
// raises this number, so that a plug-in installed before the change is
// refused rather than called with data it would read wrongly. A plug-in
// that states no number is of interface 1, from before the check.
inline constexpr int kPluginInterface = 2;

// The entry `symbol` of the plug-in `fileName` ("cwnmr-draw.so"), found
// beside the executable or in its installed library folder. Loads the
// plug-in on first use and checks that it was built for kPluginInterface;
// throws engine::Error naming the plug-in and the reason when it cannot be
// loaded or was built for another interface.
void* PluginEntry(std::string_view fileName, std::string_view symbol);

}  // namespace cwnmr

// Each plug-in exports the interface it was built for (tools/plugin_interface.cpp).
extern "C" int cwnmr_plugin_interface();
