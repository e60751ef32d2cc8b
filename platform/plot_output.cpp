/*
 * Composes each plot as a display::CanvasRecording whose texts are measured by the device that
 * will receive it, then plays it back through a PainterCanvas onto an in-memory PNG image, SVG
 * generator or PDF writer, and saves the bytes with formats::WriteFileAtomically. The Drawing runs
 * before any painter begins, so a drawing that throws leaves the target file untouched. Printing
 * keeps the same order: the page is recorded first, then saved as an in-memory PDF or played on a
 * started print job.
 */
#include "platform/plot_output.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "display/canvas_recording.h"
#include "engine/errors.h"
#include "formats/atomic_file.h"
#include "formats/limits.h"
#include "platform/painter_canvas.h"
#include "platform/save_file.h"

namespace platform {
namespace {

// Pixels per inch of every image; a PDF image of 800 x 600 pixels becomes a page of 600 x 450
// points.
constexpr int kImageDpi = 96;
constexpr int kPdfPrinterDpi = 600;

// Byte-wise lowering; the cast to unsigned char keeps bytes above 0x7F from reaching std::tolower
// as negative values.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A recording that measures its texts as `device` will draw them.
display::CanvasRecording RecordingFor(const QPaintDevice* device, int width, int height) {
  // Shared so that the measuring lambda, stored in the recording, keeps the DeviceText alive after
  // this function returns; it still only points at `device`.
  auto text = std::make_shared<DeviceText>(device);
  return display::CanvasRecording(width, height, text->PixelsPerInch(),
                                  [text](int points, std::string_view s) { return text->Measure(points, s); });
}

// Plays a composed picture on a device that a painter has just begun.
void PlayOn(QPainter& painter, const display::CanvasRecording& picture, bool whiteBackground) {
  // Only PNG and SVG ask for the white fill; PDF pages and printed pages are left unfilled.
  if (whiteBackground) painter.fillRect(0, 0, picture.Width(), picture.Height(), Qt::white);
  // The canvas flushes its last pending polyline when it goes out of scope here, before the caller
  // ends the painter.
  PainterCanvas canvas(painter, picture.Width(), picture.Height());
  picture.PlayBack(canvas);
}

std::string_view BytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// An SVG file is XML, which holds no control byte but tab and the line ends;
// Qt writes the texts of a picture into it as they are.
void CheckXmlText(const std::string& path, const QByteArray& svg) {
  // Finds the first control byte other than tab, line feed or carriage return.
  const auto bad = std::find_if(svg.begin(), svg.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
  });
  if (bad == svg.end()) return;
  const std::string_view text = BytesOf(svg);
  const auto at = static_cast<std::size_t>(bad - svg.begin());
  // The reported text runs from just after the previous '>' to just before the next '<', the XML
  // text around the bad byte.
  const std::size_t from = text.rfind('>', at) == std::string_view::npos ? 0 : text.rfind('>', at) + 1;
  // With no later '<', find gives npos and the minimum clamps the end to the whole text.
  const std::size_t to = std::min(text.find('<', at), text.size());
  throw engine::InputOutputError("Cannot write " + path + ": the text " +
                                 formats::UnwritableText(text.substr(from, to - from)));
}

// A composed page as the PDF file that `printer` would write, drawn in memory
// on a PDF writer of the printer's layout and resolution and then saved
// whole: the printer itself would write into whatever stands at the path.
void SavePdf(const std::string& path, const QPrinter& printer, const display::CanvasRecording& page) {
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&file);
  // Resolution and layout are copied from the printer so the page, measured against the printer,
  // lands the same on the writer.
  pdf.setResolution(printer.resolution());
  pdf.setPageLayout(printer.pageLayout());
  pdf.setTitle(printer.docName());
  pdf.setCreator(printer.creator());
  QPainter painter;
  if (!painter.begin(&pdf)) throw engine::InputOutputError("Cannot write " + path);
  PlayOn(painter, page, false);
  if (!painter.end()) throw engine::InputOutputError("Cannot write " + path);
  file.close();
  // Reached only after the painter ended without error, so a failed PDF leaves the path as it was.
  formats::WriteFileAtomically(path, BytesOf(file.data()));
}

}  // namespace

// The extension is taken from the last dot: "plot.PNG" gives Png, "plot.png.gz" gives ".gz" and no
// format, a name without a dot gives none.
std::optional<ImageFormat> ImageFormatOf(std::string_view path) {
  const std::string lower = Lower(path);
  const auto dot = lower.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = lower.substr(dot);
  if (extension == ".png") return ImageFormat::Png;
  if (extension == ".svg") return ImageFormat::Svg;
  if (extension == ".pdf") return ImageFormat::Pdf;
  return std::nullopt;
}

