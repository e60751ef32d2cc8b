#include "app/run_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/peaks.h"
#include "app/main_menu.h"
#include "app/user_guide.h"
#include "app/window_files.h"
#include "display/plot_options.h"
#include "display/stack_plot.h"
#include "engine/broadening.h"
#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "fitting/spectrum_fit.h"
#include "formats/format_error.h"
#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printing.h"

namespace app {
namespace {

using platform::ToQString;

constexpr const char* kDoCalculateFirst = "Do CALCULATE first";
constexpr const char* kOutputTo = "Output to /tmp/NMR.csv";

struct SheetName {
  Tab tab;
  std::string_view name;
  std::string_view caption;
};

// In the order of the tabs.
constexpr SheetName kSheets[] = {
    {Tab::H0, "TabSheetH0", "H0 + Instrumentation"},
    {Tab::H1, "TabSheetH1", "H1"},
    {Tab::HR, "TabSheetHR", "HR"},
    {Tab::DM, "TabSheetDM", "Density Matrix"},
    {Tab::General, "General", "Print/Plot Options"},
    {Tab::Exchange, "TabSheetExchange", "Exchange"},
};

// Whether the layout places anything on the tab: the "Exchange" tab is the
// N-spin window's alone.
bool PlacesOn(const FormLayout& layout, Tab tab) {
  return std::any_of(layout.parameters.begin(), layout.parameters.end(),
                     [tab](const ParameterPlace& place) { return place.tab == tab; }) ||
         std::any_of(layout.controls.begin(), layout.controls.end(),
                     [tab](const ControlPlace& control) { return control.tab == tab; });
}

// The plot setting of a plot-option key: its designed text and its field.
const engine::PlotNumberField& PlotSettingOf(std::string_view key) {
  for (const auto& field : engine::PlotNumberFields()) {
    if (field.key == key) return field;
  }
  throw std::logic_error("no plot setting " + std::string(key));
}

// The keys that came after the designed forms and have no control of their
// own: the spectrometer frequency of the ppm axis, the instrument's Gaussian.
bool OffTheDesignedForm(const engine::Parameter& parameter) {
  return parameter.role == engine::Role::Axis || parameter.key == engine::kGaussianBroadeningKey;
}

const engine::Parameter& ParameterOf(const engine::Model& model, std::string_view key) {
  const engine::Parameter* parameter = model.Find(key);
  if (parameter == nullptr) throw std::logic_error(std::string(model.Name()) + " has no parameter " + std::string(key));
  return *parameter;
}

// The keys in the order the first Calculate reads them: the structure (N)
// before the keys that depend on it.
std::vector<const engine::Parameter*> ReadOrderOf(const engine::Model& model, const FormLayout& layout) {
  std::vector<const engine::Parameter*> order;
  if (layout.readOrder.empty()) {
    for (const engine::Parameter& parameter : model.Parameters()) order.push_back(&parameter);
  } else {
    for (std::string_view key : layout.readOrder) order.push_back(&ParameterOf(model, key));
  }
  return order;
}

}  // namespace

Session::Session(const engine::Model& model) : Values(model) {}

RunWindow::RunWindow(const programs::Program& program, const FormLayout& layout)
    : program_(program), model_(program.model()), layout_(layout), session_(model_) {
  setObjectName(QStringLiteral("Form1"));
  // The font first: the labels size themselves to their captions in it.
  setFont(platform::ClassicFont());
  platform::UseButtonFace(this);
  actions_ = AddMainMenus(this, [this] { entries_.LeaveFocused(focusWidget()); });
  actions_.at("ClearMeasured1")->setEnabled(false);

  setWindowTitle(ToQString(layout.caption));
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  pages_ = new platform::TabControl(client, "PageControl1", layout.pageControl);
  for (const SheetName& sheet : kSheets) {
    if (sheet.tab == Tab::DM && layout.boxes.empty()) continue;
    if (sheet.tab == Tab::Exchange && !PlacesOn(layout, Tab::Exchange)) continue;
    sheets_[static_cast<int>(sheet.tab)] = pages_->AddSheet(sheet.name, sheet.caption);
  }
  pages_->setCurrentIndex(0);

  for (const ParameterPlace& place : layout.parameters) BuildParameter(place);
  for (const BoxPlace& box : layout.boxes) {
    const std::string name = std::string(box.element) + "CheckBox";
    checkBoxes_[name] =
        new platform::CheckBox(Sheet(Tab::DM), name, box.caption, box.bounds, box.colour, {}, box.tickedAtStart);
  }
  for (const ControlPlace& control : layout.controls) BuildControl(control);

  // The designed place of the window, with its client area (below the menu
  // bar) at the designed size.
  move(layout.form.left, layout.form.top);
  resize(layout.form.width, layout.form.height + menuBar()->sizeHint().height());
}

RunWindow::~RunWindow() = default;

void RunWindow::ControlsComplete() {
  // Every key of the model has its control, and the first Calculate reads
  // each of them.
  // Keys that no designed control shows stand off the form (the frequency
  // axis, the instrument's Gaussian): files, measured spectra and the fit
  // set them. Only keys that came after the designed ones may: a missing
  // edit of a designed key is a fault of the layout.
  std::size_t onForm = 0;
  for (const engine::Parameter& parameter : model_.Parameters()) {
    if (OffTheDesignedForm(parameter) && !edits_.contains(EditOfKey(parameter.key))) {
      offForm_.emplace(parameter.key, parameter.defaultText);
    } else {
      KeyText(parameter.key);
      ++onForm;
    }
  }
  if (!layout_.readOrder.empty() && layout_.readOrder.size() != onForm) {
    throw std::logic_error("the first Calculate of " + std::string(program_.name) + " reads another set of keys");
  }
  // Every box observes an element of the model.
  const std::vector<std::string> elements = layout_.boxes.empty() ? std::vector<std::string>{}
                                                                  : model_.Elements(session_.Values);
  for (const BoxPlace& box : layout_.boxes) {
    if (std::find(elements.begin(), elements.end(), box.element) == elements.end()) {
      throw std::logic_error(std::string(program_.name) + " has no element " + std::string(box.element));
    }
  }
  OrderTabsByRows(pages_->tabBar());
  // A ticked or cleared box of the observation is a completed change too.
  for (auto& [name, box] : checkBoxes_) {
    if (name == kSpecDumpCheckBox || name == kPrintParamsCheckBox) continue;
    QObject::connect(box, &QCheckBox::clicked, this, [this] { platform::RunHandler([this] { ChangeCompleted(); }); });
  }
  // The designed texts of the title and axis-label edits count as their
  // first change, so the first plot carries the captions the user sees.
  for (const PlotTextEdit& option : PlotTextEdits()) PlotTextChange(option);
  ParametersSavedOrOpened();
}

void RunWindow::DeleteControls() {
  if (plotWindow_ != nullptr) {
    plotWindow_->SetContent({});
    plotWindow_->SetExportSpectrum({});
    plotWindow_->SetPeakList({});
  }
  delete fitDialog_;
  fitDialog_ = nullptr;
  delete scanDialog_;
  scanDialog_ = nullptr;
  delete seriesDialog_;
  seriesDialog_ = nullptr;
  edits_.clear();
  checkBoxes_.clear();
  delete centralWidget();
  pages_ = nullptr;
  std::fill(std::begin(sheets_), std::end(sheets_), nullptr);
  entries_.Clear();
}

// ---------------------------------------------------------------------------
// The controls.

void RunWindow::BuildParameter(const ParameterPlace& place) {
  QWidget* sheet = Sheet(place.tab);
  const std::string labelName =
      place.labelName.empty() ? std::string(place.key) + "Label" : std::string(place.labelName);
  auto* label = new platform::Label(sheet, labelName, place.caption, {place.labelLeft, place.labelTop}, place.colour);
  if (label->width() < place.labelWidth) label->resize(place.labelWidth, label->height());
  const engine::Parameter& parameter = ParameterOf(model_, place.key);
  auto* edit = new platform::Edit(sheet, EditOfKey(place.key), parameter.defaultText,
                                  {place.editLeft, place.editTop, kParameterEditWidth, kParameterEditHeight}, {},
                                  place.hint);
  AddParameterEdit(edit, place.key, place.caption, place.onChange);
}

// The update handler stores the text with the near-zero rule where the key
// has it; an empty text changes nothing. A text that is not a number is
// refused by the entries, the value in use kept.
void RunWindow::AddParameterEdit(platform::Edit* edit, std::string_view key, std::string_view caption,
                                 bool onChange) {
  const std::string name = edit->objectName().toStdString();
  edits_[name] = edit;
  const auto index = static_cast<std::size_t>(model_.IndexOf(key));
  const engine::Parameter& parameter = ParameterOf(model_, key);
  NumberEntries::Entry& entry = entries_.Add(
      edit, caption, false, [this, index] { return session_.Values.At(index); },
      [this, index](double value) { session_.Values.At(index) = value; });
  if (parameter.quantity == engine::Quantity::Groups || parameter.quantity == engine::Quantity::Permutation) {
    // Groups of spins, a permutation of them: a text of its own, the empty
    // one (no groups, no exchange) included.
    entry.convert = [&parameter](std::string_view text) {
      try {
        engine::ValueOfText(parameter, text);
      } catch (const engine::InputError& error) {
        throw engine::ConversionError(error.what());
      }
    };
    entry.show = [&parameter](double value) { return engine::ValueText(parameter, value); };
    entry.noun = parameter.quantity == engine::Quantity::Groups ? "list of groups of spins" : "permutation of the spins";
    entries_.BindParameter(
        entry, name + "Change", false,
        [this, index, &entry, &parameter](std::string_view text) {
          entry.convert(text);
          session_.Values.At(index) = engine::ValueOfText(parameter, text);
          engine::FollowLeaders(session_.Values);
        },
        [this] { CalculateClick(); });
    return;
  }
  if (!parameter.follows.empty()) {
    // A key that follows another (site B's shift V1B, V1's) unless it has
    // a value of its own: its empty text is that of no value of its own.
    entry.convert = [&parameter](std::string_view text) { engine::ValueOfText(parameter, text); };
    entry.show = [&parameter](double value) {
      const std::string text = engine::ValueText(parameter, value);
      return text.empty() ? parameter.follows + "'s" : text;
    };
  }
  entries_.BindParameter(
      entry, name + "Change", onChange,
      [this, index, &parameter](std::string_view text) {
        if (text.empty() && parameter.follows.empty()) return;
        session_.Values.At(index) = engine::ValueOfTypedText(parameter, text);
        // The keys that follow this one (members of a group of equivalent
        // spins) take its value with it.
        engine::FollowLeaders(session_.Values);
      },
      [this] { CalculateClick(); });
}

void RunWindow::BuildControl(const ControlPlace& control) {
  QWidget* sheet = Sheet(control.tab);
  switch (control.kind) {
    case Kind::Label:
      new platform::Label(sheet, control.name, control.text, control.bounds, control.colour);
      break;
    case Kind::Panel:
      new platform::Panel(sheet, control.name, control.text, control.bounds, control.colour);
      break;
    case Kind::Edit: {
      auto* edit = new platform::Edit(sheet, control.name, control.text, control.bounds, control.colour, control.hint);
      edits_[std::string(control.name)] = edit;
      BindPlotText(edit);
      break;
    }
    case Kind::NumberEdit: {
      const auto option = std::find_if(layout_.plotNumbers.begin(), layout_.plotNumbers.end(),
                                       [&](const PlotNumberEdit& e) { return e.edit == control.name; });
      if (option == layout_.plotNumbers.end()) throw std::logic_error("no plot option " + std::string(control.name));
      const auto* label = sheet->findChild<QLabel*>(ToQString(option->label), Qt::FindDirectChildrenOnly);
      if (label == nullptr) throw std::logic_error("no label placed before " + std::string(control.name));
      auto* edit = new platform::Edit(sheet, control.name, PlotSettingOf(option->key).defaultText, control.bounds,
                                      control.colour, control.hint);
      edits_[std::string(control.name)] = edit;
      BindPlotNumber(edit, *option, label->text().toStdString());
      break;
    }
    case Kind::CheckBox: {
      auto* box = new platform::CheckBox(sheet, control.name, control.text, control.bounds, control.colour,
                                         control.hint, control.checked);
      checkBoxes_[std::string(control.name)] = box;
      if (control.name == kSpecDumpCheckBox) box->BindClick("SpecDumpCheckBoxClick", [this] { SpecDumpCheckBoxClick(); });
      break;
    }
    case Kind::Button: {
      auto* button = new platform::Button(sheet, control.name, control.text, control.bounds);
      if (control.name == kCalculate) button->BindClick("CalculateClick", [this] { CalculateClick(); });
      if (control.name == kPlotButton) button->BindClick("PlotButtonClick", [this] { PlotButtonClick(); });
      if (control.name == kPrintButton) button->BindClick("PrintButtonClick", [this] { PrintButtonClick(); });
      break;
    }
  }
}

void RunWindow::BindPlotText(platform::Edit* edit) {
  for (const PlotTextEdit& option : PlotTextEdits()) {
    if (edit->objectName() == ToQString(option.edit)) {
      edit->BindChange(option.handler, [this, &option] { PlotTextChange(option); });
    }
  }
}

// A numeric plot option holds a whole number. An edit without a handler (the
// two-spin offsets) is read by the first Calculate alone.
void RunWindow::BindPlotNumber(platform::Edit* edit, const PlotNumberEdit& option, std::string_view caption) {
  const engine::PlotNumberField& field = PlotSettingOf(option.key);
  NumberEntries::Entry& entry = entries_.Add(
      edit, caption, true, [this, &field] { return static_cast<double>(session_.Plot.*field.value); },
      [this, &field](double value) { session_.Plot.*field.value = static_cast<std::int32_t>(value); });
  if (option.handler.empty()) return;
  entries_.BindPlotNumber(entry, option.handler, option.onExit, [this, &field](std::string_view text) {
    display::ApplyPlotNumber(field, session_.Plot, text);
  });
}

// Tab walks each sheet as it is read: row by row from the top, each row from
// the left, every control that takes the focus by its own place, and the
// cells of a grid row by row where the grid stands. From the tab bar it
// enters the sheet shown; hidden sheets and rows are passed over.
void RunWindow::OrderTabsByRows(QWidget* tabBar) {
  QWidget* previous = tabBar;
  const auto next = [&](QWidget* control) {
    QWidget::setTabOrder(previous, control);
    previous = control;
  };
  for (QWidget* sheet : sheets_) {
    if (sheet == nullptr) continue;
    std::vector<QWidget*> controls;
    for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if ((child->focusPolicy() & Qt::TabFocus) || qobject_cast<QTableWidget*>(child) != nullptr) {
        controls.push_back(child);
      }
    }
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
      return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* control : controls) {
      auto* grid = qobject_cast<QTableWidget*>(control);
      if (grid == nullptr) {
        next(control);
        continue;
      }
      for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
          if (QWidget* cell = grid->cellWidget(row, column)) next(cell);
        }
      }
    }
  }
}

