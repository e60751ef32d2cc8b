#include "app/polylex_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/window_files.h"
#include "display/polylex_listing.h"
#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/scan.h"
#include "fitting/polylex_fit.h"
#include "formats/formats.h"
#include "models/polylex/files.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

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

constexpr std::string_view kProgram = "polylex";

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

// The observation choice: the default, one spin, or the elements listed.
constexpr int kElementsChoice = polylex::kMaxSpins + 1;

// The designed place of the window and of its tab control.
constexpr platform::Bounds kForm{305, 181, 640, 500};
constexpr platform::Bounds kPages{0, 0, 636, 496};

}  // namespace

PolylexWindow::PolylexWindow() {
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
  move(kForm.left, kForm.top);
  resize(kForm.width, kForm.height + menuBar()->sizeHint().height());
  ParametersSavedOrOpened();
}

PolylexWindow::~PolylexWindow() {
  grids_.clear();
  DeleteControls();
}

void PolylexWindow::AddParameterEdit(QWidget* sheet, std::string_view key, int left, int top, Colour colour) {
  const polylex::ParameterField* field = polylex::FindField(key);
  if (field == nullptr) throw std::logic_error("no parameter " + std::string(key));
  new platform::Label(sheet, field->key + "Label", field->caption, {left, top}, colour);
  AddNumberEdit(new platform::Edit(sheet, field->edit, field->defaultText,
                                   {left, top + 16, kEditWidth, kEditHeight}, {}, field->hint),
                *field, field->caption);
}

// A parameter edit or cell: its text is taken when it is left; Enter takes
// it, then runs Calculate.
void PolylexWindow::AddNumberEdit(platform::Edit* edit, const polylex::ParameterField& field,
                                  std::string_view caption) {
  edits_[field.edit] = edit;
  const std::string name = field.edit;
  NumberEntries::Entry& entry = entries_.Add(
      edit, caption, false, [this, &field] { return field.Value(program_->Parameters); },
      [this, &field](double value) { field.Value(program_->Parameters) = value; });
  entries_.BindParameter(
      entry, name + "Change", false,
      [this, name](std::string_view text) { program_->ParameterEditChanged(name, text); },
      [this] { CalculateClick(); });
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
  std::string caption = std::string(place.name) + " " + field->key;
  if (!place.unit.empty()) caption += " " + std::string(place.unit);
  AddNumberEdit(edit, *field, caption);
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
    entries_.BindPlotNumber(
        entries_.Add(
            edit, place.caption, true, [this, field] { return static_cast<double>(program_->Plot.*field->value); },
            [this, field](double value) { program_->Plot.*field->value = static_cast<std::int32_t>(value); }),
        *option, [this, field](std::string_view text) { display::ApplyPlotNumber(*field, program_->Plot, text); });
  }
  new platform::Label(sheet, "Label5", "Normalise Intensity", {376, 176}, {});
  checkBoxes_[std::string(kNormaliseCheckBox)] =
      new platform::CheckBox(sheet, kNormaliseCheckBox, "", {337, 168, 24, 23}, Colour::Red, {}, false);
  checkBoxes_[std::string(kPrintParamsCheckBox)] = new platform::CheckBox(
      sheet, kPrintParamsCheckBox, "Print Spectrum Parameters", {337, 207, 149, 23}, {}, {}, false);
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

std::string_view PolylexWindow::ProgramKey() const { return kProgram; }

PlotContent PolylexWindow::SpectrumPlot() const {
  return {&program_->Spectrum(), program_->Plot, display::PolylexPlotInputs(*program_, display::Surface::Window)};
}

void PolylexWindow::DrawPrintedPage(display::Canvas& page, bool normalise, bool listParameters,
                                    std::span<const display::Trace> traces) {
  display::DrawPolylexPage(page, *program_, normalise, listParameters, traces);
}

double PolylexWindow::NextPointCount() const {
  const auto& p = program_->Parameters;
  return std::trunc((p.FMAX - p.FMIN) / p.FINC) + 1;
}

