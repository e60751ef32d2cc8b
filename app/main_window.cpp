/*
 * Builds the main window's shell and answers the run's lookups of its controls. Five sheets are
 * made first. Then come the parameter labels and edits, the observation boxes on the Density
 * Matrix sheet and the layout's other controls, which all need those sheets. Parameter edits reach
 * the model's values through the virtual ParameterValue and SetParameterValue. Plot number edits
 * reach int32 fields of PlotOptions() through member pointers. EditText, IsChecked and SetEditText
 * find controls by name and throw logic_error for a name the window never created.
 */
#include "app/main_window.h"

#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/errors.h"
#include "engine/number_text.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

namespace app {

using platform::ToQString;

namespace {

// A value outside the three cases falls through to the H0 sheet.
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

constexpr const char* kOutputTo = "Output to /tmp/NMR.csv";

// Linear search returning the first match, or null; each caller turns null into a logic_error
// while the window is being built.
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
  setWindowTitle(ToQString(layout.caption));
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);

  auto* pages = new platform::TabControl(client, "PageControl1", layout.pageControl);
  // Sheet() indexes sheets_ by the Tab value, so kSheets must list the sheets in the enumeration's
  // order.
  for (int i = 0; i < 5; ++i) sheets_[i] = pages->AddSheet(kSheets[i].name, kSheets[i].caption);
  pages->setCurrentIndex(0);

  for (const auto& parameter : parameters) AddParameter(parameter);
  for (const auto& box : boxes) {
    // A later box with the same name replaces the map entry; the widget itself stays on the sheet.
    checkBoxes_[std::string(box.control)] =
        new platform::CheckBox(Sheet(Tab::DM), box.control, box.caption, {box.left, box.top, box.width, box.height},
                               box.colour, {}, box.checkedAtStart);
  }
  for (const auto& control : layout.controls) AddControl(control, plotNumbers);
  // Runs after every control exists, because the ordering only sees the sheets' children present
  // at this moment.
  OrderTabsByRows(pages->tabBar());
  // A ticked or cleared box of the observation is a completed change too.
  for (auto& [name, box] : checkBoxes_) {
    // The loop covers every box in the map, the layout's check boxes too; only these two are
    // passed over.
    if (name == engine::kSpecDumpCheckBox || name == kPrintParamsCheckBox) continue;
    QObject::connect(box, &QCheckBox::clicked, this, [this] { platform::RunHandler([this] { ChangeCompleted(); }); });
  }

  // The designed place of the window, with its client area (below the menu
  // bar) at the designed size.
  move(layout.form.left, layout.form.top);
  // With a designed height of 400 and a menu bar hint of 21, the window is resized to 421.
  resize(layout.form.width, layout.form.height + menuBar()->sizeHint().height());
}

FormShell::~FormShell() = default;

// Tab walks each sheet as it is read: row by row from the top, each row from
// the left, every control that takes the focus by its own place. From the
// tab bar it enters the sheet shown; hidden sheets are passed over.
void FormShell::OrderTabsByRows(QWidget* tabBar) {
  // Starting from the tab bar chains the first control of the first sheet after it. Each sheet's
  // last control then leads into the next sheet's first.
  QWidget* previous = tabBar;
  for (QWidget* sheet : sheets_) {
    std::vector<QWidget*> controls;
    // Only direct children of the sheet are ordered. Widgets whose policy lacks the tab bit are
    // left out of the chain.
    for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->focusPolicy() & Qt::TabFocus) controls.push_back(child);
    }
    // Key (y, x): controls at (40,10), (40,200) and (60,5) are visited in that order. The stable
    // sort keeps creation order for two controls at the same place.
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
    // Every text option naming this edit binds its handler, so a name listed twice gets both.
    if (option.edit == name) edit->BindChange(option.handler, [this, &option] { PlotTextChange(option); });
  }
  for (const auto& option : display::PlotNumberOptions()) {
    if (option.edit != name) continue;
    const engine::PlotNumberField* field = FindPlotNumber(plotNumbers, option.edit);
    if (field == nullptr) throw std::logic_error("no plot setting for " + name);
    // entries_[name] needs the entry made for this edit; for number edits AddControl adds it
    // before calling here.
    entries_.BindPlotNumber(entries_[name], option, [this, field](std::string_view text) {
      display::ApplyPlotNumber(*field, PlotOptions(), text);
    });
  }
}

void FormShell::TakeDesignedPlotTexts() {
  // At construction the edits still hold their designed texts, so those texts are what is applied.
  for (const auto& option : display::PlotTextOptions()) PlotTextChange(option);
}