std::string RunWindow::EditText(std::string_view edit) const {
  const auto it = edits_.find(edit);
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  return it->second->Text();
}

bool RunWindow::IsChecked(std::string_view checkBox) const {
  const auto it = checkBoxes_.find(checkBox);
  if (it == checkBoxes_.end()) throw std::logic_error("the window has no check box " + std::string(checkBox));
  return it->second->isChecked();
}

std::string RunWindow::KeyText(std::string_view key) const {
  if (const auto off = offForm_.find(key); off != offForm_.end()) return off->second;
  return EditText(EditOfKey(key));
}

void RunWindow::SetKeyText(std::string_view key, const std::string& text) {
  if (const auto off = offForm_.find(key); off != offForm_.end()) {
    // No edit waits to be read: the value is in use at once.
    session_.Values.Set(key, engine::ValueOfText(ParameterOf(model_, key), text));
    off->second = text;
    return;
  }
  const auto it = edits_.find(EditOfKey(key));
  if (it == edits_.end()) throw std::logic_error("the window has no edit for " + std::string(key));
  it->second->setText(ToQString(text));
}

std::string RunWindow::CaptionOf(std::string_view key) const {
  if (const NumberEntries::Entry* entry = entries_.Find(EditOfKey(key))) return entry->caption;
  return std::string(key);
}

