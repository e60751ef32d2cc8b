// Compiled into every plug-in of cwnmr: the interface it was built for,
// which cwnmr checks before it calls into the plug-in.
#include "tools/plugins.h"

extern "C" int cwnmr_plugin_interface() { return cwnmr::kPluginInterface; }
