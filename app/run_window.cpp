#include "app/run_window.h"

#include <QAction>
#include <QCloseEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/main_menu.h"
#include "app/user_guide.h"
#include "app/window_files.h"
#include "display/stack_plot.h"
#include "engine/errors.h"
#include "engine/number_text.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printing.h"

namespace app {
namespace {

constexpr const char* kDoCalculateFirst = "Do CALCULATE first";

}  // namespace

RunWindow::RunWindow() {
  setObjectName(QStringLiteral("Form1"));
  // The font first: the labels size themselves to their captions in it.
  setFont(platform::ClassicFont());
  platform::UseButtonFace(this);
  actions_ = AddMainMenus(this, [this] { entries_.LeaveFocused(focusWidget()); });
  actions_.at("ClearMeasured1")->setEnabled(false);
}

RunWindow::~RunWindow() = default;

void RunWindow::DeleteControls() {
  if (plotWindow_ != nullptr) {
    plotWindow_->SetContent({});
    plotWindow_->SetExportSpectrum({});
  }
  delete fitDialog_;
  fitDialog_ = nullptr;
  delete scanDialog_;
  scanDialog_ = nullptr;
  edits_.clear();
  checkBoxes_.clear();
  delete centralWidget();
  entries_.Clear();
}

void RunWindow::SetPlotWindow(TForm2* plotWindow) {
  plotWindow_ = plotWindow;
  plotWindow_->SetContent([this] { return WindowPlot(); });
  plotWindow_->SetExportSpectrum([this] { platform::RunHandler([this] { ExportSpectrumClick(); }); });
}

PlotContent RunWindow::WindowPlot() const {
  PlotContent content = SpectrumPlot();
  content.parameters = ParameterTexts();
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
    content.inputs.traces.push_back({stack_->frequency[i], stack_->intensity[i], display::kBlue,
                                     display::StackLabel(stack_->key, stack_->values[i]), true});
  }
  return content;
}

std::vector<display::Trace> RunWindow::FurtherTraces() const {
  std::vector<display::Trace> traces;
  if (measured_) traces.push_back({measured_->x, measured_->y, display::kMeasuredColour, measured_->name, true});
  if (fitted_) traces.push_back({fitted_->x, fitted_->y, display::kResidualColour, "fit", true, true});
  return traces;
}

// A Calculate: its boxes wait until the run has ended, so that its time is
// that of the run alone. A text that stops the first run's intake is
// reported like one left in its edit: named, with what happens next, and
// marked.
engine::RunOutcome RunWindow::RunCalculateTimed(bool announce) {
  // A new run replaces what the plot showed besides its spectrum.
  fitted_.reset();
  stack_.reset();
  class Held final : public engine::MessageSink {
   public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
  } held;
  engine::RunOutcome outcome{};
  try {
    lastRunMilliseconds_ = CalculateBeside(plotWindow_, [&] { outcome = RunCalculate(*this, held); });
  } catch (const engine::ConversionError& error) {
    entries_.RejectIntakeFault(error);
    throw;
  }
  if (outcome == engine::RunOutcome::Completed) {
    const double points = Table().PointCount + 1.0;
    pointCost_ = lastRunMilliseconds_ / (points * PointWeight());
  }
  if (announce || outcome != engine::RunOutcome::Completed) {
    for (const std::string& message : held.messages) platform::CurrentDialogs().ShowMessage(message);
  }
  return outcome;
}

// Live recalculation follows a change when the next run, at the cost per
// point of the last one, takes about a tenth of a second or less. A sweep
// that the run would refuse or fault on is run, and reported as always.
std::optional<std::string> RunWindow::TooSlowToFollow() const {
  const double points = NextPointCount();
  if (!pointCost_ || !(points >= 1 && points <= engine::MaxPointCount)) return std::nullopt;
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
  if (!Calculated() || IntakePending() || !pointCost_) return;
  if (const std::optional<std::string> reason = TooSlowToFollow()) {
    plotWindow_->ShowStatus(*reason);
    return;
  }
  if (RunCalculateTimed(false) != engine::RunOutcome::Completed) return;
  plotWindow_->ShowStatus("Recalculated: " + std::to_string(Table().PointCount + 1) + " points in " +
                          std::to_string(std::lround(lastRunMilliseconds_)) + " ms");
}

void RunWindow::CalculateClick() { RunCalculateTimed(true); }

// The normalise choice is taken here, on each press; the window then draws
// the last spectrum on every paint until the user closes it.
void RunWindow::PlotButtonClick() {
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  PlotOptions().Normalise = IsChecked(kNormaliseCheckBox);
  if (plotWindow_ == nullptr) throw std::logic_error("the main window has no plot window");
  plotWindow_->ShowPlot();
}

