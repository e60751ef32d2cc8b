// Where a plot goes besides the window: an image file (PNG, SVG or PDF) and a
// printed page. Both compose the whole picture first and open the file or
// the print job only for a picture whose drawing has succeeded.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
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
// page of that size, an SVG of that view box), saved whole by the rules of
// formats::WriteFileAtomically. Throws what the drawing throws, before the
// file is touched, and engine::InputOutputError when the file cannot be
// written.
void WriteImage(const std::string& path, ImageFormat format, int width, int height, const Drawing& draw);
void WriteImage(const QString& path, ImageFormat format, int width, int height, const Drawing& draw);

// One page on `printer`: W and H are the printable area in printer pixels.
// The page is composed in full first. A printer that writes a PDF file gets
// the page saved whole, by the rules of formats::WriteFileAtomically; for a
// real printer the job is started, the page drawn and the job ended. A
// failure while composing starts no job (the printing services cannot take
// back a started one) and touches no file; a job that cannot be started or
// fails, or a file that cannot be written, raises engine::InputOutputError.
void PrintPage(QPrinter& printer, const Drawing& draw);

// Makes `printer` write a PDF file: portrait, of the given page size, at 600
// pixels per inch, the resolution of an ordinary laser printer.
void UsePdfFile(QPrinter& printer, const QString& path, const QPageSize& pageSize);

// The page that such a printer would write, saved whole as the PDF file `path`.
void WritePdfPage(const std::string& path, const QPageSize& pageSize, const Drawing& draw);

}  // namespace platform
