#include "app/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/partial_number.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printing.h"

namespace app {

using platform::ToQString;

namespace {

Tab TabOf(engine::ParameterTab tab) {
  switch (tab) {
    case engine::ParameterTab::H0: return Tab::H0;
    case engine::ParameterTab::H1: return Tab::H1;
    case engine::ParameterTab::HR: return Tab::HR;
  }
  return Tab::H0;
}

struct SheetName {
  std::string_view name;
  std::string_view caption;
};

// In the order of the tabs.
constexpr SheetName kSheets[] = {
    {"TabSheetH0", "H0 + Instrumentation"},
    {"TabSheetH1", "H1"},
    {"TabSheetHR", "HR"},
    {"TabSheetDM", "Density Matrix"},
    {"General", "Print/Plot Options"},
};

constexpr const char* kDoCalculateFirst = "Do CALCULATE first";
constexpr const char* kOutputTo = "Output to /tmp/NMR.csv";

const engine::PlotNumberField* FindPlotNumber(std::span<const engine::PlotNumberField> fields, std::string_view edit) {
  for (const auto& field : fields) {
    if (field.edit == edit) return &field;
  }
  return nullptr;
}

// A caption as a message names it: without the blanks some captions carry at
// their ends.
std::string CaptionInMessage(std::string_view caption) {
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

// The menu bar as data, in the order of the menus and of their items.
struct MenuPlace {
  std::string_view name;
  std::string_view caption;
};

struct MenuItemPlace {
  std::string_view menu;
  std::string_view name;
  std::string_view caption;
  std::string_view handler;
  void (FormShell::*click)();
  std::string_view shortcuts;  // "" for none
  bool leavesEdit;             // a command that, like its button, takes the focused edit's text first
};

constexpr MenuPlace kMenus[] = {
    {"File1", "File"},
    {"Run1", "Run"},
    {"Help1", "Help"},
};

// A separator stands before an item whose caption is empty.
constexpr MenuItemPlace kMenuItems[] = {
    {"File1", "OpenParameters1", "Open Parameters…", "OpenParametersClick", &FormShell::OpenParametersClick, "Ctrl+O", false},
    {"File1", "SaveParameters1", "Save Parameters As…", "SaveParametersClick", &FormShell::SaveParametersClick, "Ctrl+S", true},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "ExportSpectrum1", "Export Spectrum…", "ExportSpectrumClick", &FormShell::ExportSpectrumClick, "Ctrl+E", false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "OpenMeasured1", "Open Measured Spectrum…", "OpenMeasuredClick", &FormShell::OpenMeasuredClick, "Ctrl+M", false},
    {"File1", "ClearMeasured1", "Clear Measured Spectrum", "ClearMeasuredClick", &FormShell::ClearMeasuredClick, "", false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "Exit1", "Exit", "Exit1Click", &FormShell::Exit1Click, "", false},
    {"Run1", "Calculate1", "Calculate", "CalculateClick", &FormShell::CalculateClick, "F5; Ctrl+R", true},
    {"Run1", "Plot1", "Plot", "PlotButtonClick", &FormShell::PlotButtonClick, "F6; Ctrl+L", true},
    {"Run1", "Print1", "Print…", "PrintButtonClick", &FormShell::PrintButtonClick, "Ctrl+P", true},
    {"Run1", "", "", "", nullptr, "", false},
    {"Run1", "Fit1", "Fit…", "FitClick", &FormShell::FitClick, "Ctrl+F", true},
    {"Run1", "Scan1", "Scan…", "ScanClick", &FormShell::ScanClick, "Ctrl+K", true},
    {"Help1", "About1", "About", "About1Click", &FormShell::About1Click, "", false},
    {"Help1", "Help2", "Help", "Help2Click", &FormShell::Help2Click, "", false},
    {"Help1", "UserGuide1", "User Guide", "UserGuideClick", &FormShell::UserGuideClick, "F1", false},
};

}  // namespace

FormShell::FormShell(const FormLayout& layout, const std::vector<ParameterControl>& parameters,
                     std::span<const engine::ObservationBox> boxes,
                     std::span<const engine::PlotNumberField> plotNumbers)
    : layout_(layout) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(layout.caption));
  // The font first: the labels size themselves to their captions in it.
  setFont(platform::ClassicFont());
  platform::UseButtonFace(this);

  AddMenus();
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);

  auto* pages = new platform::TabControl(client, "PageControl1", layout.pageControl);
  for (int i = 0; i < 5; ++i) sheets_[i] = pages->AddSheet(kSheets[i].name, kSheets[i].caption);
  pages->setCurrentIndex(0);

  for (const auto& parameter : parameters) AddParameter(parameter);
  for (const auto& box : boxes) {
    checkBoxes_[std::string(box.control)] =
        new platform::CheckBox(Sheet(Tab::DM), box.control, box.caption, {box.left, box.top, box.width, box.height},
                               box.colour, {}, box.checkedAtStart);
  }
  for (const auto& control : layout.controls) AddControl(control, plotNumbers);
  OrderTabsByRows(pages->tabBar());
  // A ticked or cleared box of the observation is a completed change too.
  for (auto& [name, box] : checkBoxes_) {
    if (name == engine::kSpecDumpCheckBox || name == kPrintParamsCheckBox) continue;
    QObject::connect(box, &QCheckBox::clicked, this, [this] { platform::RunHandler([this] { ChangeCompleted(); }); });
  }
  EnableMeasuredCommands();

  // The designed place of the window, with its client area (below the menu
  // bar) at the designed size.
  move(layout.form.left, layout.form.top);
  resize(layout.form.width, layout.form.height + menuBar()->sizeHint().height());
}

