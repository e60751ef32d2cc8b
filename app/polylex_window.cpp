#include "app/polylex_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "app/user_guide.h"
#include "display/polylex_listing.h"
#include "display/stack_plot.h"
#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/partial_number.h"
#include "engine/scan.h"
#include "fitting/polylex_fit.h"
#include "formats/formats.h"
#include "models/polylex/files.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/printing.h"
#include "platform/save_file.h"

namespace app {

const std::string_view kPolylexAbout =
    "\r\nPolylex for Windows version 1.0"
    "\r\n"
    "\r\nMade by the Duolex, Trilex and Polylex developers"
    "\r\n"
    "\r\nDecember 2026"
    "\r\nDeveloped by the Duolex and Trilex team, an independent open-source project, 2026";

const std::string_view kPolylexHelp =
    "\r\nRef. R. K. Wangsness and F. Bloch, The dynamical theory of nuclear induction, Phys. Rev. 89, 728-739 "
    "(1953)"
    "\r\n"
    "\r\nFourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)"
    "\r\n";

namespace {

using engine::Colour;
using platform::ToQString;

constexpr const char* kDoCalculateFirst = "Do CALCULATE first";
constexpr const char* kNeedMeasured = "Open a measured spectrum first (File, Open Measured Spectrum…)";
constexpr const char* kParameterFilter = "Parameter files (*.txt *.par);;All files (*)";
constexpr const char* kCsvFilter = "CSV (*.csv)";
constexpr const char* kJcampFilter = "JCAMP-DX (*.jdx *.dx *.jcamp)";
constexpr const char* kSpectrumFilter = "Spectra (*.csv *.txt *.dat *.jdx *.dx *.jcamp);;All files (*)";
constexpr std::string_view kProgram = "polylex";
constexpr std::string_view kNormaliseCheckBox = "NormaliseCheckBox";
constexpr std::string_view kPrintParamsCheckBox = "PrintParamsCheckBox";

constexpr int kEditWidth = 121;
constexpr int kEditHeight = 21;
constexpr int kRowHeight = 23;
constexpr int kRowHeaderWidth = 40;

// A column of the spin and pair grids: the parameter it holds per row, the
// caption of its label, and how a message names one of its cells.
struct Column {
  std::string_view prefix;  // the key without the spin or pair: "V", "DP"
  std::string_view header;  // the label above the column
  std::string_view name;    // a cell in a message: name + key + unit, "Shift V3 Hz"
  std::string_view unit;
  Colour colour;
};

constexpr Column kColumns[] = {
    {"V", "Chemical Shift Hz", "Shift", "Hz", Colour::Yellow},
    {"J", "Scalar Coupling Hz", "Coupling", "Hz", Colour::Yellow},
    {"F", "Random Field", "Random Field", "", Colour::Lime},
    {"Q", "Scalar 2 Field", "Scalar 2 Field", "", Colour::Aqua},
    {"DN", "Dipolar Correlation", "Dipolar Correlation", "", Colour::Red},
    {"C", "Correlation ( 0 to 1 )", "Correlation", "", Colour::Lime},
    {"DP", "Dipolar Field Modulation", "Dipolar Field", "", Colour::Red},
};

const Column& ColumnOf(std::string_view prefix) {
  for (const Column& column : kColumns) {
    if (column.prefix == prefix) return column;
  }
  throw std::logic_error("no grid column " + std::string(prefix));
}

// The label colour of each single parameter edit.
struct EditPlace {
  std::string_view key;
  Colour colour;
};

std::string PairName(int index) {
  const polylex::SpinPair pair = polylex::PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

// A caption as a message names it: without the blanks at its ends.
std::string Trimmed(std::string_view caption) {
  const auto first = caption.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(caption.substr(first, caption.find_last_not_of(' ') - first + 1));
}

// The run's view of the window, noting which edit it read last: when the
// first run's intake stops at a text that is not a number, that edit is the
// one at fault.
class IntakeInputs final : public engine::RunInputs {
 public:
  explicit IntakeInputs(const engine::RunInputs& window) : window_(window) {}
  std::string EditText(std::string_view edit) const override {
    lastEdit_ = edit;
    return window_.EditText(edit);
  }
  bool IsChecked(std::string_view checkBox) const override { return window_.IsChecked(checkBox); }
  const std::string& LastEdit() const { return lastEdit_; }

 private:
  const engine::RunInputs& window_;
  mutable std::string lastEdit_;
};

// The finish box stays away (live recalculation, a fit applied); refusals
// and faults are reported as always.
class FinishSilently final : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    if (!text.starts_with("Calculation")) platform::CurrentDialogs().ShowMessage(text);
  }
};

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

struct MenuItemPlace {
  std::string_view menu;
  std::string_view name;
  std::string_view caption;
  std::string_view handler;
  void (PolylexWindow::*click)();
  std::string_view shortcuts;
  bool leavesEdit;  // a command that, like its button, takes the focused edit's text first
};

constexpr std::pair<std::string_view, std::string_view> kMenus[] = {
    {"File1", "File"},
    {"Run1", "Run"},
    {"Help1", "Help"},
};

// A separator stands before an item whose caption is empty.
constexpr MenuItemPlace kMenuItems[] = {
    {"File1", "OpenParameters1", "Open Parameters…", "OpenParametersClick", &PolylexWindow::OpenParametersClick,
     "Ctrl+O", false},
    {"File1", "SaveParameters1", "Save Parameters As…", "SaveParametersClick", &PolylexWindow::SaveParametersClick,
     "Ctrl+S", true},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "ExportSpectrum1", "Export Spectrum…", "ExportSpectrumClick", &PolylexWindow::ExportSpectrumClick,
     "Ctrl+E", false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "OpenMeasured1", "Open Measured Spectrum…", "OpenMeasuredClick", &PolylexWindow::OpenMeasuredClick,
     "Ctrl+M", false},
    {"File1", "ClearMeasured1", "Clear Measured Spectrum", "ClearMeasuredClick", &PolylexWindow::ClearMeasuredClick,
     "", false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "Exit1", "Exit", "Exit1Click", &PolylexWindow::Exit1Click, "", false},
    {"Run1", "Calculate1", "Calculate", "CalculateClick", &PolylexWindow::CalculateClick, "F5; Ctrl+R", true},
    {"Run1", "Plot1", "Plot", "PlotButtonClick", &PolylexWindow::PlotButtonClick, "F6; Ctrl+L", true},
    {"Run1", "Print1", "Print…", "PrintButtonClick", &PolylexWindow::PrintButtonClick, "Ctrl+P", true},
    {"Run1", "", "", "", nullptr, "", false},
    {"Run1", "Fit1", "Fit…", "FitClick", &PolylexWindow::FitClick, "Ctrl+F", true},
    {"Run1", "Scan1", "Scan…", "ScanClick", &PolylexWindow::ScanClick, "Ctrl+K", true},
    {"Help1", "About1", "About", "About1Click", &PolylexWindow::About1Click, "", false},
    {"Help1", "Help2", "Help", "Help2Click", &PolylexWindow::Help2Click, "", false},
    {"Help1", "UserGuide1", "User Guide", "UserGuideClick", &PolylexWindow::UserGuideClick, "F1", false},
};