// With "Select observed magnetisation by Density Matrix" ticked, the
// elements of the ticked boxes, in the order of the boxes; the model's own
// observation otherwise.
engine::Observation RunWindow::ObservationNow() const {
  engine::Observation observation;
  if (layout_.boxes.empty() || !IsChecked(kDensityMatrixSelect)) return observation;
  observation.kind = engine::Observation::Kind::Elements;
  for (const BoxPlace& box : layout_.boxes) {
    if (IsChecked(std::string(box.element) + "CheckBox")) observation.elements.emplace_back(box.element);
  }
  return observation;
}

// The model's own observation leaves the boxes as they are.
void RunWindow::ShowObservation(const engine::Observation& observation) {
  if (observation.kind == engine::Observation::Kind::Spin) {
    throw engine::InputError(engine::ObservationText(observation) + ": " + std::string(model_.Name()) +
                             " observes density-matrix elements, not one spin's magnetisation");
  }
  const bool elements = observation.kind == engine::Observation::Kind::Elements;
  checkBoxes_.at(std::string(kDensityMatrixSelect))->setChecked(elements);
  if (!elements) return;
  for (const BoxPlace& box : layout_.boxes) {
    const bool ticked = std::find(observation.elements.begin(), observation.elements.end(), box.element) !=
                        observation.elements.end();
    checkBoxes_.at(std::string(box.element) + "CheckBox")->setChecked(ticked);
  }
}