FormShell::~FormShell() = default;

void FormShell::DeleteControls() {
  if (plotWindow_ != nullptr) {
    plotWindow_->SetContent({});
    plotWindow_->SetExportSpectrum({});
  }
  edits_.clear();
  checkBoxes_.clear();
  delete centralWidget();
  numberEntries_.clear();
}

void FormShell::AddMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  for (const MenuPlace& place : kMenus) {
    QMenu* menu = platform::AddMenu(bar, place.name, place.caption);
    for (const MenuItemPlace& item : kMenuItems) {
      if (item.menu != place.name) continue;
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

// Tab walks each sheet as it is read: row by row from the top, each row from
// the left, every control that takes the focus by its own place. From the
// tab bar it enters the sheet shown; hidden sheets are passed over.
void FormShell::OrderTabsByRows(QWidget* tabBar) {
  QWidget* previous = tabBar;
  for (QWidget* sheet : sheets_) {
    std::vector<QWidget*> controls;
    for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->focusPolicy() & Qt::TabFocus) controls.push_back(child);
    }
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
      return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* control : controls) {
      QWidget::setTabOrder(previous, control);
      previous = control;
    }
  }
}

// The handlers of the "Print/Plot Options" tab, by the edit's name. An edit
// without an entry in the tables (the two-spin offsets) has no handler.
void FormShell::BindPlotOption(platform::Edit* edit, std::span<const engine::PlotNumberField> plotNumbers) {
  const std::string name = edit->objectName().toStdString();
  for (const auto& option : display::PlotTextOptions()) {
    if (option.edit == name) edit->BindChange(option.handler, [this, &option] { PlotTextChange(option); });
  }
  for (const auto& option : display::PlotNumberOptions()) {
    if (option.edit != name) continue;
    const engine::PlotNumberField* field = FindPlotNumber(plotNumbers, option.edit);
    if (field == nullptr) throw std::logic_error("no plot setting for " + name);
    NumberEntry& entry = Entry(name);
    entry.handled = true;
    entry.storesOnExit = option.onExit;
    entry.store = [this, field](std::string_view text) { display::ApplyPlotNumber(*field, PlotOptions(), text); };
    edit->BindChange(option.handler, [this, field] { PlotNumberChange(*field, EditEvent::Change); });
    if (option.onExit) {
      edit->BindExit(option.handler, [this, field] { PlotNumberChange(*field, EditEvent::Exit); });
    } else {
      // The change handler waits while a number is still being typed; leaving
      // the edit is when a text that never became one is reported.
      edit->BindLeaveCheck([this, field] { PlotNumberChange(*field, EditEvent::Exit); });
    }
  }
}