// The observation choice: the default, one spin, or the elements listed.
constexpr int kElementsChoice = polylex::kMaxSpins + 1;

// The designed place of the window and of its tab control.
constexpr platform::Bounds kForm{305, 181, 640, 500};
constexpr platform::Bounds kPages{0, 0, 636, 496};

}  // namespace

PolylexWindow::PolylexWindow() {
  setObjectName(QStringLiteral("Form1"));
  setFont(platform::ClassicFont());
  platform::UseButtonFace(this);
  AddMenus();
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  auto* pages = new platform::TabControl(client, "PageControl1", kPages);

  // "H0 + Instrumentation": the normalisation and N, the shifts and the
  // couplings, the sweep, the buttons.
  QWidget* h0 = pages->AddSheet("TabSheetH0", "H0 + Instrumentation");
  AddParameterEdit(h0, "FNORM", 16, 8, Colour::Lime);
  new platform::Label(h0, "NLabel", "Number of Spins", {184, 8}, Colour::Yellow);
  spinCount_ = new QSpinBox(h0);
  spinCount_->setObjectName(ToQString(kSpinCount));
  spinCount_->setGeometry(184, 24, 60, kEditHeight);
  spinCount_->setRange(polylex::kMinSpins, polylex::kMaxSpins);
  spinCount_->setValue(polylex::SpinCountFromText(polylex::FindField("N")->defaultText));
  spinCount_->setToolTip(ToQString(polylex::FindField("N")->hint));
  spinCount_->setProperty(platform::kOnChange, QStringLiteral("NtChange"));
  QObject::connect(spinCount_, &QSpinBox::valueChanged, this,
                   [this] { platform::RunHandler([this] { SpinCountChange(); }); });
  AddGrid(h0, "ShiftGrid", false, 16, 80, {"V"});
  AddGrid(h0, "CouplingGrid", true, 232, 80, {"J"});
  AddParameterEdit(h0, "FMIN", 16, 344, Colour::Lime);
  AddParameterEdit(h0, "FMAX", 184, 344, Colour::Lime);
  AddParameterEdit(h0, "FINC", 352, 344, Colour::Lime);
  auto* print = new platform::Button(h0, "PrintButton", "Print", {29, 416, 75, 25});
  auto* calculate = new platform::Button(h0, "Calculate", "Calculate", {192, 416, 75, 25});
  auto* plot = new platform::Button(h0, "PlotButton", "Plot", {352, 416, 75, 25});
  print->BindClick("PrintButtonClick", [this] { PrintButtonClick(); });
  calculate->BindClick("CalculateClick", [this] { CalculateClick(); });
  plot->BindClick("PlotButtonClick", [this] { PlotButtonClick(); });

  // "H1": the radio-frequency field, the window, the observation.
  QWidget* h1 = pages->AddSheet("TabSheetH1", "H1");
  AddParameterEdit(h1, "RFF", 16, 48, Colour::Red);
  AddParameterEdit(h1, "DV", 16, 141, Colour::Lime);
  AddObservation(h1);

  // "HR": the relaxation of each spin and of each pair.
  QWidget* hr = pages->AddSheet("TabSheetHR", "HR");
  AddGrid(hr, "SpinRelaxationGrid", false, 16, 40, {"F", "Q", "DN"});
  AddGrid(hr, "PairRelaxationGrid", true, 16, 200, {"C", "DP"});
  new platform::Label(hr, "FieldUnitLabel", "Fields in rad -1/2 sec -1/2", {340, 200}, {});

  QWidget* general = pages->AddSheet("General", "Print/Plot Options");
  AddPlotOptions(general);
  pages->setCurrentIndex(0);

  for (const auto& option : display::PlotTextOptions()) {
    display::ApplyPlotText(option, program_->Plot, EditText(option.edit));
  }
  ShowSpinCount(spinCount_->value());
  EnableMeasuredCommands();
  move(kForm.left, kForm.top);
  resize(kForm.width, kForm.height + menuBar()->sizeHint().height());
}

PolylexWindow::~PolylexWindow() {
  // The controls go before the state their handlers use.
  if (plotWindow_ != nullptr) {
    plotWindow_->SetContent({});
    plotWindow_->SetExportSpectrum({});
  }
  delete fitDialog_;
  delete scanDialog_;
  edits_.clear();
  checkBoxes_.clear();
  grids_.clear();
  delete centralWidget();
  numberEntries_.clear();
}