void RunWindow::PlotTextChange(const PlotTextEdit& option) { session_.Plot.*option.setting = EditText(option.edit); }

void RunWindow::SpecDumpCheckBoxClick() {
  if (IsChecked(kSpecDumpCheckBox)) platform::CurrentDialogs().ShowMessage(kOutputTo);
}

// ---------------------------------------------------------------------------
// Calculate.

// Each text as it stands, without the near-zero rule. A text that is not a
// number stops the reading: the edit is marked and named, the values read
// before it keep their new values, and the next Calculate reads every edit
// again. A cell of a spin or pair that the structure does not have is read
// too, for a later structure, but a text there that is not a number keeps
// the value in use: that cell is not in use.
void RunWindow::ReadAllEdits() {
  engine::ParameterSet& values = session_.Values;
  for (const engine::Parameter* parameter : ReadOrderOf(model_, layout_)) {
    try {
      values.Set(parameter->key, engine::ValueOfText(*parameter, KeyText(parameter->key)));
    } catch (const engine::ConversionError& error) {
      if (!values.Exists(*parameter)) continue;
      entries_.RejectRead(EditOfKey(parameter->key), error);
    }
  }
  for (const PlotNumberEdit& option : layout_.plotNumbers) {
    try {
      session_.Plot.*PlotSettingOf(option.key).value = engine::TextToInt32(EditText(option.edit));
    } catch (const engine::ConversionError& error) {
      entries_.RejectRead(option.edit, error);
    }
  }
  session_.ReadEveryEdit = false;
}

engine::ParameterSet RunWindow::ValuesAsRead(std::string_view replaced, std::string_view text) const {
  engine::ParameterSet values = session_.Values;
  for (const engine::Parameter* parameter : ReadOrderOf(model_, layout_)) {
    try {
      values.Set(parameter->key,
                 engine::ValueOfText(*parameter, parameter->key == replaced ? std::string(text) : KeyText(parameter->key)));
    } catch (const engine::ConversionError& error) {
      if (!values.Exists(*parameter)) continue;
      throw engine::ConversionError(std::string(error.what()) + "\r\n" + CaptionOf(parameter->key) + " needs a number");
    }
  }
  values.observation = ObservationNow();
  return values;
}

// The fault as the error box shows it, its likely causes named by their
// fields: "Floating point division by zero" / "Likely cause: Exchange Mean
// Life s. = 0".
void RunWindow::ThrowFault(const engine::RunFault& fault) const {
  std::string causes;
  for (const auto& [key, value] : fault.Suspects()) {
    causes += causes.empty() ? "Likely cause: " : ", ";
    causes += CaptionOf(key) + " = " + engine::GeneralNumberText(value);
  }
  if (causes.empty()) throw engine::ArithmeticError(fault.what());
  throw engine::ArithmeticError(std::string(fault.what()) + "\n" + causes);
}

std::string RunWindow::Calculate(bool& completed) {
  completed = false;
  session_.Calculated = true;
  if (session_.ReadEveryEdit) ReadAllEdits();
  engine::ParameterSet values = session_.Values;
  values.observation = ObservationNow();
  engine::RunOptions options{session_.Threads, session_.Solve, {}};
  if (checkBoxes_.contains(kSpecDumpCheckBox) && IsChecked(kSpecDumpCheckBox)) {
    options.dumpDirectory = session_.DumpDirectory;
  }
  std::optional<engine::RunResult> result;
  try {
    result = engine::Run(values, options);
  } catch (const engine::RunRefused& refusal) {
    return refusal.what();  // the table and its run stay
  } catch (const engine::RunFault& fault) {
    ThrowFault(fault);
  }
  if (result->allPopulationsObserved) session_.AllPopulationsObserved = *result->allPopulationsObserved;
  // A fault during the sweep leaves the points before it in the table.
  engine::FillTable(*session_.Table, *result);
  session_.LastRun = std::move(result);
  if (!session_.LastRun->Completed()) {
    try {
      std::rethrow_exception(session_.LastRun->fault);
    } catch (const engine::RunFault& fault) {
      ThrowFault(fault);
    }
  }
  completed = true;
  return program_.finishMessage(*session_.LastRun);
}