FormShell::NumberEntry& FormShell::AddNumberEntry(platform::Edit* edit, std::string_view caption, bool integer) {
  NumberEntry& entry = numberEntries_[edit->objectName().toStdString()];
  entry.edit = edit;
  entry.caption = CaptionInMessage(caption);
  entry.integer = integer;
  // Whatever changes the text: an edit that holds a number again loses its
  // mark, and a new text may be reported again.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this, &entry] {
    entry.reported.reset();
    if (entry.edit->IsMarkedRejected() && HoldsNumber(entry, entry.edit->Text())) entry.edit->ClearRejected();
  });
  return entry;
}

void FormShell::TakeDesignedPlotTexts() {
  for (const auto& option : display::PlotTextOptions()) PlotTextChange(option);
}

void FormShell::AddParameter(const ParameterControl& parameter) {
  const ParameterPlace& place = *parameter.place;
  QWidget* sheet = Sheet(TabOf(parameter.tab));
  new platform::Label(sheet, parameter.labelName, parameter.caption, {place.labelLeft, place.labelTop}, place.colour);
  auto* edit = new platform::Edit(sheet, parameter.edit, parameter.defaultText,
                                  {place.editLeft, place.editTop, kParameterEditWidth, kParameterEditHeight}, {},
                                  parameter.hint);
  edits_[std::string(parameter.edit)] = edit;
  const std::string handlerName = engine::UpdateHandlerName(parameter.edit);
  const std::string_view name = parameter.edit;

  NumberEntry& entry = AddNumberEntry(edit, parameter.caption, false);
  entry.handled = true;
  entry.storesOnExit = true;
  entry.store = [this, name](std::string_view text) { ParameterEditChanged(name, text); };
  entry.valueInUse = [this, name] { return engine::GeneralNumberText(ParameterValue(name)); };

  edit->BindExit(handlerName, [this, name] { ParameterEditChange(name, EditEvent::Exit); });
  if (parameter.onChange) {
    edit->BindChange(handlerName, [this, name] { ParameterEditChange(name, EditEvent::Change); });
  }
  // Enter takes the text as leaving the edit does, then runs Calculate.
  edit->BindEnter([this, name] {
    ParameterEditChange(name, EditEvent::Enter);
    CalculateClick();
  });
}

