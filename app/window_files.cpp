/*
 * Drives the main windows' file dialogs and hands each chosen path to the platform and formats
 * libraries. Each function that opens a dialog starts it in LastFolder(program) and records the
 * chosen folder with RememberFolder before reading or writing anything. It then reads or writes
 * the file whole. A cancelled dialog ends the call with nullopt, false or nothing done. Spectrum
 * and scan exports go through ChooseExport, which settles CSV against JCAMP-DX, and a measured
 * spectrum may be read a second time once the user names its intensity column.
 */
#include "app/window_files.h"

#include <QFileInfo>
#include <algorithm>
#include <span>

#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/save_file.h"

namespace app {
namespace {

// Filters in Qt's form: a description with its patterns in parentheses, with entries separated by
// ";;".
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
  // The folder is remembered before the read, so a file that fails to read still sets the next
  // dialog's starting folder; kParameterFileLimit is passed to ReadFileWhole as its limit.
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

namespace {

// Where to export a spectrum, and whether as JCAMP-DX: by the file's
// extension or, for another one, by the type chosen in the dialog. Without
// `csv` the dialog offers JCAMP-DX alone.
struct ExportChoice {
  QString path;
  bool jcamp = false;
};
std::optional<ExportChoice> ChooseExport(QWidget* window, const QString& program, bool csv) {
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      window, QStringLiteral("Export Spectrum"), platform::LastFolder(program) + (csv ? "/spectrum.csv" : "/spectrum.jdx"),
      csv ? QString(kCsvFilter) + ";;" + kJcampFilter : QString(kJcampFilter));
  if (!choice) return std::nullopt;
  platform::RememberFolder(program, choice->path);
  const auto type = formats::SpectrumFileTypeOf(choice->path.toStdString());
  // A recognised extension decides the type; otherwise the chosen filter does. When csv is false,
  // only the JCAMP-DX filter exists, so a name whose extension is not recognised then exports as
  // JCAMP-DX.
  return ExportChoice{choice->path, type ? *type == formats::SpectrumFileType::Jcamp : choice->filter == kJcampFilter};
}

}  // namespace

void ExportSpectrum(QWidget* window, const QString& program, const engine::SpectrumTable& table,
                    const std::string& title,
                    const std::function<std::vector<std::pair<std::string, std::string>>()>& labels,
                    formats::ScanAxis axis) {
  const auto choice = ChooseExport(window, program, true);
  if (!choice) return;

  // One more than PointCount is taken after clamping to MaxPointCount, e.g. 500 gives 501 entries;
  // both arrays must be at least that long.
  const auto points = static_cast<std::size_t>(std::min(table.PointCount, engine::MaxPointCount)) + 1;
  formats::ScanSpectrum spectrum{{}, std::span(table.Frequency.data(), points), std::span(table.Intensity.data(), points), {}};
  std::string content;
  if (choice->jcamp) {
    // labels is called only on the JCAMP-DX path; the CSV text carries no labels.
    spectrum.labels = labels();
    content = formats::RunJcamp(title, program.toStdString(), spectrum, axis);
  } else {
    content = formats::RunCsv(spectrum, axis);
  }
  platform::SaveFileWhole(choice->path, content);
}

void ExportScan(QWidget* window, const QString& program, const std::string& key,
                std::span<const formats::ScanSpectrum> runs, const std::string& title, formats::ScanAxis axis) {
  const bool oneSweep = formats::SharesOneSweep(runs);
  const auto choice = ChooseExport(window, program, oneSweep);
  if (!choice) return;
  // Runs with differing sweeps get here only through a name whose extension chose CSV, since their
  // dialog offered JCAMP-DX alone. Nothing is written, though the folder is already remembered.
  if (!choice->jcamp && !oneSweep) {
    std::string message = formats::SweepsDifferMessage(key) + ": export JCAMP-DX (.jdx), a block per run";
    // Overwrites the first character with 'T'; the appended text keeps the string non-empty, so
    // index 0 exists.
    message[0] = 'T';
    platform::CurrentDialogs().ShowMessage(message);
    return;
  }
  platform::SaveFileWhole(choice->path, choice->jcamp ? formats::ScanJcamp(title, key, program.toStdString(), runs, axis)
                                                      : formats::ScanCsv(key, runs, axis));
}

void SavePeakList(QWidget* window, const QString& program, const std::string& content) {
  const auto choice = platform::CurrentFileDialogs().SaveFile(window, QStringLiteral("Peaks"),
                                                             platform::LastFolder(program) + "/peaks.csv", kCsvFilter);
  if (!choice) return;
  platform::RememberFolder(program, choice->path);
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