// A Calculate: its boxes wait until the run has ended, so that its time is
// that of the run alone.
bool RunWindow::RunCalculateTimed(bool announce) {
  // A new run replaces what the plot showed besides its spectrum.
  fitted_.reset();
  stack_.reset();
  bool completed = false;
  std::string message;
  lastRunMilliseconds_ = CalculateBeside(plotWindow_, [&] { message = Calculate(completed); });
  if (completed) {
    const double points = session_.Table->PointCount + 1.0;
    pointCost_ = lastRunMilliseconds_ / (points * PointWeight());
  }
  if (announce || !completed) platform::CurrentDialogs().ShowMessage(message);
  return completed;
}

// Live recalculation follows a change when the next run, at the cost per
// point of the last one, takes about a tenth of a second or less. A sweep
// that the run would refuse or fault on is run, and reported as always.
std::optional<std::string> RunWindow::TooSlowToFollow() const {
  if (!pointCost_) return std::nullopt;
  double points = 0;
  try {
    points = engine::CountPoints(session_.Values);
  } catch (const engine::Error&) {
    return std::nullopt;
  }
  const double expected = *pointCost_ * points * PointWeight();
  if (expected <= 100) return std::nullopt;
  return "Not recalculated: a sweep of " + engine::GeneralNumberText(points) + " points would take about " +
         std::to_string(std::lround(expected)) + " ms, too long to follow every change; press Calculate";
}

// Live recalculation: after a change the plot window follows at once, as
// long as a run takes about a tenth of a second or less. The finish box
// stays away; faults and refusals are reported as always. An open fit
// dialog lists the new start, and drops a result fitted from another.
void RunWindow::ChangeCompleted() {
  if (fitDialog_ != nullptr && fitDialog_->isVisible()) fitDialog_->Refresh();
  if (plotWindow_ == nullptr || !plotWindow_->isVisible() || !plotWindow_->RecalculateOnChange()) return;
  if (!session_.Calculated || session_.ReadEveryEdit || !pointCost_) return;
  if (const std::optional<std::string> reason = TooSlowToFollow()) {
    plotWindow_->ShowStatus(*reason);
    return;
  }
  if (!RunCalculateTimed(false)) return;
  plotWindow_->ShowStatus("Recalculated: " + std::to_string(session_.Table->PointCount + 1) + " points in " +
                          std::to_string(std::lround(lastRunMilliseconds_)) + " ms");
}

void RunWindow::CalculateClick() { RunCalculateTimed(true); }

// ---------------------------------------------------------------------------
// Plot and Print.

void RunWindow::SetPlotWindow(TForm2* plotWindow) {
  plotWindow_ = plotWindow;
  plotWindow_->SetContent([this] { return WindowPlot(); });
  plotWindow_->SetExportSpectrum([this] { platform::RunHandler([this] { ExportSpectrumClick(); }); });
  plotWindow_->SetPeakList([this] { platform::RunHandler([this] { PeakListClick(); }); });
}

// The plot of the table: FNORM as it is in use now, the top at 2.0 where
// every population is observed.
PlotContent RunWindow::SpectrumPlot() const {
  PlotContent content{session_.Table.get(), session_.Plot,
                      programs::PlotInputsOf(program_, session_.Values["FNORM"], session_.AllPopulationsObserved,
                                             display::Surface::Window)};
  // The plot window offers a ppm axis where SF is known.
  content.inputs.axis.sf = engine::SpectrometerFrequency(session_.Values);
  return content;
}

formats::ScanAxis RunWindow::ShownAxis() const {
  const double sf = engine::SpectrometerFrequency(session_.Values);
  return {sf, sf > 0 && plotWindow_ != nullptr && plotWindow_->PpmAxis()};
}

PlotContent RunWindow::WindowPlot() const {
  PlotContent content = SpectrumPlot();
  if (session_.LastRun) content.parameters = formats::RunLabels(session_.LastRun->values);
  if (!stack_) {
    content.inputs.traces = FurtherTraces();
    return content;
  }
  // The scan's stack: its first run as the table, the others above it.
  content.table = stack_->firstTable.get();
  content.inputs.stacked = true;
  content.inputs.legend = display::StackLabel(stack_->key, stack_->values.front());
  content.inputs.traces.clear();
  for (std::size_t i = 1; i < stack_->values.size(); ++i) {
    content.inputs.traces.push_back(
        display::StackTrace(stack_->frequency[i], stack_->intensity[i], stack_->key, stack_->values[i]));
  }
  return content;
}

std::vector<display::Trace> RunWindow::FurtherTraces() const {
  std::vector<display::Trace> traces;
  if (measured_) traces.push_back({measured_->x, measured_->y, display::kMeasuredColour, measured_->name, true});
  if (fitted_) {
    // The whole measured spectrum stays; the fit and its residual cover the fitted points.
    for (const display::Trace& trace : fitted_->Traces(/*withMeasured=*/false)) traces.push_back(trace);
  }
  return traces;
}

// The normalise choice is taken here, on each press; the window then draws
// the last spectrum on every paint until the user closes it.
void RunWindow::PlotButtonClick() {
  if (!session_.Calculated) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  session_.Plot.Normalise = IsChecked(kNormaliseCheckBox);
  if (plotWindow_ == nullptr) throw std::logic_error("the main window has no plot window");
  plotWindow_->ShowPlot();
}

