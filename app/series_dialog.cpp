/*
 * Runs a series fit from a dialog: a table of spectrum files with typed temperatures, the rate key
 * of the exchange, the DH and DS start values, the keys to vary and the fit options. rows_ mirrors
 * the table row for row, at the same index, and holds each temperature as typed. Code that writes
 * cells blocks the table's signals, so only the user's edits reach TemperatureEdited. StartFit
 * reads and checks all input on the user-interface thread and hands it to job_, whose worker posts
 * progress back through job_.Post. Finished then restores the buttons and shows the report, the
 * fitted values and the Eyring plot in EyringView.
 */
#include "app/series_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/window_files.h"
#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "formats/measured_spectrum.h"
#include "formats/series_file.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/painter_canvas.h"
#include "platform/save_file.h"
#include "programs/eyring_plot_of.h"

namespace app {
namespace {

using platform::ToQString;

// Qt file-dialog filters: each "caption (patterns)" entry separated by ";;", with a catch-all
// last.
constexpr const char* kSeriesFilter = "Series files (*.txt);;All files (*)";
constexpr const char* kSpectrumFilter = "Spectra (*.csv *.txt *.dat *.jdx *.dx *.jcamp);;All files (*)";
// Column indices shared by the table set-up, AddRow, AddSpectrum and TemperatureEdited.
constexpr int kFileColumn = 0;
constexpr int kTemperatureColumn = 1;

// autoDefault is off so a focused button does not become the one Enter presses; only fit_ is made
// default, in the constructor.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  return button;
}

// The temperature of a spectrum: a positive number of kelvin, as a series
// file holds it. Throws engine::ConversionError with the reason.
double Kelvin(const std::string& text) {
  // `!(kelvin > 0)` is also true for NaN, so zero, negatives and NaN are all refused; isfinite
  // refuses infinity. For example, "-5" and "inf" both throw.
  const double kelvin = engine::TextToFloat(text);
  if (!(kelvin > 0) || !std::isfinite(kelvin)) {
    throw engine::ConversionError("\"" + text + "\" is no temperature: it must be a positive number of kelvin");
  }
  return kelvin;
}

// The start of an activation parameter: a number.
double StartValue(const QLineEdit* edit, std::string_view field) { return FieldNumber(edit, field); }

}  // namespace

// The white window colour, with autoFillBackground, leaves a blank white area while no plot is
// shown.
EyringView::EyringView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("EyringPlot"));
  setMinimumSize(320, 240);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

// Passing std::nullopt clears the plot; update() only schedules the repaint.
void EyringView::Show(std::optional<display::EyringPlot> plot) {
  plot_ = std::move(plot);
  update();
}

// Each repaint builds the settings again from the defaults, so no plot setting of the main window
// applies here. An engine::Error from drawing is shown as centred text rather than leaving the
// paint event.
void EyringView::paintEvent(QPaintEvent*) {
  if (!plot_) return;
  QPainter painter(this);
  platform::PainterCanvas canvas(painter, width(), height(), Qt::black);
  engine::PlotSettings settings;
  // Each field names a PlotSettings member through a pointer to member; its default text is parsed
  // and stored there.
  for (const engine::PlotNumberField& field : engine::PlotNumberFields()) {
    settings.*field.value = static_cast<std::int32_t>(engine::TextToInt32(field.defaultText));
  }
  settings.Title = "Eyring plot";
  settings.XLabel = "1/T (1/K)";
  settings.YLabel = "ln(k/T)";
  try {
    display::DrawEyringPlot(canvas, *plot_, settings, display::PlotInputs{});
  } catch (const engine::Error& error) {
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, ToQString(error.what()));
  }
}