void PolylexWindow::AddMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  for (const auto& [name, caption] : kMenus) {
    QMenu* menu = platform::AddMenu(bar, name, caption);
    for (const MenuItemPlace& item : kMenuItems) {
      if (item.menu != name) continue;
      if (item.click == nullptr) {
        menu->addSeparator();
        continue;
      }
      actions_[std::string(item.name)] = platform::AddMenuItem(
          menu, item.name, item.caption, item.handler,
          [this, item] {
            if (item.leavesEdit) LeaveFocusedEdit();
            (this->*item.click)();
          },
          item.shortcuts);
    }
  }
}

void PolylexWindow::AddParameterEdit(QWidget* sheet, std::string_view key, int left, int top, Colour colour) {
  const polylex::ParameterField* field = polylex::FindField(key);
  if (field == nullptr) throw std::logic_error("no parameter " + std::string(key));
  new platform::Label(sheet, field->key + "Label", field->caption, {left, top}, colour);
  auto* edit = new platform::Edit(sheet, field->edit, field->defaultText, {left, top + 16, kEditWidth, kEditHeight},
                                  {}, field->hint);
  edits_[field->edit] = edit;
  NumberEntry& entry = AddNumberEntry(edit, Trimmed(field->caption), false);
  const std::string name = field->edit;
  entry.handled = true;
  entry.storesOnExit = true;
  entry.store = [this, name](std::string_view text) { program_->ParameterEditChanged(name, text); };
  entry.valueInUse = [this, field] { return engine::GeneralNumberText(field->Value(program_->Parameters)); };
  edit->BindExit(name + "Change", [this, name] { ParameterEditChange(name, EditEvent::Exit); });
  edit->BindEnter([this, name] {
    ParameterEditChange(name, EditEvent::Enter);
    CalculateClick();
  });
}

// A grid of the spins (rows 1 ... 5) or of the pairs (rows 12, 13, ..., 45),
// one column per prefix, each under a label in the colour of its kind.
QTableWidget* PolylexWindow::AddGrid(QWidget* sheet, std::string_view name, bool pairs, int left, int top,
                                     const std::vector<std::string_view>& prefixes) {
  const int rows = pairs ? polylex::kMaxPairs : polylex::kMaxSpins;
  auto* grid = new QTableWidget(rows, static_cast<int>(prefixes.size()), sheet);
  grid->setObjectName(ToQString(name));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid->verticalHeader()->setFixedWidth(kRowHeaderWidth);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setFocusPolicy(Qt::NoFocus);
  grid->setTabKeyNavigation(false);
  QStringList rowNames;
  for (int row = 0; row < rows; ++row) {
    if (pairs) {
      const polylex::SpinPair pair = polylex::PairSpins(row);
      rowNames << QStringLiteral("%1-%2").arg(pair.x).arg(pair.y);
    } else {
      rowNames << QString::number(row + 1);
    }
  }
  grid->setVerticalHeaderLabels(rowNames);
  const int frame = grid->frameWidth();
  for (int c = 0; c < static_cast<int>(prefixes.size()); ++c) {
    grid->setColumnWidth(c, kEditWidth);
    const Column& column = ColumnOf(prefixes[static_cast<std::size_t>(c)]);
    new platform::Label(sheet, std::string(column.prefix) + "Label", column.header,
                        {left + frame + kRowHeaderWidth + c * kEditWidth, top - 16}, column.colour);
  }
  grid->move(left, top);
  grid->setFixedWidth(2 * frame + kRowHeaderWidth + static_cast<int>(prefixes.size()) * kEditWidth);
  // Cells row by row, so that Tab walks each row from left to right.
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < static_cast<int>(prefixes.size()); ++c) {
      const std::string key = std::string(prefixes[static_cast<std::size_t>(c)]) +
                              (pairs ? PairName(row) : std::to_string(row + 1));
      AddCell(grid, row, c, key);
    }
  }
  grid->setProperty("pairs", pairs);
  grids_.push_back(grid);
  return grid;
}

platform::Edit* PolylexWindow::AddCell(QTableWidget* grid, int row, int column, std::string_view key) {
  const polylex::ParameterField* field = polylex::FindField(key);
  if (field == nullptr) throw std::logic_error("no parameter " + std::string(key));
  const std::string prefix = field->key.substr(0, field->key.find_first_of("0123456789"));
  const Column& place = ColumnOf(prefix);
  const std::string hint = field->hint.empty() ? field->key : field->key + ": " + std::string(field->hint);
  auto* edit = new platform::Edit(nullptr, field->edit, field->defaultText, {0, 0, kEditWidth, kEditHeight}, {}, hint);
  grid->setCellWidget(row, column, edit);
  edits_[field->edit] = edit;
  std::string caption = std::string(place.name) + " " + field->key;
  if (!place.unit.empty()) caption += " " + std::string(place.unit);
  NumberEntry& entry = AddNumberEntry(edit, caption, false);
  const std::string name = field->edit;
  entry.handled = true;
  entry.storesOnExit = true;
  entry.store = [this, name](std::string_view text) { program_->ParameterEditChanged(name, text); };
  entry.valueInUse = [this, field] { return engine::GeneralNumberText(field->Value(program_->Parameters)); };
  edit->BindExit(name + "Change", [this, name] { ParameterEditChange(name, EditEvent::Exit); });
  edit->BindEnter([this, name] {
    ParameterEditChange(name, EditEvent::Enter);
    CalculateClick();
  });
  return edit;
}

