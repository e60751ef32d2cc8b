/*
 * Loads the drawing plug-in's table on first call; later calls reuse the stored pointer.
 */
#include "tools/drawing.h"

#include "tools/plugins.h"

namespace cwnmr {

const DrawingOutputs& Drawings() {
  using Entry = const DrawingOutputs* (*)();
  static const DrawingOutputs* outputs =
      reinterpret_cast<Entry>(PluginEntry("cwnmr-draw.so", "cwnmr_drawing_outputs"))();
  return *outputs;
}

}  // namespace cwnmr