// Nothing to print before a Calculate: the user is told so before the print
// dialog asks for anything. The page reads both check boxes as they stand
// now; nothing is stored.
void RunWindow::PrintButtonClick() {
  if (!Calculated()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  platform::Printing& printing = platform::WindowPrinting(PrintDialog1_);
  if (!printing.ShowPrintDialog(this)) return;
  if (ReloadPrintersBeforePrinting()) printing.ReloadPrinters();
  const bool normalise = IsChecked(kNormaliseCheckBox);
  const bool listParameters = IsChecked(kPrintParamsCheckBox);
  const std::vector<display::Trace> traces = FurtherTraces();
  printing.PrintPage([&](display::Canvas& page) { DrawPrintedPage(page, normalise, listParameters, traces); });
}

void RunWindow::Exit1Click() { close(); }

void RunWindow::ParametersSavedOrOpened() { savedOrOpened_ = ParametersNow(); }

void RunWindow::SaveParametersClick() { SaveParameters(); }

// The edits, not the values of the last run: a text that is not a number
// cannot go into the file, and the error names it.
bool RunWindow::SaveParameters() {
  const formats::ParameterSet set = ParametersNow();
  if (!SaveParameterFile(this, platform::ToQString(ProgramKey()), formats::FormatParameterFile(Schema(), set))) {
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

void RunWindow::About1Click() { platform::CurrentDialogs().ShowMessage(std::string(AboutText())); }

void RunWindow::Help2Click() { platform::CurrentDialogs().ShowMessage(std::string(HelpText())); }

void RunWindow::UserGuideClick() { ShowUserGuide(this); }

// The last run's table, as CSV or JCAMP-DX by the file's extension or, for
// another one, by the type chosen in the dialog; JCAMP-DX carries the values
// that run computed it with, whatever the edits hold since.
void RunWindow::ExportSpectrumClick() {
  const engine::SpectrumTable& table = Table();
  if (!HasSpectrum()) {
    platform::CurrentDialogs().ShowMessage(kDoCalculateFirst);
    return;
  }
  ExportSpectrum(this, platform::ToQString(ProgramKey()), table, PlotOptions().Title, [this] {
    std::vector<std::pair<std::string, std::string>> labels{{"PROGRAM", std::string(ProgramKey())}};
    for (auto& label : ParameterTexts()) labels.push_back(std::move(label));
    return labels;
  });
}

// A measured spectrum replaces the one shown before only when it has been
// read in full; a file with more than two columns asks which is the signal.
void RunWindow::OpenMeasuredClick() {
  auto file = OpenMeasuredFile(this, platform::ToQString(ProgramKey()));
  if (!file) return;
  formats::MeasuredSpectrum& spectrum = file->spectrum;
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

void RunWindow::FitClick() {
  if (!measured_) {
    platform::CurrentDialogs().ShowMessage(kOpenMeasuredFirst);
    return;
  }
  ShowFitDialog(this, fitDialog_,
                {[this] { return FitKeys(); },
                 [this](const std::vector<std::string>& vary) { return PrepareFit(vary); },
                 [this](const fitting::FitResult& result) { ApplyFit(result); }, [this] { return FitStart(); }});
}

// The fitted values go into the edits as if typed, the next Calculate reads
// them all; it runs at once, and the fit itself (scale and baseline
// included) is laid over the plot with the measured spectrum.
void RunWindow::ApplyFit(const fitting::FitResult& result) {
  for (const auto& value : result.parameters) {
    SetEditText(EditOfKey(value.key), fitting::RoundTripText(value.value));
  }
  SetIntakePending();
  if (RunCalculateTimed(false) != engine::RunOutcome::Completed) return;
  fitted_ = Fitted{result.x, result.fitted};
  if (plotWindow_ != nullptr) {
    if (!plotWindow_->isVisible()) PlotButtonClick();
    plotWindow_->AfterCalculate();
  }
}

void RunWindow::ScanClick() {
  ShowScanDialog(this, scanDialog_,
                 {[this] { return ScanKeys(); },
                  [this](const std::string& key, const std::string& from, const std::string& to, int count,
                         bool logarithmic) { return PrepareScan(key, from, to, count, logarithmic); },
                  [this](ScanStack stack) { ShowStack(std::move(stack)); }});
}

void RunWindow::ShowStack(ScanStack stack) {
  if (!stack.firstTable) return;
  stack_ = std::move(stack);
  if (plotWindow_ == nullptr) return;
  PlotOptions().Normalise = false;
  if (plotWindow_->isVisible()) {
    plotWindow_->AfterCalculate();
  } else {
    plotWindow_->ShowPlot();
  }
}

}  // namespace app