// Builds the rows of the dialog top to bottom, connects the buttons and lists the keys through
// Refresh.
SeriesDialog::SeriesDialog(QWidget* parent, SeriesHost host) : QDialog(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("SeriesDialog"));
  setWindowTitle(QStringLiteral("Series"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("The spectra of one sample at several temperatures: add each file "
                                              "and type its temperature in kelvin, or open a series file."),
                               this));
  auto* files = new QHBoxLayout;
  // No rows at first; AddRow inserts one row per spectrum.
  spectra_ = new QTableWidget(0, 2, this);
  spectra_->setObjectName(QStringLiteral("SeriesSpectra"));
  spectra_->setHorizontalHeaderLabels({QStringLiteral("Spectrum"), QStringLiteral("Temperature K")});
  spectra_->verticalHeader()->hide();
  spectra_->horizontalHeader()->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
  spectra_->horizontalHeader()->setSectionResizeMode(kTemperatureColumn, QHeaderView::ResizeToContents);
  spectra_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // AnyKeyPressed lets typing start an edit at once. Only the temperature cells carry
  // ItemIsEditable, so file names cannot be edited.
  spectra_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  files->addWidget(spectra_, 1);
  auto* fileButtons = new QVBoxLayout;
  auto* add = Button(this, "SeriesAddButton", "Add…");
  auto* remove = Button(this, "SeriesRemoveButton", "Remove");
  auto* open = Button(this, "SeriesOpenButton", "Open Series…");
  auto* save = Button(this, "SeriesSaveButton", "Save Series…");
  for (QPushButton* button : {add, remove, open, save}) fileButtons->addWidget(button);
  fileButtons->addStretch();
  files->addLayout(fileButtons);
  layout->addLayout(files, 1);

  auto* start = new QGridLayout;
  rateKey_ = new QComboBox(this);
  rateKey_->setObjectName(QStringLiteral("SeriesRateKey"));
  enthalpy_ = new QLineEdit(QStringLiteral("50"), this);
  enthalpy_->setObjectName(QStringLiteral("SeriesDH"));
  entropy_ = new QLineEdit(QStringLiteral("0"), this);
  entropy_->setObjectName(QStringLiteral("SeriesDS"));
  for (QLineEdit* edit : {enthalpy_, entropy_}) edit->setMaximumWidth(110);
  start->addWidget(new QLabel(QStringLiteral("Rate of the exchange"), this), 0, 0);
  start->addWidget(rateKey_, 0, 1, 1, 3);
  start->addWidget(new QLabel(QString::fromUtf8("Start: \xCE\x94H\xE2\x80\xA1 (DH) kJ/mol"), this), 1, 0);
  start->addWidget(enthalpy_, 1, 1);
  start->addWidget(new QLabel(QString::fromUtf8("\xCE\x94S\xE2\x80\xA1 (DS) J/(mol K)"), this), 1, 2);
  start->addWidget(entropy_, 1, 3);
  // The empty fifth column takes all spare width, keeping the start edits packed to the left.
  start->setColumnStretch(4, 1);
  layout->addLayout(start);

  layout->addWidget(new QLabel(QStringLiteral("Tick the parameters that all spectra share and the fit varies "
                                              "besides DH and DS; each spectrum has a scale of its own."),
                               this));
  vary_ = new VaryTable(this, "SeriesVary");
  layout->addWidget(vary_, 1);
  options_ = std::make_unique<FitOptionControls>(this);
  layout->addLayout(options_->Row());

  auto* running = FitProgressRow(this, "Series", progress_, status_);
  layout->addLayout(running);

  auto* result = new QSplitter(Qt::Horizontal, this);
  report_ = new QPlainTextEdit(result);
  report_->setObjectName(QStringLiteral("SeriesReport"));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  plot_ = new EyringView(result);
  result->addWidget(report_);
  result->addWidget(plot_);
  result->setMinimumHeight(260);
  // The report gets three parts of the width for the plot's two.
  result->setStretchFactor(0, 3);  // the report's lines are long
  result->setStretchFactor(1, 2);
  layout->addWidget(result, 2);

  auto* buttons = new QHBoxLayout;
  fit_ = Button(this, "SeriesFitButton", "Fit");
  cancel_ = Button(this, "CancelSeriesButton", "Cancel");
  auto* close = Button(this, "CloseButton", "Close");
  buttons->addWidget(fit_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Cancel stays disabled until StartFit starts a job; Finished disables it again.
  cancel_->setEnabled(false);
  fit_->setDefault(true);

  // Each command runs inside platform::RunHandler because the commands throw engine::Error for bad
  // input, for example Spectra() for a missing temperature.
  connect(add, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { AddSpectrum(); }); });
  connect(remove, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { RemoveSpectra(); }); });
  connect(open, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { OpenSeries(); }); });
  connect(save, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { SaveSeries(); }); });
  connect(fit_, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { StartFit(); }); });
  // Cancel only raises the job's flag; the fit stops on its own time and Finished is then called
  // with cancelled set.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    job_.Cancel();
    status_->setText(QStringLiteral("Cancelling…"));
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // itemChanged also fires for cells the code sets, which is why AddRow and TemperatureEdited
  // block the table's signals around their writes.
  connect(spectra_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { platform::RunHandler([this, item] { TemperatureEdited(item); }); });
  // The rate key is no key to vary: its value follows from DH and DS.
  connect(rateKey_, &QComboBox::currentIndexChanged, this, [this] { ListKeys(); });
  resize(820, 900);
  Refresh();
}