void PolylexWindow::AddObservation(QWidget* sheet) {
  new platform::Label(sheet, "ObserveLabel", "Observed magnetisation", {16, 216}, Colour::Yellow);
  observeChoice_ = new QComboBox(sheet);
  observeChoice_->setObjectName(ToQString(kObserveChoice));
  observeChoice_->setGeometry(16, 232, 280, 22);
  observeChoice_->addItem(QStringLiteral("Every spin: single-quantum absorption"));
  for (int spin = 1; spin <= polylex::kMaxSpins; ++spin) {
    observeChoice_->addItem(QStringLiteral("Spin %1: transverse magnetisation").arg(spin));
  }
  observeChoice_->addItem(QStringLiteral("Density matrix elements listed below"));
  observeChoice_->setToolTip(QStringLiteral("What the spectrum shows at each frequency"));
  new platform::Label(sheet, "ObserveElementsLabel", "Elements, each with weight 1", {16, 272}, {});
  observeElements_ = new platform::Edit(sheet, kObserveElements, "", {16, 288, 400, kEditHeight}, {},
                                        "Populations P11, P22, ...; parts PabRe and PabIm with a < b, e.g. "
                                        "P12Im,P13Im,P11; empty observes nothing");
  observeElements_->setPlaceholderText(QStringLiteral("P12Im,P13Im,P11"));
  observeElements_->setEnabled(false);
  edits_[std::string(kObserveElements)] = observeElements_;
  QObject::connect(observeChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
    observeElements_->setEnabled(index == kElementsChoice);
    platform::RunHandler([this] { ChangeCompleted(); });
  });
  QObject::connect(observeElements_, &QLineEdit::editingFinished, this,
                   [this] { platform::RunHandler([this] { ChangeCompleted(); }); });
}

// The options of the plot and the page, as in the three-spin window.
void PolylexWindow::AddPlotOptions(QWidget* sheet) {
  struct TextPlace {
    std::string_view edit;
    Colour colour;
    platform::Bounds bounds;
  };
  const TextPlace texts[] = {
      {"PltTitle", Colour::SkyBlue, {24, 32, 152, 21}},
      {"PltXlabel", Colour::Yellow, {24, 88, 152, 21}},
      {"PltYlabel", Colour::Yellow, {24, 144, 152, 21}},
  };
  for (const TextPlace& place : texts) {
    for (const auto& option : display::PlotTextOptions()) {
      if (option.edit != place.edit) continue;
      auto* edit = new platform::Edit(sheet, option.edit, option.designedText, place.bounds, place.colour, {});
      edits_[std::string(option.edit)] = edit;
      edit->BindChange(option.handler, [this, &option] {
        display::ApplyPlotText(option, program_->Plot, EditText(option.edit));
      });
    }
  }
  struct NumberPlace {
    std::string_view edit, label, caption;
    std::optional<Colour> colour;
    platform::Bounds labelAt, bounds;
  };
  const NumberPlace numbers[] = {
      {"FONTTITLEt", "Label2", "Font size for title", Colour::SkyBlue, {200, 16}, {200, 32, 40, 21}},
      {"PENSIZEt", "Label1", "Pen size for plotting", Colour::Lime, {360, 16}, {360, 32, 40, 21}},
      {"FONTAXISt", "Label3", "Font size for axis labels", Colour::Yellow, {192, 96}, {192, 112, 41, 21}},
      {"FONTSCALEt", "Label4", "Font size for axis scale", Colour::Aqua, {368, 96}, {368, 112, 41, 21}},
      // The offset captions name the axis that the margin moves: the
      // horizontal margin (XOFFSET) shifts the Y axis.
      {"Xoffsett", "Label6", "Y axis % offset", {}, {24, 241}, {24, 260, 121, 21}},
      {"Yoffsett", "Label7", "X axis % offset", {}, {24, 188}, {24, 207, 121, 21}},
  };
  for (const NumberPlace& place : numbers) {
    const engine::PlotNumberField* field = nullptr;
    for (const auto& candidate : polylex::PlotNumberFields()) {
      if (candidate.edit == place.edit) field = &candidate;
    }
    const display::PlotNumberOption* option = nullptr;
    for (const auto& candidate : display::PlotNumberOptions()) {
      if (candidate.edit == place.edit) option = &candidate;
    }
    if (field == nullptr || option == nullptr) throw std::logic_error("no plot option " + std::string(place.edit));
    new platform::Label(sheet, place.label, place.caption, place.labelAt, {});
    auto* edit = new platform::Edit(sheet, place.edit, field->defaultText, place.bounds, place.colour, {});
    edits_[std::string(place.edit)] = edit;
    NumberEntry& entry = AddNumberEntry(edit, std::string(place.caption), true);
    entry.handled = true;
    entry.storesOnExit = option->onExit;
    entry.store = [this, field](std::string_view text) { display::ApplyPlotNumber(*field, program_->Plot, text); };
    entry.valueInUse = [this, field] { return std::to_string(program_->Plot.*field->value); };
    const std::string name(place.edit);
    edit->BindChange(option->handler, [this, name] { NumberEdited(Entry(name), EditEvent::Change); });
    if (option->onExit) {
      edit->BindExit(option->handler, [this, name] { NumberEdited(Entry(name), EditEvent::Exit); });
    } else {
      // The change handler waits while a number is still being typed; leaving
      // the edit is when a text that never became one is reported.
      edit->BindLeaveCheck([this, name] { NumberEdited(Entry(name), EditEvent::Exit); });
    }
  }
  new platform::Label(sheet, "Label5", "Normalise Intensity", {376, 176}, {});
  checkBoxes_[std::string(kNormaliseCheckBox)] =
      new platform::CheckBox(sheet, kNormaliseCheckBox, "", {337, 168, 24, 23}, Colour::Red, {}, false);
  checkBoxes_[std::string(kPrintParamsCheckBox)] = new platform::CheckBox(
      sheet, kPrintParamsCheckBox, "Print Spectrum Parameters", {337, 207, 149, 23}, {}, {}, false);
}