// Nothing to print before a Calculate: the user is told so before the print
// dialog asks for anything. The page reads both check boxes as they stand
// now; nothing is stored. The listing is that of the values of the run that
// computed the table, whatever has been typed since.
void RunWindow::PrintButtonClick() {
  if (!session_.Calculated) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  platform::Printing& printing = platform::WindowPrinting(PrintDialog1_);
  if (!printing.ShowPrintDialog(this)) return;
  if (layout_.reloadPrintersBeforePrinting) printing.ReloadPrinters();
  engine::PlotSettings settings = session_.Plot;
  settings.Normalise = IsChecked(kNormaliseCheckBox);
  display::PlotInputs inputs = programs::PlotInputsOf(program_, session_.Values["FNORM"],
                                                      session_.AllPopulationsObserved, display::Surface::Page);
  inputs.traces = FurtherTraces();
  // The page reads the axis as the plot window shows it.
  if (const formats::ScanAxis shown = ShownAxis(); shown.ppm) inputs.axis = {shown.sf, true};
  const engine::ParameterSet* listed =
      IsChecked(kPrintParamsCheckBox) && session_.LastRun ? &session_.LastRun->values : nullptr;
  printing.PrintPage([&](display::Canvas& page) {
    programs::DrawPrintedPage(page, program_, *session_.Table, settings, inputs, listed);
  });
}

// ---------------------------------------------------------------------------
// Files.

formats::ParameterSet RunWindow::ParametersNow() const {
  formats::ParameterSet set;
  for (const engine::Parameter& parameter : model_.Parameters()) {
    set.values.emplace_back(parameter.key, KeyText(parameter.key));
  }
  for (const PlotNumberEdit& option : layout_.plotNumbers) {
    set.values.emplace_back(std::string(option.key), EditText(option.edit));
  }
  for (const PlotTextEdit& option : PlotTextEdits()) set.*option.file = EditText(option.edit);
  set.observe = ObservationNow();
  return set;
}

// The file's values go into the edits, boxes and plot options as if typed;
// the next Calculate reads them all. A file with any fault is refused whole:
// besides what the reader checks, a structure outside its bounds.
void RunWindow::OpenParametersClick() {
  const auto file = OpenParameterFile(this, ToQString(program_.name));
  if (!file) return;
  const formats::ParameterSet set = formats::ParseParameterFile(file->content, file->name, formats::SchemaOf(model_));
  for (const auto& [key, text] : set.values) {
    const engine::Parameter* parameter = model_.Find(key);
    if (parameter == nullptr) continue;
    try {
      engine::ValueOfText(*parameter, text);
    } catch (const engine::Error& error) {
      throw formats::FormatError(file->name + ": " + error.what());
    }
  }

  // The texts are no completed change to follow: the next Calculate reads them.
  session_.ReadEveryEdit = true;
  for (const auto& [key, text] : set.values) {
    if (model_.Find(key) != nullptr) {
      SetKeyText(key, text);
      continue;
    }
    for (const PlotNumberEdit& option : layout_.plotNumbers) {
      if (option.key == key) edits_.at(std::string(option.edit))->setText(ToQString(text));
    }
  }
  for (const PlotTextEdit& option : PlotTextEdits()) {
    if (const auto& text = set.*option.file) edits_.at(std::string(option.edit))->setText(ToQString(*text));
  }
  if (set.observe) ShowObservation(*set.observe);
  ParametersSavedOrOpened();
}

void RunWindow::ParametersSavedOrOpened() { savedOrOpened_ = ParametersNow(); }

void RunWindow::SaveParametersClick() { SaveParameters(); }

// The edits, not the values of the last run: a text that is not a number
// cannot go into the file, and the error names it.
bool RunWindow::SaveParameters() {
  const formats::ParameterSet set = ParametersNow();
  if (!SaveParameterFile(this, ToQString(program_.name),
                         formats::FormatParameterFile(formats::SchemaOf(model_), set))) {
    return false;
  }
  savedOrOpened_ = set;
  return true;
}

void RunWindow::closeEvent(QCloseEvent* event) {
  bool changed = true;
  try {
    changed = ParametersNow() != savedOrOpened_;
  } catch (const std::exception&) {
    // An observation that no file can hold has changed, too.
  }
  if (!changed) {
    QMainWindow::closeEvent(event);
    return;
  }
  switch (platform::CurrentDialogs().AskToSave(
      "The parameters have changed since they were last saved or opened.\r\nSave them before you exit?")) {
    case platform::SaveChoice::Discard:
      QMainWindow::closeEvent(event);
      return;
    case platform::SaveChoice::Save: {
      // The window stays open when the save is cancelled or fails.
      bool saved = false;
      platform::RunHandler([&] { saved = SaveParameters(); });
      if (saved) {
        QMainWindow::closeEvent(event);
        return;
      }
      break;
    }
    case platform::SaveChoice::Cancel:
      break;
  }
  event->ignore();
}

// The last run's table, as CSV or JCAMP-DX by the file's extension or, for
// another one, by the type chosen in the dialog; JCAMP-DX carries the values
// that run computed it with, whatever the edits hold since. While the plot
// shows a scan's stack, the whole scan. X reads as the plot window shows it.
void RunWindow::ExportSpectrumClick() {
  if (stack_) {
    ExportScan(this, ToQString(program_.name), stack_->key, ScanSpectra(*stack_), session_.Plot.Title, ShownAxis());
    return;
  }
  if (!session_.LastRun) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  ExportSpectrum(this, ToQString(program_.name), *session_.Table, session_.Plot.Title,
                 [this] { return formats::RunLabels(session_.LastRun->values); }, ShownAxis());
}