// Stops the job before any member goes, so nothing posted by the worker reaches a destroyed
// control.
SeriesDialog::~SeriesDialog() { job_.Stop(); }

// Does nothing while a fit runs, so the rate key cannot change under it. The current key is kept
// by its data when it is still listed; otherwise the first one is chosen. Signals are blocked
// while refilling, so ListKeys runs once, at the end.
void SeriesDialog::Refresh() {
  if (Running()) return;
  const QString current = rateKey_->currentData().toString();
  rateKeys_ = host_.rateKeys();
  rateKey_->blockSignals(true);
  rateKey_->clear();
  for (const FitKey& key : rateKeys_) {
    rateKey_->addItem(ToQString(key.key + "  (" + key.caption + ")"), ToQString(key.key));
  }
  const int index = rateKey_->findData(current);
  rateKey_->setCurrentIndex(index >= 0 ? index : 0);
  rateKey_->blockSignals(false);
  ListKeys();
}

// The chosen rate key is left out of the keys offered to vary, because DH and DS fix its value.
void SeriesDialog::ListKeys() {
  const std::string rate = rateKey_->currentData().toString().toStdString();
  std::vector<FitKey> keys = host_.keys();
  std::erase_if(keys, [&](const FitKey& key) { return key.key == rate; });
  vary_->List(std::move(keys));
}

// Appends to rows_ and to the table at the same index. Signals are blocked so the new cells do not
// count as a user's edit.
void SeriesDialog::AddRow(const std::string& path, const std::string& kelvin) {
  const int row = spectra_->rowCount();
  rows_.push_back({path, kelvin});
  spectra_->blockSignals(true);
  spectra_->insertRow(row);
  auto* file = new QTableWidgetItem(ToQString(FileNameOf(ToQString(path))));
  file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  file->setToolTip(ToQString(path));
  spectra_->setItem(row, kFileColumn, file);
  auto* temperature = new QTableWidgetItem(ToQString(kelvin));
  temperature->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  spectra_->setItem(row, kTemperatureColumn, temperature);
  spectra_->blockSignals(false);
}

// A typed temperature is taken when it is a positive number of kelvin; any
// other text is refused with the spectrum named, and the cell shows the
// temperature in use again.
void SeriesDialog::TemperatureEdited(QTableWidgetItem* item) {
  // Edits of any other column, or of a row rows_ does not hold, are ignored.
  if (item->column() != kTemperatureColumn) return;
  const auto row = static_cast<std::size_t>(item->row());
  if (row >= rows_.size()) return;
  const std::string text = item->text().trimmed().toStdString();
  // Unchanged text returns early, which also ends the call when the cell is written back below.
  if (text == rows_[row].text) return;
  try {
    // Kelvin is called only to check the text; the trimmed text is what is kept, and Spectra
    // parses it again. Empty text is accepted and means "not yet given".
    if (!text.empty()) Kelvin(text);
    rows_[row].text = text;
  } catch (const engine::ConversionError& error) {
    const std::string kept = rows_[row].text;
    spectra_->blockSignals(true);
    item->setText(ToQString(kept));
    spectra_->blockSignals(false);
    const std::string field = "Temperature K of " + FileNameOf(ToQString(rows_[row].path));
    throw engine::ConversionError(std::string(error.what()) + "\r\n" + field +
                                  (kept.empty() ? " is still to be given" : " keeps " + kept));
  }
}

// The path is stored absolute, and the new row's temperature cell is opened for editing at once.
void SeriesDialog::AddSpectrum() {
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Add Spectrum"),
                                                             platform::LastFolder(host_.program), kSpectrumFilter);
  if (!path) return;
  platform::RememberFolder(host_.program, *path);
  AddRow(QFileInfo(*path).absoluteFilePath().toStdString(), "");
  // The temperature is what the user types next.
  QTableWidgetItem* temperature = spectra_->item(spectra_->rowCount() - 1, kTemperatureColumn);
  spectra_->setCurrentItem(temperature);
  spectra_->editItem(temperature);
}