PolylexWindow::NumberEntry& PolylexWindow::AddNumberEntry(platform::Edit* edit, std::string caption, bool integer) {
  NumberEntry& entry = numberEntries_[edit->objectName().toStdString()];
  entry.edit = edit;
  entry.caption = std::move(caption);
  entry.integer = integer;
  // Whatever changes the text: an edit that holds a number again loses its
  // mark, and a new text may be reported again.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this, &entry] {
    entry.reported.reset();
    if (entry.edit->IsMarkedRejected() && HoldsNumber(entry, entry.edit->Text())) entry.edit->ClearRejected();
  });
  return entry;
}

PolylexWindow::NumberEntry& PolylexWindow::Entry(std::string_view edit) {
  const auto it = numberEntries_.find(edit);
  if (it == numberEntries_.end()) throw std::logic_error("the window has no number edit " + std::string(edit));
  return it->second;
}

std::string PolylexWindow::EditText(std::string_view edit) const {
  if (edit == kSpinCount) return std::to_string(spinCount_->value());
  if (edit == polylex::kObserveEdit) {
    const int choice = observeChoice_->currentIndex();
    if (choice <= 0) return std::string(polylex::kDefaultObservation);
    if (choice < kElementsChoice) return "SPIN" + std::to_string(choice);
    const std::string elements = observeElements_->Text();
    return elements.find_first_not_of(" \t") == std::string::npos ? "none" : elements;
  }
  const auto it = edits_.find(edit);
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  return it->second->Text();
}

bool PolylexWindow::IsChecked(std::string_view checkBox) const {
  const auto it = checkBoxes_.find(checkBox);
  return it != checkBoxes_.end() && it->second->isChecked();
}

void PolylexWindow::ParameterEditChange(std::string_view edit, EditEvent event) { NumberEdited(Entry(edit), event); }

// An empty text stores nothing and says nothing: the user is between two
// numbers. On a keystroke, a text that typing more can still make a number
// waits for it; one that nothing can mend is reported at once. Leaving
// reports a text that is not a number once; Enter, every time.
void PolylexWindow::NumberEdited(NumberEntry& entry, EditEvent event) {
  const std::string text = entry.edit->Text();
  if (text.empty()) return;
  const engine::NumberSyntax syntax = entry.integer ? engine::IntegerSyntax(text) : engine::FloatSyntax(text);
  if (event == EditEvent::Change && syntax == engine::NumberSyntax::Incomplete) return;
  try {
    if (event == EditEvent::Change || entry.storesOnExit) {
      entry.store(text);
    } else if (!HoldsNumber(entry, text)) {
      // No handler on leaving: the change handler has stored every number
      // already; this raises the conversion's own message.
      entry.integer ? static_cast<void>(engine::TextToInt32(text)) : static_cast<void>(engine::TextToFloat(text));
    }
  } catch (const engine::ConversionError& error) {
    if (event == EditEvent::Exit && entry.reported == text) return;  // shown already; the mark stays
    Reject(entry, error.what());
  }
  entry.reported.reset();
  entry.edit->ClearRejected();
  if (event == EditEvent::Exit && entry.handled) ChangeCompleted();
}

bool PolylexWindow::HoldsNumber(const NumberEntry& entry, std::string_view text) const {
  try {
    entry.integer ? static_cast<void>(engine::TextToInt32(text)) : static_cast<void>(engine::TextToFloat(text));
    return true;
  } catch (const engine::ConversionError&) {
    return false;
  }
}

// The edit is marked, and its error raised with a second line that names the
// cell or field and says which value the next run uses. Before the first run
// has taken its inputs, the next Calculate reads the edit itself and needs a
// number there; afterwards the value stored last stays in use.
void PolylexWindow::Reject(NumberEntry& entry, const std::string& message) {
  const std::string number = entry.integer ? "whole number" : "number";
  std::string nextRun, note;
  if (program_->IntakePending) {
    nextRun = "Calculate needs a " + number + " in " + entry.caption;
    note = "Calculate needs a " + number + " here";
  } else {
    const std::string value = entry.valueInUse();
    nextRun = entry.caption + " keeps " + value;
    note = "In use: " + value;
  }
  entry.edit->MarkRejected(note);
  entry.reported = entry.edit->Text();
  throw engine::ConversionError(message + "\r\n" + nextRun);
}

void PolylexWindow::LeaveFocusedEdit() {
  QWidget* focused = focusWidget();
  for (auto& [name, entry] : numberEntries_) {
    if (entry.edit == focused && entry.handled) NumberEdited(entry, EditEvent::Enter);
  }
}

void PolylexWindow::SpinCountChange() {
  const int N = spinCount_->value();
  program_->ParameterEditChanged(kSpinCount, std::to_string(N));
  ShowSpinCount(N);
  ChangeCompleted();
}

// The rows of the spins and pairs of N; the others are hidden and keep their
// texts and values for a larger N.
void PolylexWindow::ShowSpinCount(int N) {
  for (QTableWidget* grid : grids_) {
    const bool pairs = grid->property("pairs").toBool();
    int shown = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
      const bool exists = pairs ? polylex::PairSpins(row).y <= N : row < N;
      grid->setRowHidden(row, !exists);
      shown += exists ? 1 : 0;
    }
    grid->setFixedHeight(2 * grid->frameWidth() + shown * kRowHeight);
  }
  if (auto* model = qobject_cast<QStandardItemModel*>(observeChoice_->model())) {
    for (int spin = 1; spin <= polylex::kMaxSpins; ++spin) model->item(spin)->setEnabled(spin <= N);
  }
  setWindowTitle(QStringLiteral("Polylex NMR %1 Spin ").arg(N));
}

void PolylexWindow::SetPlotWindow(TForm2* plotWindow) {
  plotWindow_ = plotWindow;
  plotWindow_->SetContent([this] { return WindowPlot(); });
  plotWindow_->SetExportSpectrum([this] { platform::RunHandler([this] { ExportSpectrumClick(); }); });
}

