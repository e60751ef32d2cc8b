// The main window's long runs: the fit to a measured spectrum and the scan
// of a parameter, each in its dialog, and what the plot window shows of them.
#include <QAction>

#include "app/main_window.h"
#include "display/stack_plot.h"
#include "engine/errors.h"
#include "fitting/fit.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

namespace app {

PlotContent FormShell::WindowPlot() const {
  if (!stack_) {
    PlotContent content = SpectrumPlot();
    content.inputs.traces = FurtherTraces();
    return content;
  }
  // The scan's stack: its first run as the table, the others above it.
  PlotContent content = SpectrumPlot();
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

void FormShell::FitClick() {
  if (!measured_) {
    platform::CurrentDialogs().ShowMessage(kOpenMeasuredFirst);
    return;
  }
  ShowFitDialog(this, fitDialog_,
                {[this] { return FitKeys(); },
                 [this](const std::vector<std::string>& vary) { return PrepareFit(vary); },
                 [this](const fitting::FitResult& result) { ApplyFit(result); }});
}

// The fitted values go into the edits as if typed, the next Calculate reads
// them all; it runs at once, and the fit itself (scale and baseline
// included) is laid over the plot with the measured spectrum.
void FormShell::ApplyFit(const fitting::FitResult& result) {
  for (const auto& value : result.parameters) {
    edits_.at(EditOfKey(value.key))->setText(platform::ToQString(fitting::RoundTripText(value.value)));
  }
  SetIntakePending();
  FinishSilently messages;
  RunCalculateTimed(messages);
  fitted_ = Fitted{result.x, result.fitted};
  if (plotWindow_ != nullptr) {
    if (!plotWindow_->isVisible()) PlotButtonClick();
    plotWindow_->AfterCalculate();
  }
}

void FormShell::ScanClick() {
  ShowScanDialog(this, scanDialog_,
                 {[this] { return ScanKeys(); },
                  [this](const std::string& key, const std::string& from, const std::string& to, int count,
                         bool logarithmic) { return PrepareScan(key, from, to, count, logarithmic); },
                  [this](ScanStack stack) { ShowStack(std::move(stack)); }});
}

void FormShell::ShowStack(ScanStack stack) {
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