// The peaks of the trace the plot shows: the last run's spectrum, or each
// run of a scan's stack; heights in the spectrum's own units, as Export
// Spectrum writes it.
void RunWindow::PeakListClick() {
  std::string content;
  if (stack_) {
    std::vector<analysis::ScanPeaks> runs;
    for (std::size_t i = 0; i < stack_->values.size(); ++i) {
      runs.push_back({stack_->values[i], analysis::FindPeaks(stack_->frequency[i], stack_->intensity[i])});
    }
    content = analysis::ScanPeakListCsv(stack_->key, runs, stack_->sf);
  } else if (session_.LastRun) {
    const engine::RunResult& run = *session_.LastRun;
    content = analysis::PeakListCsv(analysis::FindPeaks(run.frequency, run.intensity), run.values["SF"]);
  } else {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  SavePeakList(this, ToQString(program_.name), content);
}

// A measured spectrum replaces the one shown before only when it has been
// read in full; a file with more than two columns asks which is the signal.
void RunWindow::OpenMeasuredClick() {
  auto file = OpenMeasuredFile(this, ToQString(program_.name));
  if (!file) return;
  formats::MeasuredSpectrum& spectrum = file->spectrum;
  // A spectrometer frequency left unset is the one the file was measured at.
  if (spectrum.spectrometerFrequency > 0 && !(engine::SpectrometerFrequency(session_.Values) > 0)) {
    for (const engine::Parameter& parameter : model_.Parameters()) {
      if (parameter.role == engine::Role::Axis) SetKeyText(parameter.key, fitting::RoundTripText(spectrum.spectrometerFrequency));
    }
  }
  measured_ = Measured{std::move(spectrum.x), std::move(spectrum.y), file->name};
  fitted_.reset();  // fitted to the spectrum it replaces
  MeasuredChanged();
  if (!spectrum.note.empty()) platform::CurrentDialogs().ShowMessage(file->name + ": " + spectrum.note);
}

void RunWindow::ClearMeasuredClick() {
  measured_.reset();
  fitted_.reset();
  MeasuredChanged();
}

// The plot window shows the change at once, and a fit of the spectrum that
// was replaced is no longer offered.
void RunWindow::MeasuredChanged() {
  ++measuredNumber_;
  actions_.at("ClearMeasured1")->setEnabled(measured_.has_value());
  if (plotWindow_ != nullptr) plotWindow_->Redraw();
  if (fitDialog_ != nullptr) fitDialog_->Refresh();
}

void RunWindow::Exit1Click() { close(); }

void RunWindow::About1Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.aboutText)); }

void RunWindow::Help2Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.helpText)); }

void RunWindow::UserGuideClick() { ShowUserGuide(this); }

// ---------------------------------------------------------------------------
// The fit and the scan, each in its dialog, off the user-interface thread.

std::string RunWindow::FitStart() const {
  std::string start = "measured " + std::to_string(measuredNumber_);
  try {
    const formats::ParameterSet set = ParametersNow();
    for (const auto& [key, text] : set.values) start += "\n" + key + " = " + text;
    if (set.observe) start += "\nOBSERVE = " + engine::ObservationText(*set.observe);
  } catch (const std::exception& error) {
    start += "\n" + std::string(error.what());  // a start that no fit can have begun from
  }
  return start;
}

// The keys the model lets a fit vary for the structure in use, each with
// its edit's caption and text.
std::vector<FitKey> RunWindow::FitKeys() const {
  std::vector<FitKey> keys;
  for (const std::string& key : fitting::VariableKeys(session_.Values)) {
    keys.push_back({key, CaptionOf(key), KeyText(key)});
  }
  return keys;
}

// The start: the edits as a first Calculate reads them, on this thread; a
// bad text, a key that cannot vary or values the model refuses are
// reported here, before anything runs.
FitJob RunWindow::PrepareFit(const std::vector<std::string>& vary) const {
  if (!measured_) throw engine::Error(kOpenMeasuredFirst);
  const engine::ParameterSet start = ValuesAsRead();
  model_.Check(start);
  static_cast<void>(fitting::ResolveVary(start, vary));
  return [start, data = fitting::MeasuredData{measured_->x, measured_->y}, vary](const fitting::FitOptions& options) {
    return fitting::FitSpectrum(start, data, vary, options);
  };
}

void RunWindow::FitClick() {
  if (!measured_) {
    platform::CurrentDialogs().ShowMessage(kOpenMeasuredFirst);
    return;
  }
  ShowFitDialog(this, fitDialog_,
                {[this] { return FitKeys(); },
                 [this](const std::vector<std::string>& vary) { return PrepareFit(vary); },
                 [this](const fitting::FitResult& result) { ApplyFit(result); }, [this] { return FitStart(); },
                 [this] { return engine::SpectrometerFrequency(session_.Values); }});
}

// The fitted values go into the edits as if typed, the next Calculate reads
// them all; it runs at once, and the fit itself (scale and baseline
// included) is laid over the plot with the measured spectrum.
void RunWindow::ApplyFit(const fitting::FitResult& result) {
  session_.ReadEveryEdit = true;
  for (const auto& value : result.parameters) SetKeyText(value.key, fitting::RoundTripText(value.value));
  // The members of a group of equivalent spins take their group's values.
  for (const engine::Parameter& parameter : model_.Parameters()) {
    if (const engine::Parameter* leader = model_.Leader(session_.Values, parameter)) {
      SetKeyText(parameter.key, KeyText(leader->key));
    }
  }
  if (!RunCalculateTimed(false)) return;
  fitted_ = display::MakeFitPlot(result.x, result.measured, result.fitted, measured_ ? measured_->name : "measured");
  if (plotWindow_ != nullptr) {
    if (!plotWindow_->isVisible()) PlotButtonClick();
    plotWindow_->AfterCalculate();
  }
}