void FormShell::AddParameter(const ParameterControl& parameter) {
  const ParameterPlace& place = *parameter.place;
  QWidget* sheet = Sheet(TabOf(parameter.tab));
  auto* label =
      new platform::Label(sheet, parameter.labelName, parameter.caption, {place.labelLeft, place.labelTop}, place.colour);
  // The label only grows: one 60 wide with a labelWidth of 80 becomes 80, while one 100 wide stays
  // 100.
  if (label->width() < place.labelWidth) label->resize(place.labelWidth, label->height());
  auto* edit = new platform::Edit(sheet, parameter.edit, parameter.defaultText,
                                  {place.editLeft, place.editTop, kParameterEditWidth, kParameterEditHeight}, {},
                                  parameter.hint);
  edits_[std::string(parameter.edit)] = edit;
  const std::string_view name = parameter.edit;
  // Getter and setter go through the virtual ParameterValue and SetParameterValue, keyed by the
  // edit's name.
  NumberEntries::Entry& entry = entries_.Add(
      edit, parameter.caption, false, [this, name] { return ParameterValue(name); },
      [this, name](double value) { SetParameterValue(name, value); });
  // Besides the edit's own change handler, the entry gets a callback that runs CalculateClick.
  entries_.BindParameter(
      entry, engine::UpdateHandlerName(name), parameter.onChange,
      [this, name](std::string_view text) { ParameterEditChanged(name, text); }, [this] { CalculateClick(); });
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
      // The edit starts with the field's defaultText, not with the layout's text.
      const engine::PlotNumberField* field = FindPlotNumber(plotNumbers, control.name);
      if (field == nullptr) throw std::logic_error("no plot setting for " + std::string(control.name));
      auto* edit =
          new platform::Edit(sheet, control.name, field->defaultText, control.bounds, control.colour, control.hint);
      edits_[std::string(control.name)] = edit;
      std::string_view labelName;
      // The last matching entry wins; with no match labelName stays empty.
      for (const EditLabel& label : layout_.plotNumberLabels) {
        if (label.edit == control.name) labelName = label.label;
      }
      // The label must already be on this sheet, so the layout must place it before the edit. Its
      // text becomes the entry's caption.
      const auto* label = sheet->findChild<QLabel*>(ToQString(labelName), Qt::FindDirectChildrenOnly);
      if (label == nullptr) throw std::logic_error("no label placed before " + std::string(control.name));
      entries_.Add(
          edit, label->text().toStdString(), true, [this, field] { return static_cast<double>(PlotOptions().*field->value); },
          [this, field](double value) { PlotOptions().*field->value = static_cast<std::int32_t>(value); });
      BindPlotOption(edit, plotNumbers);
      break;
    }
    case Kind::CheckBox: {
      auto* box = new platform::CheckBox(sheet, control.name, control.text, control.bounds, control.colour,
                                         control.hint, control.checked);
      checkBoxes_[std::string(control.name)] = box;
      // Only the spectrum dump box gets a handler here; the constructor connects the others to
      // ChangeCompleted.
      if (control.name == engine::kSpecDumpCheckBox) {
        box->BindClick("SpecDumpCheckBoxClick", [this] { SpecDumpCheckBoxClick(); });
      }
      break;
    }
    case Kind::Button: {
      auto* button = new platform::Button(sheet, control.name, control.text, control.bounds);
      // A button whose name matches none of the three gets no handler.
      if (control.name == kCalculate) button->BindClick("CalculateClick", [this] { CalculateClick(); });
      if (control.name == kPlotButton) button->BindClick("PlotButtonClick", [this] { PlotButtonClick(); });
      if (control.name == kPrintButton) button->BindClick("PrintButtonClick", [this] { PrintButtonClick(); });
      break;
    }
  }
}

std::string FormShell::EditText(std::string_view edit) const {
  const auto it = edits_.find(edit);
  // Unlike SnapshotInputs, which answers an empty text, an unknown name here is a logic_error.
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  return it->second->Text();
}

bool FormShell::IsChecked(std::string_view checkBox) const {
  const auto it = checkBoxes_.find(checkBox);
  if (it == checkBoxes_.end()) throw std::logic_error("the window has no check box " + std::string(checkBox));
  return it->second->isChecked();
}

void FormShell::PlotTextChange(const display::PlotTextOption& option) {
  display::ApplyPlotText(option, PlotOptions(), EditText(option.edit));
}

void FormShell::SetEditText(std::string_view edit, const std::string& text) {
  const auto it = edits_.find(edit);
  if (it == edits_.end()) throw std::logic_error("the window has no edit " + std::string(edit));
  it->second->setText(ToQString(text));
}

void FormShell::SpecDumpCheckBoxClick() {
  // Only ticking shows the message; clearing the box shows nothing.
  if (IsChecked(engine::kSpecDumpCheckBox)) platform::CurrentDialogs().ShowMessage(kOutputTo);
}

}  // namespace app