void SeriesDialog::RemoveSpectra() {
  std::set<int> selected;
  // selectedIndexes gives one index per selected cell, so a fully selected row appears twice; the
  // set keeps each row once, in order.
  for (const QModelIndex& index : spectra_->selectionModel()->selectedIndexes()) selected.insert(index.row());
  // With nothing selected, the row of the current cell is removed instead.
  if (selected.empty() && spectra_->currentRow() >= 0) selected.insert(spectra_->currentRow());
  // Rows go from the highest down, so the lower indices still to be removed stay valid. For
  // example, with rows 1 and 3 selected, 3 goes first and then 1, from both the table and rows_.
  for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
    spectra_->removeRow(*row);
    rows_.erase(rows_.begin() + *row);
  }
}

// A series file replaces the list only when it has been read whole and
// holds no fault.
void SeriesDialog::OpenSeries() {
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Open Series"),
                                                             platform::LastFolder(host_.program), kSeriesFilter);
  if (!path) return;
  platform::RememberFolder(host_.program, *path);
  // The file is read before the list is cleared, so a read that throws leaves the current list
  // untouched.
  const std::vector<formats::SeriesEntry> entries = formats::ReadSeriesFile(platform::LocalPath(*path));
  spectra_->setRowCount(0);
  rows_.clear();
  for (const formats::SeriesEntry& entry : entries) {
    // Temperatures come back as text through RoundTripText, the form rows_ holds.
    AddRow(entry.path, fitting::RoundTripText(entry.kelvin));
  }
}

// The list as a series file: each spectrum named relative to the series
// file's folder where it lies within it, so that the folder can move whole.
void SeriesDialog::SaveSeries() {
  // Spectra() runs before the save dialog, so an incomplete list is refused before a file is
  // chosen.
  const auto spectra = Spectra();
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      this, QStringLiteral("Save Series"), platform::LastFolder(host_.program) + "/series.txt", kSeriesFilter);
  if (!choice) return;
  platform::RememberFolder(host_.program, choice->path);
  const QDir folder = QFileInfo(choice->path).absoluteDir();
  std::vector<formats::SeriesEntry> entries;
  for (const auto& [path, kelvin] : spectra) {
    QString name = folder.relativeFilePath(ToQString(path));
    // A relative path that leads up out of the folder is replaced by the full path, so only
    // spectra inside the folder are stored relative.
    if (name.startsWith(QStringLiteral("../"))) name = ToQString(path);
    entries.push_back({name.toStdString(), path, kelvin, 0});
  }
  platform::SaveFileWhole(choice->path, formats::FormatSeriesFile(entries));
}

// Rows keep their table order. An empty temperature throws with the file named, and fewer than two
// rows throw, so a result always has two entries at least.
std::vector<std::pair<std::string, double>> SeriesDialog::Spectra() const {
  std::vector<std::pair<std::string, double>> spectra;
  for (const Row& row : rows_) {
    const std::string name = FileNameOf(ToQString(row.path));
    if (row.text.empty()) throw engine::Error("Type the temperature of " + name + " in kelvin");
    spectra.emplace_back(row.path, Kelvin(row.text));
  }
  if (spectra.size() < 2) throw engine::Error("A series needs two spectra at least, each with its temperature");
  return spectra;
}