void WriteImage(const std::string& path, ImageFormat format, int width, int height, const Drawing& draw) {
  // The picture is made in memory and then saved whole.
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  const auto cannotWrite = [&] { throw engine::InputOutputError("Cannot write " + path); };

  switch (format) {
    case ImageFormat::Png: {
      QImage image(width, height, QImage::Format_RGB32);
      // A null image, as when allocation fails, ends the call before anything is drawn.
      if (image.isNull()) throw engine::InputOutputError("Not enough memory for a picture of that size");
      // 96 / 0.0254 is 3779.53; adding 0.5 and truncating gives 3780 dots per metre.
      const int dotsPerMetre = static_cast<int>(kImageDpi / 0.0254 + 0.5);
      image.setDotsPerMeterX(dotsPerMetre);
      image.setDotsPerMeterY(dotsPerMetre);
      auto picture = RecordingFor(&image, width, height);
      // Drawing into the recording before any painter begins keeps a throwing drawing from
      // touching the file.
      draw(picture);
      {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        PlayOn(painter, picture, true);
      }
      if (!image.save(&file, "PNG")) cannotWrite();
      break;
    }
    case ImageFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&file);
      svg.setSize(QSize(width, height));
      // Size and view box are equal, so one SVG unit is one pixel.
      svg.setViewBox(QRect(0, 0, width, height));
      svg.setResolution(kImageDpi);
      auto picture = RecordingFor(&svg, width, height);
      draw(picture);
      QPainter painter;
      if (!painter.begin(&svg)) cannotWrite();
      PlayOn(painter, picture, true);
      if (!painter.end()) cannotWrite();
      // Checked once the painter has ended and the buffer holds the whole SVG.
      CheckXmlText(path, file.data());
      break;
    }
    case ImageFormat::Pdf: {
      QPdfWriter pdf(&file);
      pdf.setResolution(kImageDpi);
      // Points are 1/72 inch, so each pixel at 96 per inch is 0.75 point.
      const QSizeF points(width * 72.0 / kImageDpi, height * 72.0 / kImageDpi);
      pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF()));
      auto picture = RecordingFor(&pdf, width, height);
      draw(picture);
      QPainter painter;
      if (!painter.begin(&pdf)) cannotWrite();
      PlayOn(painter, picture, false);
      if (!painter.end()) cannotWrite();
      break;
    }
  }
  file.close();
  formats::WriteFileAtomically(path, BytesOf(file.data()));
}

// Converts the Qt path to the operating system's spelling and writes as above.
void WriteImage(const QString& path, ImageFormat format, int width, int height, const Drawing& draw) {
  WriteImage(LocalPath(path), format, width, height, draw);
}

void PrintPage(QPrinter& printer, const Drawing& draw) {
  // The recording is sized to the printer's page in printer pixels and measured with the printer's
  // resolution.
  auto page = RecordingFor(&printer, printer.width(), printer.height());
  draw(page);

  // A printer set to write a PDF file is not started; its page is saved whole through SavePdf
  // instead.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    SavePdf(LocalPath(printer.outputFileName()), printer, page);
    return;
  }

  QPainter painter;
  if (!painter.begin(&printer)) throw engine::InputOutputError("The printer could not start the print job");
  try {
    PlayOn(painter, page, false);
  } catch (...) {
    printer.abort();
    painter.end();
    throw;
  }
  // An error state of the printer counts as failure even when the painter ended normally.
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    throw engine::InputOutputError("The print job failed");
  }
}

void UsePdfFile(QPrinter& printer, const QString& path, const QPageSize& pageSize) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setResolution(kPdfPrinterDpi);
  printer.setPageSize(pageSize);
  printer.setPageOrientation(QPageLayout::Portrait);
}

void WritePdfPage(const std::string& path, const QPageSize& pageSize, const Drawing& draw) {
  // The printer is only set up, never started: it gives the page's layout.
  QPrinter printer(QPrinter::HighResolution);
  // An empty file name: SavePdf writes to `path`, never the printer.
  UsePdfFile(printer, QString(), pageSize);
  // The document name becomes the PDF's title in SavePdf.
  printer.setDocName(QString::fromStdString(path));
  auto page = RecordingFor(&printer, printer.width(), printer.height());
  draw(page);
  SavePdf(path, printer, page);
}

}  // namespace platform