void FormShell::AddControl(const ControlPlace& control, std::span<const engine::PlotNumberField> plotNumbers) {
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
      BindPlotOption(edit, plotNumbers);
      break;
    }
    case Kind::NumberEdit: {
      const engine::PlotNumberField* field = FindPlotNumber(plotNumbers, control.name);
      if (field == nullptr) throw std::logic_error("no plot setting for " + std::string(control.name));
      auto* edit =
          new platform::Edit(sheet, control.name, field->defaultText, control.bounds, control.colour, control.hint);
      edits_[std::string(control.name)] = edit;
      std::string_view labelName;
      for (const EditLabel& label : layout_.plotNumberLabels) {
        if (label.edit == control.name) labelName = label.label;
      }
      const auto* label = sheet->findChild<QLabel*>(ToQString(labelName), Qt::FindDirectChildrenOnly);
      if (label == nullptr) throw std::logic_error("no label placed before " + std::string(control.name));
      NumberEntry& entry = AddNumberEntry(edit, label->text().toStdString(), true);
      entry.valueInUse = [this, field] { return std::to_string(PlotOptions().*field->value); };
      BindPlotOption(edit, plotNumbers);
      break;
    }
    case Kind::CheckBox: {
      auto* box = new platform::CheckBox(sheet, control.name, control.text, control.bounds, control.colour,
                                         control.hint, control.checked);
      checkBoxes_[std::string(control.name)] = box;
      if (control.name == engine::kSpecDumpCheckBox) {
        box->BindClick("SpecDumpCheckBoxClick", [this] { SpecDumpCheckBoxClick(); });
      }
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

std::string FormShell::EditText(std::string_view edit) const {
  const auto it = edits_.find(edit);
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  return it->second->Text();
}

bool FormShell::IsChecked(std::string_view checkBox) const {
  const auto it = checkBoxes_.find(checkBox);
  if (it == checkBoxes_.end()) throw std::logic_error("the window has no check box " + std::string(checkBox));
  return it->second->isChecked();
}

void FormShell::ParameterEditChange(std::string_view edit, EditEvent event) { NumberEdited(Entry(edit), event); }

void FormShell::PlotTextChange(const display::PlotTextOption& option) {
  display::ApplyPlotText(option, PlotOptions(), EditText(option.edit));
}

void FormShell::PlotNumberChange(const engine::PlotNumberField& field, EditEvent event) {
  NumberEdited(Entry(field.edit), event);
}

FormShell::NumberEntry& FormShell::Entry(std::string_view edit) {
  const auto it = numberEntries_.find(edit);
  if (it == numberEntries_.end()) throw std::logic_error("the window has no number edit " + std::string(edit));
  return it->second;
}

// An empty text stores nothing and says nothing: the user is between two
// numbers. On a keystroke, a text that typing more can still make a number
// waits for it; one that nothing can mend is reported at once. Leaving
// reports a text that is not a number once; Enter, every time.
void FormShell::NumberEdited(NumberEntry& entry, EditEvent event) {
  const std::string text = entry.edit->Text();
  if (text.empty()) return;
  const engine::NumberSyntax syntax = entry.integer ? engine::IntegerSyntax(text) : engine::FloatSyntax(text);
  if (event == EditEvent::Change && syntax == engine::NumberSyntax::Incomplete) return;
  try {
    if (event == EditEvent::Change || entry.storesOnExit) {
      entry.store(text);
    } else {
      Convert(entry, text);  // no handler on leaving: the change handler has stored every number already
    }
  } catch (const engine::ConversionError& error) {
    if (event == EditEvent::Exit && entry.reported == text) return;  // shown already; the mark stays
    Reject(entry, error.what());
  }
  entry.reported.reset();
  entry.edit->ClearRejected();
  if (event == EditEvent::Exit && entry.handled) ChangeCompleted();
}

void FormShell::Convert(const NumberEntry& entry, std::string_view text) const {
  if (entry.integer) {
    engine::TextToInt32(text);
  } else {
    engine::TextToFloat(text);
  }
}

bool FormShell::HoldsNumber(const NumberEntry& entry, std::string_view text) const {
  try {
    Convert(entry, text);
    return true;
  } catch (const engine::ConversionError&) {
    return false;
  }
}

// The edit is marked, and its error raised with a second line that names the
// field and says which value the next run uses; the tool tip says the same
// beside the field. Before the first run has taken its inputs, the next
// Calculate reads the edit itself and needs a number there; afterwards the
// value stored last stays in use.
void FormShell::Reject(NumberEntry& entry, const std::string& message) {
  const std::string number = entry.integer ? "whole number" : "number";
  std::string nextRun, note;
  if (IntakePending()) {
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

void FormShell::LeaveFocusedEdit() {
  QWidget* focused = focusWidget();
  for (auto& [name, entry] : numberEntries_) {
    if (entry.edit == focused && entry.handled) NumberEdited(entry, EditEvent::Enter);
  }
}

void FormShell::SetPlotWindow(TForm2* plotWindow) {
  plotWindow_ = plotWindow;
  plotWindow_->SetContent([this] { return WindowPlot(); });
  plotWindow_->SetExportSpectrum([this] { platform::RunHandler([this] { ExportSpectrumClick(); }); });
}

// The plot window is told before a new table replaces the one it shows (it
// may hold it as a reference) and after, to draw the new one.
void FormShell::RunCalculateTimed(engine::MessageSink& messages) {
  // A new run replaces what the plot showed besides its spectrum.
  fitted_.reset();
  stack_.reset();
  const bool showing = plotWindow_ != nullptr && plotWindow_->isVisible();
  if (showing) plotWindow_->BeforeCalculate();
  const IntakeInputs inputs(*this);
  const auto start = std::chrono::steady_clock::now();
  try {
    RunCalculate(inputs, messages);
  } catch (const engine::ConversionError& error) {
    if (showing) plotWindow_->AfterCalculate();
    const auto it = numberEntries_.find(inputs.LastEdit());
    if (it == numberEntries_.end()) throw;
    NumberEntry& entry = it->second;
    // Only the conversion of that edit's own text: the message names the text.
    try {
      Convert(entry, entry.edit->Text());
    } catch (const engine::ConversionError& own) {
      if (std::string_view(own.what()) == error.what()) Reject(entry, error.what());
    }
    throw;
  } catch (...) {
    if (showing) plotWindow_->AfterCalculate();
    throw;
  }
  lastRunMilliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  lastRunPoints_ = Table().PointCount + 1.0;
  if (showing) plotWindow_->AfterCalculate();
}

// Live recalculation: after a change the plot window follows at once, as
// long as a sweep takes about a tenth of a second or less (judged from the
// last run, scaled to the points of the next). The finish box stays away;
// faults and refusals are reported as always.
void FormShell::ChangeCompleted() {
  if (plotWindow_ == nullptr || !plotWindow_->isVisible() || !plotWindow_->RecalculateOnChange()) return;
  if (!Calculated() || IntakePending() || lastRunMilliseconds_ < 0) return;
  const double points = NextPointCount();
  const double expected = lastRunMilliseconds_ * points / std::max(lastRunPoints_, 1.0);
  if (!(points >= 1) || !(expected <= 100)) {
    plotWindow_->ShowStatus("Not recalculated: a sweep of " + engine::GeneralNumberText(points) +
                            " points takes too long to follow every change; press Calculate");
    return;
  }
  class Refusals final : public engine::MessageSink {
   public:
    void ShowMessage(const std::string& text) override {
      if (!text.starts_with("Calculation")) platform::CurrentDialogs().ShowMessage(text);
    }
  } refusals;
  RunCalculateTimed(refusals);
  plotWindow_->ShowStatus("Recalculated: " + std::to_string(Table().PointCount + 1) + " points in " +
                          std::to_string(static_cast<long>(std::lround(lastRunMilliseconds_))) + " ms");
}

// A text that stops the first run's intake is reported like one left in its
// edit: named, with what happens next, and marked.
void FormShell::CalculateClick() { RunCalculateTimed(platform::CurrentDialogs()); }

// The normalise choice is taken here, on each press; the window then draws
// the last spectrum on every paint until the user closes it.
void FormShell::PlotButtonClick() {
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  PlotOptions().Normalise = IsChecked(kNormaliseCheckBox);
  if (plotWindow_ == nullptr) throw std::logic_error("the main window has no plot window");
  plotWindow_->ShowPlot();
}

platform::Printing& FormShell::Printing() {
  if (platform::Printing* overriding = platform::PrintingOverride::Active()) return *overriding;
  if (!PrintDialog1_) PrintDialog1_ = std::make_unique<platform::PrintDialog>(QApplication::applicationName());
  return *PrintDialog1_;
}

// Nothing to print before a Calculate: the user is told so before the print
// dialog asks for anything. The page reads both check boxes as they stand
// now; nothing is stored.
void FormShell::PrintButtonClick() {
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  platform::Printing& printing = Printing();
  if (!printing.ShowPrintDialog(this)) return;
  if (layout_.reloadPrintersBeforePrinting) printing.ReloadPrinters();
  const bool normalise = IsChecked(kNormaliseCheckBox);
  const bool listParameters = IsChecked(kPrintParamsCheckBox);
  const std::vector<display::Trace> traces = FurtherTraces();
  printing.PrintPage([&](display::Canvas& page) { DrawPrintedPage(page, normalise, listParameters, traces); });
}

void FormShell::SpecDumpCheckBoxClick() {
  if (IsChecked(engine::kSpecDumpCheckBox)) platform::CurrentDialogs().ShowMessage(kOutputTo);
}

void FormShell::Exit1Click() { close(); }

void FormShell::About1Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.aboutText)); }

void FormShell::Help2Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.helpText)); }

}  // namespace app
