#include "app/window_files.h"

#include <QFileInfo>
#include <algorithm>
#include <span>

#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/file_dialogs.h"
#include "platform/save_file.h"

namespace app {
namespace {

constexpr const char* kParameterFilter = "Parameter files (*.txt *.par);;All files (*)";
constexpr const char* kCsvFilter = "CSV (*.csv)";
constexpr const char* kJcampFilter = "JCAMP-DX (*.jdx *.dx *.jcamp)";
constexpr const char* kSpectrumFilter = "Spectra (*.csv *.txt *.dat *.jdx *.dx *.jcamp);;All files (*)";

}  // namespace

std::string FileNameOf(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

std::optional<OpenedFile> OpenParameterFile(QWidget* window, const QString& program) {
  const auto path = platform::CurrentFileDialogs().OpenFile(window, QStringLiteral("Open Parameters"),
                                                             platform::LastFolder(program), kParameterFilter);
  if (!path) return std::nullopt;
  platform::RememberFolder(program, *path);
  return OpenedFile{platform::ReadFileWhole(*path, formats::kParameterFileLimit), FileNameOf(*path)};
}

bool SaveParameterFile(QWidget* window, const QString& program, const std::string& content) {
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      window, QString::fromUtf8(kSaveParametersCaption), platform::LastFolder(program) + "/" + program + ".txt",
      kParameterFilter);
  if (!choice) return false;
  platform::RememberFolder(program, choice->path);
  platform::SaveFileWhole(choice->path, content);
  return true;
}

void ExportSpectrum(QWidget* window, const QString& program, const engine::SpectrumTable& table,
                    const std::string& title,
                    const std::function<std::vector<std::pair<std::string, std::string>>()>& labels) {
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      window, QStringLiteral("Export Spectrum"), platform::LastFolder(program) + "/spectrum.csv",
      QString(kCsvFilter) + ";;" + kJcampFilter);
  if (!choice) return;
  platform::RememberFolder(program, choice->path);
  const auto type = formats::SpectrumFileTypeOf(choice->path.toStdString());
  const bool jcamp = type ? *type == formats::SpectrumFileType::Jcamp : choice->filter == kJcampFilter;

  const auto points = static_cast<std::size_t>(std::min(table.PointCount, engine::MaxPointCount)) + 1;
  const std::span<const double> frequency(table.Frequency.data(), points), intensity(table.Intensity.data(), points);
  std::string content;
  if (jcamp) {
    formats::JcampSpectrum spectrum;
    spectrum.title = title;
    spectrum.x.assign(frequency.begin(), frequency.end());
    spectrum.y.assign(intensity.begin(), intensity.end());
    spectrum.userLabels = labels();
    spectrum.origin = program.toStdString();
    content = formats::WriteJcamp(spectrum);
  } else {
    content = formats::SpectrumCsv(frequency, intensity);
  }
  platform::SaveFileWhole(choice->path, content);
}

std::optional<MeasuredFile> OpenMeasuredFile(QWidget* window, const QString& program) {
  const auto path = platform::CurrentFileDialogs().OpenFile(window, QStringLiteral("Open Measured Spectrum"),
                                                             platform::LastFolder(program), kSpectrumFilter);
  if (!path) return std::nullopt;
  platform::RememberFolder(program, *path);
  const std::string content = platform::ReadFileWhole(*path, formats::kSpectrumFileLimit);
  MeasuredFile file{{}, FileNameOf(*path)};
  try {
    file.spectrum = formats::ReadSpectrum(content, file.name);
  } catch (const formats::ColumnChoiceNeeded& error) {
    const auto column = platform::CurrentFileDialogs().AskNumber(
        window, QStringLiteral("Open Measured Spectrum"),
        platform::ToQString(std::string(error.what()) + "\n\nColumn of the intensity:"), 2, error.Columns());
    if (!column) return std::nullopt;
    file.spectrum = formats::ReadSpectrum(content, file.name, {*column});
  }
  return file;
}

}  // namespace app
