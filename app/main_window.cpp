#include "app/main_window.h"

#include <QApplication>
#include <QMenuBar>
#include <stdexcept>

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

  // The designed place of the window, with its client area (below the menu
  // bar) at the designed size.
  move(layout.form.left, layout.form.top);
  resize(layout.form.width, layout.form.height + menuBar()->sizeHint().height());
}

FormShell::~FormShell() = default;

void FormShell::DeleteControls() {
  if (plotWindow_ != nullptr) plotWindow_->SetDrawing({});
  edits_.clear();
  checkBoxes_.clear();
  delete centralWidget();
}

void FormShell::AddMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file = platform::AddMenu(bar, "File1", "File");
  platform::AddMenuItem(file, "Exit1", "Exit", "Exit1Click", [this] { Exit1Click(); });
  QMenu* help = platform::AddMenu(bar, "Help1", "Help");
  platform::AddMenuItem(help, "About1", "About", "About1Click", [this] { About1Click(); });
  platform::AddMenuItem(help, "Help2", "Help", "Help2Click", [this] { Help2Click(); });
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
    edit->BindChange(option.handler, [this, field] { PlotNumberChange(*field); });
    if (option.onExit) edit->BindExit(option.handler, [this, field] { PlotNumberChange(*field); });
  }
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
  edit->BindExit(handlerName, [this, name] { ParameterEditChange(name); });
  if (parameter.onChange) edit->BindChange(handlerName, [this, name] { ParameterEditChange(name); });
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

void FormShell::ParameterEditChange(std::string_view edit) { ParameterEditChanged(edit, EditText(edit)); }

void FormShell::PlotTextChange(const display::PlotTextOption& option) {
  display::ApplyPlotText(option, PlotOptions(), EditText(option.edit));
}

void FormShell::PlotNumberChange(const engine::PlotNumberField& field) {
  display::ApplyPlotNumber(field, PlotOptions(), EditText(field.edit));
}

void FormShell::SetPlotWindow(TForm2* plotWindow) {
  plotWindow_ = plotWindow;
  plotWindow_->SetDrawing([this](display::Canvas& window) { DrawWindowPlot(window); });
}

void FormShell::CalculateClick() { RunCalculate(platform::CurrentDialogs()); }

// The normalise choice is taken here, on each press; the window then draws
// the last spectrum on every paint until the user closes it.
void FormShell::PlotButtonClick() {
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  PlotOptions().Normalise = IsChecked(kNormaliseCheckBox);
  if (plotWindow_ == nullptr) throw std::logic_error("the main window has no plot window");
  plotWindow_->ShowModal();
}

platform::Printing& FormShell::Printing() {
  if (platform::Printing* overriding = platform::PrintingOverride::Active()) return *overriding;
  if (!PrintDialog1_) PrintDialog1_ = std::make_unique<platform::PrintDialog>(QApplication::applicationName());
  return *PrintDialog1_;
}

// The dialog comes first, even before a Calculate. The page reads both check
// boxes as they stand now; nothing is stored.
void FormShell::PrintButtonClick() {
  platform::Printing& printing = Printing();
  if (!printing.ShowPrintDialog(this)) return;
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  if (layout_.reloadPrintersBeforePrinting) printing.ReloadPrinters();
  const bool normalise = IsChecked(kNormaliseCheckBox);
  const bool listParameters = IsChecked(kPrintParamsCheckBox);
  printing.PrintPage([&](display::Canvas& page) { DrawPrintedPage(page, normalise, listParameters); });
}

void FormShell::SpecDumpCheckBoxClick() {
  if (IsChecked(engine::kSpecDumpCheckBox)) platform::CurrentDialogs().ShowMessage(kOutputTo);
}

void FormShell::Exit1Click() { close(); }

void FormShell::About1Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.aboutText)); }

void FormShell::Help2Click() { platform::CurrentDialogs().ShowMessage(std::string(layout_.helpText)); }

}  // namespace app