// Every key of the structure in use but the sweep, the keys whose texts are
// no numbers to run through (groups of spins, permutations) and the keys
// that follow another (members of a group of equivalent spins).
std::vector<FitKey> RunWindow::ScanKeys() const {
  std::vector<FitKey> keys;
  for (const engine::Parameter& parameter : model_.Parameters()) {
    if (parameter.role == engine::Role::Sweep || parameter.role == engine::Role::Axis ||
        parameter.quantity == engine::Quantity::Groups || parameter.quantity == engine::Quantity::Permutation ||
        !session_.Values.Exists(parameter)) {
      continue;
    }
    if (model_.Leader(session_.Values, parameter) != nullptr) continue;  // moves with its group
    keys.push_back({parameter.key, CaptionOf(parameter.key), KeyText(parameter.key)});
  }
  return keys;
}

// Each run is the run a user typing that value gets: every edit read as a
// first Calculate reads it, here on this thread, so that a bad one is
// reported before anything runs.
ScanJob RunWindow::PrepareScan(const std::string& key, const std::string& from, const std::string& to, int count,
                               bool logarithmic) const {
  ParameterOf(model_, key);
  const double low = engine::TextToFloat(from), high = engine::TextToFloat(to);
  if (logarithmic && !(low > 0 && high > 0)) throw engine::Error("A logarithmic scan needs both ends above zero");
  const engine::ParameterSet values = ValuesAsRead(key, from);
  model_.Check(values);
  engine::ScanOptions options;
  options.threads = session_.Threads;
  options.solve = session_.Solve;
  return [=](const std::atomic<bool>& cancel, const std::function<void(std::size_t)>& done) {
    engine::ScanOptions scan = options;
    scan.cancel = &cancel;
    scan.done = done;
    const std::vector<double> scanValues = engine::ScanValues(low, high, count, logarithmic);
    ScanStack stack;
    stack.key = key;
    for (const engine::ScanRun& run : engine::RunScan(values, key, scanValues, scan)) {
      if (!run.Completed()) {
        stack.failures.push_back(key + "=" + run.valueText + ": " + run.failure);
        continue;
      }
      if (!stack.firstTable) {
        stack.firstTable = std::make_unique<engine::SpectrumTable>();
        engine::FillTable(*stack.firstTable, *run.result);
      }
      stack.values.push_back(run.value);
      stack.valueTexts.push_back(run.valueText);
      stack.labels.push_back(formats::RunLabels(run.result->values));
      stack.sf = run.result->values["SF"];
      stack.frequency.push_back(run.result->frequency);
      stack.intensity.push_back(run.result->intensity);
    }
    return stack;
  };
}

void RunWindow::ScanClick() {
  ShowScanDialog(this, scanDialog_,
                 {[this] { return ScanKeys(); },
                  [this](const std::string& key, const std::string& from, const std::string& to, int count,
                         bool logarithmic) { return PrepareScan(key, from, to, count, logarithmic); },
                  [this](ScanStack stack) { ShowStack(std::move(stack)); }});
}

std::vector<FitKey> RunWindow::RateKeys() const {
  std::vector<FitKey> keys;
  for (const engine::Parameter& parameter : model_.Parameters()) {
    if (!parameter.Varies() || !session_.Values.Exists(parameter)) continue;
    if (parameter.quantity != engine::Quantity::Rate && parameter.quantity != engine::Quantity::Lifetime) continue;
    keys.push_back({parameter.key, CaptionOf(parameter.key), KeyText(parameter.key)});
  }
  return keys;
}

// A program without exchange (trilex) keeps the family's menu: the item
// says where a temperature series can be fitted instead of leaving the user
// to look for it.
void RunWindow::SeriesClick() {
  if (RateKeys().empty()) {
    platform::CurrentDialogs().ShowMessage(
        std::string(program_.name) +
        " has no exchange process, so a temperature series has no rate to fit: fit the series in duolex (RT) or "
        "polylex (XRATE, KAB)");
    return;
  }
  ShowSeriesDialog(this, seriesDialog_,
                   {ToQString(program_.name), [this] { return FitKeys(); }, [this] { return RateKeys(); },
                    [this] {
                      engine::ParameterSet start = ValuesAsRead();
                      model_.Check(start);
                      return start;
                    },
                    [this] { return engine::SpectrometerFrequency(session_.Values); }});
}

std::vector<formats::ScanSpectrum> RunWindow::ScanSpectra(const ScanStack& stack) {
  std::vector<formats::ScanSpectrum> spectra;
  for (std::size_t i = 0; i < stack.values.size(); ++i) {
    spectra.push_back({stack.valueTexts[i], stack.frequency[i], stack.intensity[i], stack.labels[i]});
  }
  return spectra;
}

void RunWindow::ShowStack(ScanStack stack) {
  if (!stack.firstTable) return;
  stack_ = std::move(stack);
  if (plotWindow_ == nullptr) return;
  session_.Plot.Normalise = false;
  if (plotWindow_->isVisible()) {
    plotWindow_->AfterCalculate();
  } else {
    plotWindow_->ShowPlot();
  }
}

// ---------------------------------------------------------------------------

TForm1::TForm1(const programs::Program& program, const FormLayout& layout) : RunWindow(program, layout) {
  ControlsComplete();
}

TForm1::~TForm1() { DeleteControls(); }

}  // namespace app