PlotContent PolylexWindow::WindowPlot() const {
  PlotContent content{&program_->Spectrum(), program_->Plot,
                      display::PolylexPlotInputs(*program_, display::Surface::Window)};
  if (!stack_) {
    content.inputs.traces = FurtherTraces();
    return content;
  }
  // The scan's stack: its first run as the table, the others above it.
  content.table = stack_->firstTable.get();
  content.inputs.stacked = true;
  content.inputs.legend = display::StackLabel(stack_->key, stack_->values.front());
  for (std::size_t i = 1; i < stack_->values.size(); ++i) {
    content.inputs.traces.push_back({stack_->frequency[i], stack_->intensity[i], display::kBlue,
                                     display::StackLabel(stack_->key, stack_->values[i]), true});
  }
  return content;
}

std::vector<display::Trace> PolylexWindow::FurtherTraces() const {
  std::vector<display::Trace> traces;
  if (measured_) traces.push_back({measured_->first, measured_->second, display::kMeasuredColour, measuredName_, true});
  if (fitted_) traces.push_back({fitted_->first, fitted_->second, display::kResidualColour, "fit", true});
  return traces;
}

// The plot window is told before a new table replaces the one it shows and
// after, to draw the new one. A text that stops the first run's intake is
// reported like one left in its edit: named, with what happens next, and
// marked.
void PolylexWindow::RunCalculateTimed(engine::MessageSink& messages) {
  fitted_.reset();
  stack_.reset();
  const bool showing = plotWindow_ != nullptr && plotWindow_->isVisible();
  if (showing) plotWindow_->BeforeCalculate();
  const IntakeInputs inputs(*this);
  const auto start = std::chrono::steady_clock::now();
  try {
    program_->CalculateClick(inputs, messages);
  } catch (const engine::ConversionError& error) {
    if (showing) plotWindow_->AfterCalculate();
    const auto it = numberEntries_.find(inputs.LastEdit());
    if (it == numberEntries_.end()) throw;
    NumberEntry& entry = it->second;
    if (!HoldsNumber(entry, entry.edit->Text())) Reject(entry, error.what());
    throw;
  } catch (...) {
    if (showing) plotWindow_->AfterCalculate();
    throw;
  }
  lastRunMilliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  lastRunPoints_ = program_->Spectrum().PointCount + 1.0;
  if (showing) plotWindow_->AfterCalculate();
}

// Live recalculation: after a change the plot window follows at once, as
// long as a run takes about a tenth of a second or less (judged from the
// last run, scaled to the points of the next).
void PolylexWindow::ChangeCompleted() {
  if (plotWindow_ == nullptr || !plotWindow_->isVisible() || !plotWindow_->RecalculateOnChange()) return;
  if (!program_->Calculated || program_->IntakePending || lastRunMilliseconds_ < 0) return;
  const auto& p = program_->Parameters;
  const double points = std::trunc((p.FMAX - p.FMIN) / p.FINC) + 1;
  const double expected = lastRunMilliseconds_ * std::max(points / std::max(lastRunPoints_, 1.0), 1.0) *
                          std::pow(4.0, 1.5 * (p.N - program_->Run().N));
  if (!(points >= 1) || !(expected <= 100)) {
    plotWindow_->ShowStatus("Not recalculated: this run takes too long to follow every change; press Calculate");
    return;
  }
  FinishSilently messages;
  RunCalculateTimed(messages);
  plotWindow_->ShowStatus("Recalculated: " + std::to_string(program_->Spectrum().PointCount + 1) + " points in " +
                          std::to_string(static_cast<long>(std::lround(lastRunMilliseconds_))) + " ms");
}

void PolylexWindow::CalculateClick() { RunCalculateTimed(platform::CurrentDialogs()); }

void PolylexWindow::PlotButtonClick() {
  if (!program_->Calculated) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  program_->Plot.Normalise = IsChecked(kNormaliseCheckBox);
  if (plotWindow_ == nullptr) throw std::logic_error("the main window has no plot window");
  plotWindow_->ShowPlot();
}

platform::Printing& PolylexWindow::Printing() {
  if (platform::Printing* overriding = platform::PrintingOverride::Active()) return *overriding;
  if (!printDialog_) printDialog_ = std::make_unique<platform::PrintDialog>(QApplication::applicationName());
  return *printDialog_;
}

void PolylexWindow::PrintButtonClick() {
  if (!program_->Calculated) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  platform::Printing& printing = Printing();
  if (!printing.ShowPrintDialog(this)) return;
  const bool normalise = IsChecked(kNormaliseCheckBox);
  const bool listParameters = IsChecked(kPrintParamsCheckBox);
  const std::vector<display::Trace> traces = FurtherTraces();
  printing.PrintPage([&](display::Canvas& page) {
    display::DrawPolylexPage(page, *program_, normalise, listParameters, traces);
  });
}

void PolylexWindow::Exit1Click() { close(); }
void PolylexWindow::About1Click() { platform::CurrentDialogs().ShowMessage(std::string(kPolylexAbout)); }
void PolylexWindow::Help2Click() { platform::CurrentDialogs().ShowMessage(std::string(kPolylexHelp)); }
void PolylexWindow::UserGuideClick() { ShowUserGuide(this); }

// ---------------------------------------------------------------------------
// Files.

polylex::PlotTexts PolylexWindow::PlotTextsNow() const {
  return {EditText("PltTitle"), EditText("PltXlabel"), EditText("PltYlabel")};
}

// Every edit's text as it stands, for work on another thread.
polylex::TextInputs PolylexWindow::Snapshot() const {
  polylex::TextInputs inputs;
  for (auto& [edit, text] : inputs.edits) text = EditText(edit);
  return inputs;
}

void PolylexWindow::SetEditText(std::string_view edit, const std::string& text) {
  if (edit == kSpinCount) {
    spinCount_->setValue(polylex::SpinCountFromText(text));
    return;
  }
  const auto it = edits_.find(edit);
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  it->second->setText(ToQString(text));
}

