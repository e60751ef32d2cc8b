// The main window's files: parameter files in and out, the last spectrum
// out as CSV or JCAMP-DX, a measured spectrum in, laid over the plot.
#include <QAction>
#include <QFileInfo>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/user_guide.h"
#include "engine/errors.h"
#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/save_file.h"

namespace app {
namespace {

constexpr const char* kParameterFilter = "Parameter files (*.txt *.par);;All files (*)";
constexpr const char* kCsvFilter = "CSV (*.csv)";
constexpr const char* kJcampFilter = "JCAMP-DX (*.jdx *.dx *.jcamp)";
constexpr const char* kSpectrumFilter = "Spectra (*.csv *.txt *.dat *.jdx *.dx *.jcamp);;All files (*)";
constexpr const char* kDoCalculateFirst = "Do CALCULATE first";

std::string ReadWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw engine::InputOutputError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw engine::InputOutputError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  return bytes.toStdString();
}

void SaveWhole(const QString& path, const std::string& content) {
  platform::SaveFileWhole(path, QByteArray(content.data(), static_cast<qsizetype>(content.size())));
}

std::string FileName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

}  // namespace

QString FormShell::ProgramName() const { return platform::ToQString(layout_.program); }

std::vector<display::Trace> FormShell::FurtherTraces() const {
  std::vector<display::Trace> traces;
  if (measured_) traces.push_back({measured_->x, measured_->y, display::kMeasuredColour, measured_->name, true});
  if (fitted_) traces.push_back({fitted_->x, fitted_->y, display::kResidualColour, "fit", true, true});
  return traces;
}

void FormShell::EnableMeasuredCommands() {
  for (const char* name : {"ClearMeasured1", "Fit1"}) {
    if (const auto it = actions_.find(name); it != actions_.end()) it->second->setEnabled(measured_.has_value());
  }
}

// The file's values go into the edits, boxes and plot options as if typed;
// the next Calculate reads them all. A file with any fault is refused whole.
void FormShell::OpenParametersClick() {
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Open Parameters"),
                                                             platform::LastFolder(ProgramName()), kParameterFilter);
  if (!path) return;
  platform::RememberFolder(ProgramName(), *path);
  const formats::ParameterSet set = formats::ParseParameterFile(ReadWhole(*path), FileName(*path), Schema());

  for (const auto& [key, text] : set.values) edits_.at(EditOfKey(key))->setText(platform::ToQString(text));
  const std::pair<const std::optional<std::string>&, const display::PlotTextOption&> texts[] = {
      {set.title, display::PlotTextOptions()[0]},
      {set.xLabel, display::PlotTextOptions()[1]},
      {set.yLabel, display::PlotTextOptions()[2]},
  };
  for (const auto& [text, option] : texts) {
    if (text) edits_.at(std::string(option.edit))->setText(platform::ToQString(*text));
  }
  if (set.observe) {
    checkBoxes_.at(std::string(engine::kDensityMatrixSelect))->setChecked(set.observe->densityMatrix);
    if (set.observe->densityMatrix) {
      for (const std::string& name : Schema().observationNames) {
        const bool ticked = std::find(set.observe->boxes.begin(), set.observe->boxes.end(), name) !=
                            set.observe->boxes.end();
        checkBoxes_.at(name + "CheckBox")->setChecked(ticked);
      }
    }
  }
  SetIntakePending();
}

