// Where a plot goes besides the window: an image file (PNG, SVG or PDF) and a
// printed page. Both compose the whole picture first and open the file or
// the print job only for a picture whose drawing has succeeded.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "display/canvas.h"

class QPageSize;
class QPrinter;

namespace platform {

using Drawing = std::function<void(display::Canvas&)>;

enum class ImageFormat { Png, Svg, Pdf };

// By the file name's extension, in any letter case: .png, .svg, .pdf.
std::optional<ImageFormat> ImageFormatOf(std::string_view path);

// A picture of width x height pixels on white, at 96 pixels per inch (a PDF
// page of that size, an SVG of that view box). Throws what the drawing
// throws, before the file is touched, and engine::InputOutputError when the
// file cannot be written.
void WriteImage(const QString& path, ImageFormat format, int width, int height, const Drawing& draw);

// One page on `printer`: W and H are the printable area in printer pixels.
// The page is composed in full, then the job is started, the page drawn and
// the job ended. A failure while composing starts no job (the printing
// services cannot take back a started one); a job that cannot be started or
// fails raises engine::InputOutputError.
void PrintPage(QPrinter& printer, const Drawing& draw);

// Makes `printer` write a PDF file: portrait, of the given page size, at 600
// pixels per inch, the resolution of an ordinary laser printer.
void UsePdfFile(QPrinter& printer, const QString& path, const QPageSize& pageSize);

}  // namespace platform