void PolylexWindow::SetObservationText(const std::string& text) {
  const polylex::ObservationChoice choice = polylex::ParseObservation(text);
  switch (choice.kind) {
    case polylex::ObservationChoice::Kind::Spin:
      observeChoice_->setCurrentIndex(choice.spin);
      break;
    case polylex::ObservationChoice::Kind::Selected:
      observeChoice_->setCurrentIndex(kElementsChoice);
      observeElements_->setText(choice.names.empty() ? QString() : ToQString(text));
      break;
    default:
      observeChoice_->setCurrentIndex(0);
  }
}

// The file's texts go into the edits and cells as if typed, N into the
// selector; the next Calculate reads them all. A file with any fault is
// refused whole.
void PolylexWindow::OpenParametersClick() {
  const QString program = ToQString(kProgram);
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Open Parameters"),
                                                             platform::LastFolder(program), kParameterFilter);
  if (!path) return;
  platform::RememberFolder(program, *path);
  const formats::ParameterSet set = polylex::ReadParameterFile(ReadWhole(*path), FileName(*path));
  polylex::TextInputs texts = Snapshot();
  polylex::PlotTexts plotTexts = PlotTextsNow();
  polylex::ApplyParameterSet(set, texts, plotTexts);
  for (const auto& [key, text] : set.values) SetEditText(polylex::EditOfKey(key), text);
  SetEditText("PltTitle", plotTexts.title);
  SetEditText("PltXlabel", plotTexts.xLabel);
  SetEditText("PltYlabel", plotTexts.yLabel);
  SetObservationText(texts.EditText(polylex::kObserveEdit));
  program_->IntakePending = true;
}

void PolylexWindow::SaveParametersClick() {
  // A text that is not a number cannot go into the file: the error names it.
  const std::string content =
      formats::FormatParameterFile(polylex::FileSchema(), polylex::ParameterSetOf(*this, PlotTextsNow()));
  const QString program = ToQString(kProgram);
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      this, QStringLiteral("Save Parameters As"), platform::LastFolder(program) + "/" + program + ".txt",
      kParameterFilter);
  if (!choice) return;
  platform::RememberFolder(program, choice->path);
  SaveWhole(choice->path, content);
}

// The last run's spectrum, as CSV or JCAMP-DX by the file's extension or, for
// another one, by the type chosen in the dialog; JCAMP-DX carries the values
// of that run.
void PolylexWindow::ExportSpectrumClick() {
  const engine::SpectrumTable& table = program_->Spectrum();
  if (!program_->Calculated || table.PointCount < 0) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  const QString program = ToQString(kProgram);
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      this, QStringLiteral("Export Spectrum"), platform::LastFolder(program) + "/spectrum.csv",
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
    spectrum.title = program_->Plot.Title;
    spectrum.x.assign(frequency.begin(), frequency.end());
    spectrum.y.assign(intensity.begin(), intensity.end());
    const polylex::RunParameters& run = program_->Run();
    spectrum.userLabels.emplace_back("PROGRAM", std::string(kProgram));
    for (const polylex::ParameterField& field : polylex::Fields()) {
      if (field.SpinsNeeded() > run.N) continue;
      spectrum.userLabels.emplace_back(field.key, field.kind == polylex::ParameterField::Kind::SpinCount
                                                      ? std::to_string(run.N)
                                                      : engine::GeneralNumberText(field.Value(run)));
    }
    spectrum.userLabels.emplace_back("OBSERVE", polylex::ObservationText(program_->RunObservation()));
    spectrum.origin = std::string(kProgram);
    content = formats::WriteJcamp(spectrum);
  } else {
    content = formats::SpectrumCsv(frequency, intensity);
  }
  SaveWhole(choice->path, content);
}

void PolylexWindow::EnableMeasuredCommands() {
  for (const char* name : {"ClearMeasured1", "Fit1"}) {
    if (const auto it = actions_.find(name); it != actions_.end()) it->second->setEnabled(measured_.has_value());
  }
}

// A measured spectrum replaces the one shown before only when it has been
// read in full; a file with more than two columns asks which is the signal.
void PolylexWindow::OpenMeasuredClick() {
  const QString program = ToQString(kProgram);
  const auto path = platform::CurrentFileDialogs().OpenFile(this, QStringLiteral("Open Measured Spectrum"),
                                                             platform::LastFolder(program), kSpectrumFilter);
  if (!path) return;
  platform::RememberFolder(program, *path);
  const std::string content = ReadWhole(*path);
  formats::MeasuredSpectrum spectrum;
  try {
    spectrum = formats::ReadSpectrum(content, FileName(*path));
  } catch (const formats::FormatError& error) {
    if (std::string_view(error.what()).find("choose the Y column") == std::string_view::npos) throw;
    const auto column = platform::CurrentFileDialogs().AskNumber(
        this, QStringLiteral("Open Measured Spectrum"),
        ToQString(std::string(error.what()) + "\n\nColumn of the intensity:"), 2, 1000);
    if (!column) return;
    spectrum = formats::ReadSpectrum(content, FileName(*path), {*column});
  }
  measured_.emplace(std::move(spectrum.x), std::move(spectrum.y));
  measuredName_ = FileName(*path);
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
  if (!spectrum.note.empty()) platform::CurrentDialogs().ShowMessage(FileName(*path) + ": " + spectrum.note);
}

void PolylexWindow::ClearMeasuredClick() {
  measured_.reset();
  fitted_.reset();
  EnableMeasuredCommands();
  if (plotWindow_ != nullptr) plotWindow_->update();
}

// ---------------------------------------------------------------------------
// The fit and the scan, each in its dialog, off the user-interface thread.