void FormShell::SaveParametersClick() {
  const formats::ParameterSchema schema = Schema();
  formats::ParameterSet set;
  for (const auto& keys : {schema.floatKeys, schema.intKeys}) {
    for (const std::string& key : keys) set.values.emplace_back(key, EditText(EditOfKey(key)));
  }
  set.title = EditText(display::PlotTextOptions()[0].edit);
  set.xLabel = EditText(display::PlotTextOptions()[1].edit);
  set.yLabel = EditText(display::PlotTextOptions()[2].edit);
  formats::ObservationChoice observation{IsChecked(engine::kDensityMatrixSelect), {}};
  if (observation.densityMatrix) {
    for (const std::string& name : schema.observationNames) {
      if (IsChecked(name + "CheckBox")) observation.boxes.push_back(name);
    }
  }
  set.observe = observation;
  // A text that is not a number cannot go into the file: the error names it.
  const std::string content = formats::FormatParameterFile(schema, set);

  const auto choice =
      platform::CurrentFileDialogs().SaveFile(this, QStringLiteral("Save Parameters As"),
                                              platform::LastFolder(ProgramName()) + "/" + ProgramName() + ".txt",
                                              kParameterFilter);
  if (!choice) return;
  platform::RememberFolder(ProgramName(), choice->path);
  SaveWhole(choice->path, content);
}

// The last run's table, as CSV or JCAMP-DX by the file's extension or, for
// another one, by the type chosen in the dialog.
void FormShell::ExportSpectrumClick() {
  const engine::SpectrumTable& table = Table();
  if (!Calculated() || table.PointCount < 0) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      this, QStringLiteral("Export Spectrum"), platform::LastFolder(ProgramName()) + "/spectrum.csv",
      QString(kCsvFilter) + ";;" + kJcampFilter);
  if (!choice) return;
  platform::RememberFolder(ProgramName(), choice->path);
  const auto type = formats::SpectrumFileTypeOf(choice->path.toStdString());
  const bool jcamp = type ? *type == formats::SpectrumFileType::Jcamp : choice->filter == kJcampFilter;

  const std::size_t points = static_cast<std::size_t>(std::min(table.PointCount, engine::MaxPointCount)) + 1;
  const std::span<const double> frequency(table.Frequency.data(), points), intensity(table.Intensity.data(), points);
  std::string content;
  if (jcamp) {
    formats::JcampSpectrum spectrum;
    spectrum.title = PlotOptions().Title;
    spectrum.x.assign(frequency.begin(), frequency.end());
    spectrum.y.assign(intensity.begin(), intensity.end());
    spectrum.userLabels.emplace_back("PROGRAM", std::string(layout_.program));
    for (const auto& label : ParameterTexts()) spectrum.userLabels.push_back(label);
    spectrum.origin = std::string(layout_.program);
    content = formats::WriteJcamp(spectrum);
  } else {
    content = formats::SpectrumCsv(frequency, intensity);
  }
  SaveWhole(choice->path, content);
}

// A measured spectrum replaces the one shown before only when it has been
// read in full; a file with more than two columns asks which is the signal.
void FormShell::OpenMeasuredClick() {
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Open Measured Spectrum"),
                                                             platform::LastFolder(ProgramName()), kSpectrumFilter);
  if (!path) return;
  platform::RememberFolder(ProgramName(), *path);
  const std::string content = ReadWhole(*path);
  formats::MeasuredSpectrum spectrum;
  try {
    spectrum = formats::ReadSpectrum(content, FileName(*path));
  } catch (const formats::FormatError& error) {
    if (std::string_view(error.what()).find("choose the Y column") == std::string_view::npos) throw;
    const auto column = platform::CurrentFileDialogs().AskNumber(
        this, QStringLiteral("Open Measured Spectrum"),
        platform::ToQString(std::string(error.what()) + "\n\nColumn of the intensity:"), 2, 1000);
    if (!column) return;
    spectrum = formats::ReadSpectrum(content, FileName(*path), {*column});
  }
  measured_ = Measured{std::move(spectrum.x), std::move(spectrum.y), FileName(*path)};
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
  if (!spectrum.note.empty()) platform::CurrentDialogs().ShowMessage(FileName(*path) + ": " + spectrum.note);
}

void FormShell::ClearMeasuredClick() {
  measured_.reset();
  fitted_.reset();
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
}

void FormShell::UserGuideClick() { ShowUserGuide(this); }

}  // namespace app
