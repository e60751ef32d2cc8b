#include "app/polylex_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/layouts.h"
#include "models/polylex/description.h"
#include "platform/controls.h"
#include "programs/program.h"

namespace app {
namespace {

using platform::ToQString;

constexpr int kRowHeight = 23;
constexpr int kRowHeaderWidth = 40;
constexpr std::string_view kSpinCountKey = "N";
constexpr std::string_view kSpinCountCaption = "Number of Spins";
constexpr std::string_view kGroupsKey = "EQ";
constexpr std::string_view kSitesKey = "SITES";
constexpr std::string_view kSitesCaption = "Number of Sites";
constexpr std::string_view kSiteB = "B";

// A column of the spin and pair grids: the parameter it holds per row, the
// caption of its label, and how a message names one of its cells.
struct Column {
  std::string_view prefix;  // the key before the spin or pair: "V", "DP"
  std::string_view suffix;  // the key after it: "B" for site B's
  std::string_view header;  // the label above the column
  std::string_view name;    // a cell in a message: name + key + unit, "Shift V3 Hz"
  std::string_view unit;
  Colour colour;
  std::string_view hint = {};  // after the key in each cell's tool tip
};

constexpr Column kColumns[] = {
    {"V", "", "Chemical Shift Hz", "Shift", "Hz", Colour::Yellow},
    {"J", "", "Scalar Coupling Hz", "Coupling", "Hz", Colour::Yellow},
    {"F", "", "Random Field", "Random Field", "", Colour::Lime},
    {"Q", "", "Scalar 2 Field", "Scalar 2 Field", "", Colour::Aqua,
     "Scalar coupling to rapidly relaxing quadrupolar nucleus"},
    {"DN", "", "Dipolar Correlation", "Dipolar Correlation", "", Colour::Red},
    {"C", "", "Correlation ( 0 to 1 )", "Correlation", "", Colour::Lime},
    {"DP", "", "Dipolar Field Modulation", "Dipolar Field", "", Colour::Red},
    // Site B's: empty while it takes site A's value, which the cell shows in grey.
    {"V", "B", "Site B Shift Hz", "Site B Shift", "Hz", Colour::Fuchsia, "empty: site A's shift"},
    {"J", "B", "Site B Coupling Hz", "Site B Coupling", "Hz", Colour::Fuchsia, "empty: site A's coupling"},
};

const Column& ColumnOf(std::string_view prefix, std::string_view suffix) {
  for (const Column& column : kColumns) {
    if (column.prefix == prefix && column.suffix == suffix) return column;
  }
  throw std::logic_error("no grid column " + std::string(prefix) + "..." + std::string(suffix));
}

std::string PairName(int index) {
  const polylex::SpinPair pair = polylex::PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

// The observation choice: the default, one spin, or the elements listed.
constexpr int kElementsChoice = polylex::kMaxSpins + 1;

}  // namespace

PolylexWindow::PolylexWindow() : RunWindow(programs::Polylex(), polylex::WindowLayout()) {
  AddSpinCount(Sheet(Tab::H0));
  AddGrid(Sheet(Tab::H0), "ShiftGrid", false, 16, 80, {"V"});
  AddGrid(Sheet(Tab::H0), "CouplingGrid", true, 232, 80, {"J"});
  AddObservation(Sheet(Tab::H1));
  AddGrid(Sheet(Tab::HR), "SpinRelaxationGrid", false, 16, 40, {"F", "Q", "DN"});
  AddGrid(Sheet(Tab::HR), "PairRelaxationGrid", true, 16, 200, {"C", "DP"});
  AddSiteCount(Sheet(Tab::Exchange));
  AddGrid(Sheet(Tab::Exchange), "ShiftGridB", false, 16, 192, {"V"}, kSiteB);
  AddGrid(Sheet(Tab::Exchange), "CouplingGridB", true, 232, 192, {"J"}, kSiteB);
  for (const char* key : {"PB", "KAB", "MAP"}) {
    siteBEdits_.push_back(edits_.at(EditOfKey(key)));
    siteBEdits_.push_back(Sheet(Tab::Exchange)->findChild<QWidget*>(ToQString(std::string(key) + "Label")));
  }
  // A group's first spin carries its values to the other members, whose
  // rows the grids leave out; site B's cells show site A's texts while they
  // have none of their own.
  for (const engine::Parameter& parameter : model_.Parameters()) {
    const auto it = edits_.find(EditOfKey(parameter.key));
    if (it == edits_.end()) continue;
    const std::string key = parameter.key;
    QObject::connect(it->second, &QLineEdit::textChanged, this, [this, key] {
      FollowGroup(key);
      ShowSiteA(key);
    });
    ShowSiteA(key);
  }
  ShowRows();
  ControlsComplete();
}

PolylexWindow::~PolylexWindow() {
  grids_.clear();
  DeleteControls();
}

// N, from its lowest to its highest value, starting at its designed one.
void PolylexWindow::AddSpinCount(QWidget* sheet) {
  const engine::Parameter& N = *model_.Find(kSpinCountKey);
  new platform::Label(sheet, "NLabel", kSpinCountCaption, {184, 8}, Colour::Yellow);
  spinCount_ = new QSpinBox(sheet);
  spinCount_->setObjectName(ToQString(kSpinCount));
  spinCount_->setGeometry(184, 24, 60, kParameterEditHeight);
  spinCount_->setRange(static_cast<int>(N.lower), static_cast<int>(N.upper));
  spinCount_->setValue(static_cast<int>(engine::ValueOfText(N, N.defaultText)));
  spinCount_->setToolTip(QStringLiteral("%1 to %2").arg(N.lower).arg(N.upper));
  spinCount_->setProperty(platform::kOnChange, QStringLiteral("NtChange"));
  QObject::connect(spinCount_, &QSpinBox::valueChanged, this,
                   [this] { platform::RunHandler([this] { SpinCountChange(); }); });
}

// The number of sites, 1 or 2, starting at its designed one.
void PolylexWindow::AddSiteCount(QWidget* sheet) {
  const engine::Parameter& sites = *model_.Find(kSitesKey);
  new platform::Label(sheet, "SITESLabel", kSitesCaption, {16, 64}, Colour::Fuchsia);
  siteCount_ = new QSpinBox(sheet);
  siteCount_->setObjectName(ToQString(kSiteCount));
  siteCount_->setGeometry(16, 80, 60, kParameterEditHeight);
  siteCount_->setRange(static_cast<int>(sites.lower), static_cast<int>(sites.upper));
  siteCount_->setValue(static_cast<int>(engine::ValueOfText(sites, sites.defaultText)));
  siteCount_->setToolTip(QStringLiteral("1, or 2 for a second site B in exchange with the first"));
  siteCount_->setProperty(platform::kOnChange, QStringLiteral("SITEStChange"));
  QObject::connect(siteCount_, &QSpinBox::valueChanged, this,
                   [this] { platform::RunHandler([this] { SiteCountChange(); }); });
}

// A grid of the spins (rows 1 ... 5) or of the pairs (rows 1-2, 1-3, ...,
// 4-5), one column per prefix, each under a label in the colour of its kind.
void PolylexWindow::AddGrid(QWidget* sheet, std::string_view name, bool pairs, int left, int top,
                            const std::vector<std::string_view>& prefixes, std::string_view suffix) {
  const int rows = pairs ? polylex::kMaxPairs : polylex::kMaxSpins;
  const int columns = static_cast<int>(prefixes.size());
  auto* grid = new QTableWidget(rows, columns, sheet);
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
  std::vector<QWidget*> labels;
  for (int c = 0; c < columns; ++c) {
    grid->setColumnWidth(c, kParameterEditWidth);
    const Column& column = ColumnOf(prefixes[static_cast<std::size_t>(c)], suffix);
    labels.push_back(new platform::Label(sheet, std::string(column.prefix) + std::string(suffix) + "Label",
                                         column.header,
                                         {left + frame + kRowHeaderWidth + c * kParameterEditWidth, top - 16},
                                         column.colour));
  }
  grid->move(left, top);
  grid->setFixedWidth(2 * frame + kRowHeaderWidth + columns * kParameterEditWidth);
  // Each cell a parameter edit, named by its key: "V3t", "DP24t".
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      const Column& column = ColumnOf(prefixes[static_cast<std::size_t>(c)], suffix);
      const std::string key =
          std::string(column.prefix) + (pairs ? PairName(row) : std::to_string(row + 1)) + std::string(suffix);
      const engine::Parameter* parameter = model_.Find(key);
      // Site B has no keys of the spins that only groups reach: their rows
      // stay empty and hidden.
      if (parameter == nullptr && !suffix.empty()) continue;
      if (parameter == nullptr) throw std::logic_error("no parameter " + key);
      std::string hint = key;
      if (!column.hint.empty()) hint.append(": ").append(column.hint);
      auto* edit = new platform::Edit(nullptr, EditOfKey(key), parameter->defaultText,
                                      {0, 0, kParameterEditWidth, kParameterEditHeight}, {}, hint);
      grid->setCellWidget(row, c, edit);
      std::string caption(column.name);
      caption.append(" ").append(key);
      if (!column.unit.empty()) caption.append(" ").append(column.unit);
      AddParameterEdit(edit, key, caption, false);
    }
  }
  grid->setProperty("pairs", pairs);
  grid->setProperty("prefix", ToQString(std::string(prefixes.front())));
  grid->setProperty("suffix", ToQString(std::string(suffix)));
  grids_.push_back(grid);
  if (suffix == kSiteB) {
    siteBGrids_.push_back(grid);
    siteBGrids_.insert(siteBGrids_.end(), labels.begin(), labels.end());
  }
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
  observeElements_ = new platform::Edit(sheet, kObserveElements, "", {16, 288, 400, kParameterEditHeight}, {},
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

void PolylexWindow::SpinCountChange() {
  const int N = spinCount_->value();
  State().Values.Set(kSpinCountKey, N);
  ShowRows();
  ChangeCompleted();
}

void PolylexWindow::SiteCountChange() {
  State().Values.Set(kSitesKey, siteCount_->value());
  ShowRows();
  ChangeCompleted();
}

// The grey text of a site B cell without a value of its own is site A's.
void PolylexWindow::ShowSiteA(const std::string& key) {
  const auto b = edits_.find(EditOfKey(key + std::string(kSiteB)));
  const engine::Parameter* parameter = model_.Find(key + std::string(kSiteB));
  if (b == edits_.end() || parameter == nullptr || parameter->follows != key) return;
  b->second->setPlaceholderText(ToQString(RunWindow::KeyText(key)));
}

// The values as the edits hold them now for the groups: N, and the groups
// that the EQ edit's text names (none while it holds no groups).
engine::ParameterSet PolylexWindow::GroupedValues() const {
  engine::ParameterSet values = State().Values;
  values.Set(kSpinCountKey, spinCount_->value());
  try {
    values.Set(kGroupsKey, engine::ValueOfText(*model_.Find(kGroupsKey), RunWindow::KeyText(kGroupsKey)));
  } catch (const engine::Error&) {
    values.Set(kGroupsKey, 0);
  }
  return values;
}

// The edits of the keys that follow `key` (of every key that follows
// another, when `key` is EQ) take its text; their values follow when the
// leading edit's value is taken (RunWindow).
void PolylexWindow::FollowGroup(const std::string& key) {
  if (spinCount_ == nullptr || grids_.empty()) return;
  const engine::ParameterSet values = GroupedValues();
  for (const engine::Parameter& parameter : model_.Parameters()) {
    const engine::Parameter* leader = model_.Leader(values, parameter);
    if (leader == nullptr || (key != kGroupsKey && leader->key != key)) continue;
    RunWindow::SetKeyText(parameter.key, RunWindow::KeyText(leader->key));
  }
  if (key == kGroupsKey) ShowRows();
}

// The rows of the spins and pairs of N; the others are hidden and keep their
// texts and values for a larger N. A group of equivalent spins is one row,
// its first spin's, named by the group ("123"), and so is every set of pairs
// that share one coupling ("123-45").
void PolylexWindow::ShowRows() {
  const int N = spinCount_->value();
  const engine::ParameterSet values = GroupedValues();
  const engine::SpinGroups groups = engine::GroupsOfValue(*model_.Find(kGroupsKey), values[kGroupsKey]);
  const auto groupName = [&](int spin) {
    for (const std::vector<int>& group : groups) {
      if (std::find(group.begin(), group.end(), spin) != group.end()) return engine::GroupsText({group});
    }
    return std::to_string(spin);
  };
  for (QTableWidget* grid : grids_) {
    const bool pairs = grid->property("pairs").toBool();
    const std::string prefix = grid->property("prefix").toString().toStdString();
    const std::string suffix = grid->property("suffix").toString().toStdString();
    int shown = 0;
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row) {
      const polylex::SpinPair pair = polylex::PairSpins(row);
      const std::string key = prefix + (pairs ? PairName(row) : std::to_string(row + 1)) + suffix;
      const engine::Parameter* parameter = model_.Find(key);
      const bool exists = (pairs ? pair.y <= N : row < N) && parameter != nullptr &&
                          model_.Leader(values, *parameter) == nullptr;
      grid->setRowHidden(row, !exists);
      shown += exists ? 1 : 0;
      if (!pairs) {
        names << ToQString(groupName(row + 1));
      } else if (const std::string x = groupName(pair.x), y = groupName(pair.y); x == y) {
        names << ToQString(x);
      } else {
        names << ToQString(x + "-" + y);
      }
    }
    grid->setVerticalHeaderLabels(names);
    int header = kRowHeaderWidth;
    for (const QString& name : names) header = std::max(header, grid->fontMetrics().horizontalAdvance(name) + 12);
    grid->verticalHeader()->setFixedWidth(header);
    grid->setFixedWidth(2 * grid->frameWidth() + header + grid->columnCount() * kParameterEditWidth);
    grid->setFixedHeight(2 * grid->frameWidth() + shown * kRowHeight);
  }
  // Site B's population, rate, spin map and grids are in use with two sites;
  // with one they keep their texts for the next time.
  const bool twoSites = siteCount_->value() == 2;
  for (QWidget* control : siteBGrids_) control->setVisible(twoSites);
  for (QWidget* control : siteBEdits_) control->setEnabled(twoSites);
  if (auto* model = qobject_cast<QStandardItemModel*>(observeChoice_->model())) {
    for (int spin = 1; spin <= polylex::kMaxSpins; ++spin) model->item(spin)->setEnabled(spin <= N);
  }
  setWindowTitle(QStringLiteral("Polylex NMR %1 Spin ").arg(N));
}

std::string PolylexWindow::KeyText(std::string_view key) const {
  if (key == kSpinCountKey) return std::to_string(spinCount_->value());
  if (key == kSitesKey) return std::to_string(siteCount_->value());
  return RunWindow::KeyText(key);
}

void PolylexWindow::SetKeyText(std::string_view key, const std::string& text) {
  QSpinBox* count = key == kSpinCountKey ? spinCount_ : key == kSitesKey ? siteCount_ : nullptr;
  if (count == nullptr) {
    RunWindow::SetKeyText(key, text);
    return;
  }
  count->setValue(static_cast<int>(engine::ValueOfText(*model_.Find(key), text)));
}

std::string PolylexWindow::CaptionOf(std::string_view key) const {
  if (key == kSpinCountKey) return std::string(kSpinCountCaption);
  if (key == kSitesKey) return std::string(kSitesCaption);
  return RunWindow::CaptionOf(key);
}

// Every spin's single-quantum absorption, one spin's transverse
// magnetisation, or the elements listed (none when the list is empty).
engine::Observation PolylexWindow::ObservationNow() const {
  const int choice = observeChoice_->currentIndex();
  engine::Observation observation;
  if (choice <= 0) return observation;
  if (choice < kElementsChoice) {
    observation.kind = engine::Observation::Kind::Spin;
    observation.spin = choice;
    return observation;
  }
  const std::string elements = observeElements_->Text();
  if (elements.find_first_not_of(" \t") != std::string::npos) return engine::ParseObservation(elements);
  observation.kind = engine::Observation::Kind::Elements;
  return observation;
}

void PolylexWindow::ShowObservation(const engine::Observation& observation) {
  switch (observation.kind) {
    case engine::Observation::Kind::Spin:
      observeChoice_->setCurrentIndex(observation.spin);
      break;
    case engine::Observation::Kind::Elements:
      observeChoice_->setCurrentIndex(kElementsChoice);
      observeElements_->setText(observation.elements.empty() ? QString()
                                                             : ToQString(engine::ObservationText(observation)));
      break;
    default:
      observeChoice_->setCurrentIndex(0);
  }
}

// A point of N spins solves a system of 4^N unknowns; the work grows about
// as the unknowns to the power 1.5.
double PolylexWindow::PointWeight() const { return std::pow(4.0, 1.5 * State().Values.Structure()); }

}  // namespace app
