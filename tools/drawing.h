// The drawing outputs of cwnmr: image files and printed pages. The drawing
// itself is the one Qt-free plot procedure, run in cwnmr; the plug-in
// "cwnmr-draw.so" supplies the surfaces (QPainter on an image, an SVG or PDF
// file, a printer page) and writes the files.
#pragma once

#include <functional>
#include <string>

#include "display/canvas.h"

namespace cwnmr {

using Drawing = std::function<void(display::Canvas&)>;

struct DrawingOutputs {
  // Each returns the empty text when the file has been written in full,
  // otherwise the message of what went wrong (nothing is left behind then).
  // An image of width x height screen pixels: PNG, SVG or PDF by the path's
  // extension.
  std::string (*writeImage)(const std::string& path, int width, int height, const Drawing& draw);
  // One printed page as a PDF file, portrait, at 600 pixels per inch.
  std::string (*writePage)(const std::string& path, const std::string& pageSize, const Drawing& draw);
  // Whether the printing service knows a paper of this name ("A4", "Letter").
  bool (*knowsPageSize)(const std::string& name);
};

// The plug-in's outputs, loaded on first use (throws engine::Error when the
// plug-in is missing).
const DrawingOutputs& Drawings();

}  // namespace cwnmr

extern "C" const cwnmr::DrawingOutputs* cwnmr_drawing_outputs();