// A point of N spins solves a system of 4^N unknowns; the work grows about
// as the unknowns to the power 1.5.
double PolylexWindow::PointWeight() const { return std::pow(4.0, 1.5 * program_->Parameters.N); }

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
  const auto file = OpenParameterFile(this, ToQString(ProgramKey()));
  if (!file) return;
  const formats::ParameterSet set = polylex::ReadParameterFile(file->content, file->name);
  polylex::TextInputs texts = Snapshot();
  polylex::PlotTexts plotTexts = PlotTextsNow();
  polylex::ApplyParameterSet(set, texts, plotTexts);
  for (const auto& [key, text] : set.values) SetEditText(polylex::EditOfKey(key), text);
  SetEditText("PltTitle", plotTexts.title);
  SetEditText("PltXlabel", plotTexts.xLabel);
  SetEditText("PltYlabel", plotTexts.yLabel);
  SetObservationText(texts.EditText(polylex::kObserveEdit));
  program_->IntakePending = true;
  ParametersSavedOrOpened();
}

formats::ParameterSet PolylexWindow::ParametersNow() const {
  return polylex::ParameterSetOf(*this, PlotTextsNow());
}

// The values of the last run: the parameters of its spins and pairs and
// its observation.
std::vector<std::pair<std::string, std::string>> PolylexWindow::ParameterTexts() const {
  const polylex::RunParameters& run = program_->Run();
  std::vector<std::pair<std::string, std::string>> texts;
  for (const polylex::ParameterField& field : polylex::Fields()) {
    if (field.SpinsNeeded() > run.N) continue;
    texts.emplace_back(field.key, field.kind == polylex::ParameterField::Kind::SpinCount
                                      ? std::to_string(run.N)
                                      : engine::ShortestValueText(field.Value(run)));
  }
  texts.emplace_back("OBSERVE", polylex::ObservationText(program_->RunObservation()));
  return texts;
}

// ---------------------------------------------------------------------------
// The fit and the scan, each in its dialog, off the user-interface thread.

std::vector<FitKey> PolylexWindow::FitKeys() const {
  std::vector<FitKey> keys;
  const int N = spinCount_->value();
  for (const fitting::ParameterRule& rule : fitting::PolylexFitRules()) {
    if (!polylex::KeyExists(rule.key, N)) continue;
    const polylex::ParameterField* field = polylex::FindField(rule.key);
    const NumberEntries::Entry* entry = entries_.Find(field->edit);
    keys.push_back({field->key, entry != nullptr ? entry->caption : CaptionInMessage(field->caption),
                    EditText(field->edit)});
  }
  return keys;
}

FitJob PolylexWindow::PrepareFit(const std::vector<std::string>& vary) const {
  if (!measured_) throw engine::Error(kOpenMeasuredFirst);
  // The start: the edits as a first Calculate reads them, on this thread.
  polylex::Program start;
  start.FirstRunIntake(*this);
  const polylex::ObservationChoice observation = polylex::ParseObservation(EditText(polylex::kObserveEdit));
  polylex::CheckObservation(observation, start.Parameters.N);
  return [values = start.Parameters, observation, data = fitting::MeasuredData{measured_->x, measured_->y},
          vary](const fitting::FitOptions& options) {
    return fitting::FitPolylex(values, observation, data, vary, options);
  };
}

std::vector<FitKey> PolylexWindow::ScanKeys() const {
  std::vector<FitKey> keys;
  const int N = spinCount_->value();
  for (const polylex::ParameterField& field : polylex::Fields()) {
    if (field.key == "FMIN" || field.key == "FMAX" || field.key == "FINC" || field.SpinsNeeded() > N) continue;
    const NumberEntries::Entry* entry = entries_.Find(field.edit);
    keys.push_back({field.key, entry != nullptr ? entry->caption : CaptionInMessage(field.caption),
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

}  // namespace app