std::vector<FitKey> PolylexWindow::FitKeys() const {
  std::vector<FitKey> keys;
  const int N = spinCount_->value();
  for (const fitting::ParameterRule& rule : fitting::PolylexFitRules()) {
    if (!polylex::KeyExists(rule.key, N)) continue;
    const polylex::ParameterField* field = polylex::FindField(rule.key);
    const auto entry = numberEntries_.find(field->edit);
    keys.push_back({field->key, entry != numberEntries_.end() ? entry->second.caption : Trimmed(field->caption),
                    EditText(field->edit)});
  }
  return keys;
}

FitJob PolylexWindow::PrepareFit(const std::vector<std::string>& vary) const {
  if (!measured_) throw engine::Error(kNeedMeasured);
  // The start: the edits as a first Calculate reads them, on this thread.
  polylex::Program start;
  start.FirstRunIntake(*this);
  const polylex::ObservationChoice observation = polylex::ParseObservation(EditText(polylex::kObserveEdit));
  polylex::CheckObservation(observation, start.Parameters.N);
  return [values = start.Parameters, observation, data = fitting::MeasuredData{measured_->first, measured_->second},
          vary](const fitting::FitOptions& options) {
    return fitting::FitPolylex(values, observation, data, vary, options);
  };
}

// The fitted values go into the cells as if typed, the next Calculate reads
// them all; it runs at once, and the fit is laid over the plot with the
// measured spectrum.
void PolylexWindow::ApplyFit(const fitting::FitResult& result) {
  for (const auto& value : result.parameters) {
    SetEditText(polylex::EditOfKey(value.key), fitting::RoundTripText(value.value));
  }
  program_->IntakePending = true;
  FinishSilently messages;
  RunCalculateTimed(messages);
  fitted_.emplace(result.x, result.fitted);
  if (plotWindow_ != nullptr) {
    if (!plotWindow_->isVisible()) PlotButtonClick();
    plotWindow_->AfterCalculate();
  }
}

void PolylexWindow::FitClick() {
  if (!measured_) {
    platform::CurrentDialogs().ShowMessage(kNeedMeasured);
    return;
  }
  if (fitDialog_ == nullptr) {
    fitDialog_ = new FitDialog(this, {[this] { return FitKeys(); },
                                      [this](const std::vector<std::string>& vary) { return PrepareFit(vary); },
                                      [this](const fitting::FitResult& result) { ApplyFit(result); }});
  }
  fitDialog_->Refresh();
  fitDialog_->show();
  fitDialog_->raise();
  fitDialog_->activateWindow();
}

std::vector<FitKey> PolylexWindow::ScanKeys() const {
  std::vector<FitKey> keys;
  const int N = spinCount_->value();
  for (const polylex::ParameterField& field : polylex::Fields()) {
    if (field.key == "FMIN" || field.key == "FMAX" || field.key == "FINC" || field.SpinsNeeded() > N) continue;
    const auto entry = numberEntries_.find(field.edit);
    keys.push_back({field.key, entry != numberEntries_.end() ? entry->second.caption : Trimmed(field.caption),
                    EditText(field.edit)});
  }
  return keys;
}

ScanJob PolylexWindow::PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                                   bool logarithmic) const {
  const polylex::ParameterField* field = polylex::FindField(key);
  if (field == nullptr) throw std::logic_error("no parameter " + key);
  const double low = engine::TextToFloat(from), high = engine::TextToFloat(to);
  if (logarithmic && !(low > 0 && high > 0)) throw engine::Error("A logarithmic scan needs both ends above zero");
  // Every edit as it stands now, read on this thread; a bad one is reported here.
  auto inputs = std::make_shared<polylex::TextInputs>(Snapshot());
  polylex::Program().FirstRunIntake(engine::InputsWith(*inputs, field->edit, from));
  const engine::PlotSettings settings = program_->Plot;
  const std::string edit = field->edit;
  return [=](const std::atomic<bool>& cancel, const std::function<void(std::size_t)>& done) {
    const std::vector<double> values = engine::ScanValues(low, high, count, logarithmic);
    const std::vector<polylex::ScanRun> runs = polylex::RunScan(
        *inputs, edit, values, [&](polylex::Program& program) { program.Plot = settings; }, 0, &cancel, done);
    ScanStack stack;
    stack.key = key;
    for (const polylex::ScanRun& run : runs) {
      if (!run.Completed()) {
        stack.failures.push_back(key + "=" + run.valueText + ": " + run.failure);
        continue;
      }
      if (!stack.firstTable) {
        stack.firstTable = std::make_unique<engine::SpectrumTable>();
        stack.firstTable->PointCount = static_cast<std::int32_t>(run.frequency.size()) - 1;
        std::copy(run.frequency.begin(), run.frequency.end(), stack.firstTable->Frequency.begin());
        std::copy(run.intensity.begin(), run.intensity.end(), stack.firstTable->Intensity.begin());
      }
      stack.values.push_back(run.value);
      stack.frequency.push_back(run.frequency);
      stack.intensity.push_back(run.intensity);
    }
    return stack;
  };
}

void PolylexWindow::ScanClick() {
  if (scanDialog_ == nullptr) {
    scanDialog_ = new ScanDialog(this, {[this] { return ScanKeys(); },
                                        [this](const std::string& key, const std::string& from, const std::string& to,
                                               int count, bool logarithmic) {
                                          return PrepareScan(key, from, to, count, logarithmic);
                                        },
                                        [this](ScanStack stack) { ShowStack(std::move(stack)); }});
  }
  scanDialog_->Refresh();
  scanDialog_->show();
  scanDialog_->raise();
  scanDialog_->activateWindow();
}

void PolylexWindow::ShowStack(ScanStack stack) {
  if (!stack.firstTable) return;
  stack_ = std::move(stack);
  if (plotWindow_ == nullptr) return;
  program_->Plot.Normalise = false;
  if (plotWindow_->isVisible()) {
    plotWindow_->AfterCalculate();
  } else {
    plotWindow_->ShowPlot();
  }
}

}  // namespace app