// Everything is read and checked here, on this thread: the spectra, the
// start values and the keys; the fit itself runs on a thread of its own.
void SeriesDialog::StartFit() {
  if (Running()) return;
  // Refresh reloads the rate keys and the vary list from the main window's current state before
  // any check uses them.
  Refresh();
  if (rateKeys_.empty()) throw engine::Error("This program has no exchange: there is no rate to fit");
  fitting::SeriesInput input(host_.start());
  input.rateKey = rateKey_->currentData().toString().toStdString();
  input.vary = vary_->Ticked();
  // The keys are checked before any spectrum file is read.
  fitting::CheckSeriesKeys(input.start, input.rateKey, input.vary);
  input.enthalpyStart = StartValue(enthalpy_, "The start of DH");
  input.entropyStart = StartValue(entropy_, "The start of DS");
  for (const auto& [path, kelvin] : Spectra()) {
    const QString file = ToQString(path);
    const std::string name = FileNameOf(file);
    // Each file is read whole up to kSpectrumFileLimit and parsed under its file name.
    formats::MeasuredSpectrum spectrum =
        formats::ReadSpectrum(platform::ReadFileWhole(file, formats::kSpectrumFileLimit), name);
    input.spectra.push_back({name, {std::move(spectrum.x), std::move(spectrum.y)}, kelvin});
  }
  fitting::SeriesOptions options;
  options_->Read(options.fit, host_.spectrometerFrequency());
  options.fit.threads = 0;
  // The fit polls the job's flag through this pointer.
  options.cancel = &job_.Cancelled();
  // Called from the fit's thread, so it touches no control itself and only posts the update
  // through job_.
  options.progress = [this](const fitting::SeriesProgress& p) {
    const ProgressShown stage = FitProgressShown(p.progress);
    // Each fit of the series is an equal part of the bar.
    const int fits = std::max(p.fits, 1);
    // For example, with 3 fits, fit 2 and a stage at 250 of 1000, the value is 1000·1 + 250 = 1250
    // of a 3000 range. The clamp keeps a fit number outside 1..fits within the bar, and max(…, 1)
    // avoids dividing by zero.
    const int value = 1000 * (std::clamp(p.fit, 1, fits) - 1) + 1000 * stage.value / std::max(stage.maximum, 1);
    const QString text = QStringLiteral("%1 %2 of %3: %4")
                             .arg(p.global ? QStringLiteral("Global fit,") : QStringLiteral("Separate fit"))
                             .arg(p.fit)
                             .arg(fits)
                             .arg(stage.text);
    job_.Post([this, text, value, fits] {
      progress_->setRange(0, 1000 * fits);
      // max keeps the bar from moving back when a later report comes in lower.
      progress_->setValue(std::max(value, progress_->value()));
      status_->setText(text);
    });
  };

  // The previous result, report, plot and fitted values are cleared so no output of an older fit
  // remains while this one runs.
  result_.reset();
  report_->clear();
  plot_->Show(std::nullopt);
  vary_->ClearFitted();
  fit_->setEnabled(false);
  cancel_->setEnabled(true);
  progress_->setRange(0, 0);  // busy until the first fit reports
  progress_->setValue(0);
  status_->setText(QStringLiteral("Fitting %1 spectra…").arg(input.spectra.size()));
  // The input moves into the worker's lambda and the options are copied. The second lambda is how
  // the job hands back the result, the error text and whether it was cancelled.
  job_.Start<fitting::SeriesResult>(
      [input = std::move(input), options] { return fitting::FitSeries(input, options); },
      [this](std::optional<fitting::SeriesResult> result, const std::string& error, bool cancelled) {
        Finished(std::move(result), error, cancelled);
      });
}

// The bar is reset to a range of 1 and is full only for a result.
void SeriesDialog::Finished(std::optional<fitting::SeriesResult> result, const std::string& error, bool cancelled) {
  fit_->setEnabled(true);
  cancel_->setEnabled(false);
  progress_->setRange(0, 1);
  progress_->setValue(result ? 1 : 0);
  if (!result) {
    status_->setText(ToQString(error));
    // A cancelled fit shows its reason only in the status line; any other failure also opens an
    // error dialog.
    if (!cancelled) platform::CurrentDialogs().ShowError(error);
    return;
  }
  result_ = std::move(result);
  const fitting::FitResult& fit = result_->fit;
  status_->setText(QStringLiteral("Fitted %1 spectra, %2 points, in %3 evaluations")
                       .arg(result_->spectra.size())
                       .arg(fit.points)
                       .arg(fit.evaluations));
  // When the fit does not explain the data, its verdict replaces the count line.
  if (!fit.ExplainsData()) status_->setText(ToQString(fitting::FitVerdict(fit)));
  report_->setPlainText(ToQString(fitting::FormatSeriesReport(*result_)));
  // Each fitted value, with its error, is shown beside its key in the vary table.
  for (const fitting::FittedValue& value : fit.parameters) vary_->ShowFitted(value.key, fitting::ValueWithError(value, fit));
  plot_->Show(programs::EyringPlotOf(*result_));
}

// The dialog is kept in the caller's pointer, which ShowRunDialog receives by reference.
void ShowSeriesDialog(QWidget* window, SeriesDialog*& dialog, SeriesHost host) {
  ShowRunDialog(window, dialog, std::move(host));
}

}  // namespace app
