/*
 * Runs a fit of ticked parameters to the measured spectrum, and a scan of one parameter over a
 * range, as jobs outside the dialog's handlers. Each dialog gets its keys, job builder and result
 * handling from a host (FitHost, ScanHost), builds the job from the edits when started, runs it
 * through job_, and takes progress and the finish back through job_.Post and a completion callback
 * that re-enables the buttons. The fit dialog keeps the host's start text it fitted from and drops
 * its result once that start changes, so Apply only writes values fitted from the current edits
 * and spectrum.
 */
#include "app/run_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace app {
namespace {

using platform::ToQString;

// autoDefault is off, so a focused button does not take Enter; only the button given setDefault
// (Fit, Run) answers it.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

FitDialog::FitDialog(QWidget* parent, FitHost host) : QDialog(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("FitDialog"));
  setWindowTitle(QStringLiteral("Fit"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Tick the parameters to vary. The scale of the spectrum is always "
                                              "fitted; the others start from the edits."),
                               this));
  table_ = new VaryTable(this, "FitParameters");
  layout->addWidget(table_, 1);
  options_ = std::make_unique<FitOptionControls>(this);
  layout->addLayout(options_->Row());

  auto* running = FitProgressRow(this, "Fit", progress_, status_);
  layout->addLayout(running);

  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("FitReport"));
  report_->setReadOnly(true);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  report_->setMinimumHeight(150);
  layout->addWidget(report_);

  auto* buttons = new QHBoxLayout;
  fit_ = Button(this, "FitButton", "Fit");
  cancel_ = Button(this, "CancelFitButton", "Cancel");
  apply_ = Button(this, "ApplyButton", "Apply");
  auto* close = Button(this, "CloseButton", "Close");
  buttons->addWidget(fit_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(apply_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  cancel_->setEnabled(false);
  apply_->setEnabled(false);
  fit_->setDefault(true);

  // StartFit and ApplyResult can throw engine::Error, so they run inside platform::RunHandler; the
  // Cancel handler is connected directly.
  connect(fit_, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { StartFit(); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelFit(); });
  connect(apply_, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { ApplyResult(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(640, 560);
  // Fills the parameter table from the host before the dialog is first shown.
  Refresh();
}

// Stops the job before the members go, since its progress and finish callbacks capture this.
FitDialog::~FitDialog() { job_.Stop(); }

// True only when there is a result fitted from the host's present start; a stale result is dropped
// with its report, fitted column and Apply button, and the status asks for a new fit.
bool FitDialog::ResultBelongsToStart() {
  if (!result_) return false;
  if (host_.start() == resultStart_) return true;
  result_.reset();
  report_->clear();
  table_->ClearFitted();
  apply_->setEnabled(false);
  progress_->setValue(0);
  status_->setText(QStringLiteral("The last fit was of another measured spectrum or other start values: fit again"));
  return false;
}

void FitDialog::Refresh() {
  // While a fit runs the table keeps the start it was fitted from.
  if (Running()) return;
  ResultBelongsToStart();
  table_->List(host_.keys());
  if (result_) ShowFitted();
}

void FitDialog::StartFit() {
  if (Running()) return;
  Refresh();  // the start column shows what the fit starts from
  const std::vector<std::string> vary = table_->Ticked();
  if (vary.empty()) throw engine::Error("Tick at least one parameter to vary");
  fitting::FitOptions options;
  options_->Read(options, host_.spectrometerFrequency());
  options.threads = 0;
  FitJob job = host_.prepare(vary);  // takes the edits now, on this thread
  // Taken after prepare and kept as resultStart_, the value Refresh and ApplyResult compare the
  // host's start against.
  const std::string start = host_.start();

  result_.reset();
  resultStart_ = start;
  report_->clear();
  table_->ClearFitted();
  fit_->setEnabled(false);
  apply_->setEnabled(false);
  cancel_->setEnabled(true);
  progress_->setRange(0, 0);  // busy until the first stage reports
  status_->setText(QStringLiteral("Fitting…"));
  // The cancel flag lives in job_, which the destructor stops, so the pointer outlasts the job.
  options.cancel = &job_.Cancelled();
  options.progress = [this](const fitting::FitProgress& p) {
    // The job calls this, so the shown values are copied into the posted lambda rather than read
    // from p later.
    job_.Post([this, shown = FitProgressShown(p)] {
      progress_->setRange(0, shown.maximum);
      // The bar never moves back: with 30 shown, a report of 20 keeps 30.
      progress_->setValue(std::max(shown.value, progress_->value()));
      status_->setText(shown.text);
    });
  };
  // The job is moved and the options copied into the worker, which then needs nothing from the
  // dialog's state except job_.
  job_.Start<fitting::FitResult>(
      [job = std::move(job), options] { return job(options); },
      [this](std::optional<fitting::FitResult> result, const std::string& error, bool cancelled) {
        Finished(std::move(result), error, cancelled);
      });
}

void FitDialog::CancelFit() {
  job_.Cancel();
  status_->setText(QStringLiteral("Cancelling…"));
}

void FitDialog::Finished(std::optional<fitting::FitResult> result, const std::string& error, bool cancelled) {
  fit_->setEnabled(true);
  cancel_->setEnabled(false);
  // A range of 0 to 1 ends the busy display: full on success, empty otherwise.
  progress_->setRange(0, 1);
  progress_->setValue(result ? 1 : 0);
  if (!result) {
    status_->setText(ToQString(error));
    // A cancelled fit only shows its message in the status line; any other failure also opens an
    // error box.
    if (!cancelled) platform::CurrentDialogs().ShowError(error);
    return;
  }
  result_ = std::move(result);
  status_->setText(QStringLiteral("Fitted %1 points in %2 evaluations").arg(result_->points).arg(result_->evaluations));
  // When the fit does not explain the data, the verdict replaces the count of points and
  // evaluations.
  if (!result_->ExplainsData()) status_->setText(ToQString(fitting::FitVerdict(*result_)));
  ShowFitted();
}

void FitDialog::ShowFitted() {
  report_->setPlainText(ToQString(fitting::FormatFitReport(*result_)));
  // Each fitted parameter is shown by key with its error next to its start value.
  for (const auto& value : result_->parameters) table_->ShowFitted(value.key, fitting::ValueWithError(value, *result_));
  apply_->setEnabled(true);
}

// A result fitted to another spectrum, or from other start values, is not
// applied: the edits and the measured spectrum it would be laid over are
// no longer those it was fitted to.
void FitDialog::ApplyResult() {
  if (!ResultBelongsToStart()) {
    throw engine::Error("The fit was made of another measured spectrum or from other start values: fit again");
  }
  host_.apply(*result_);
  // The fitted values are the start now: the result stays offered until
  // something else changes.
  resultStart_ = host_.start();
  status_->setText(QStringLiteral("Applied: the fitted values are in the edits"));
}

ScanDialog::ScanDialog(QWidget* parent, ScanHost host) : QDialog(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("ScanDialog"));
  setWindowTitle(QStringLiteral("Scan"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  key_ = new QComboBox(this);
  key_->setObjectName(QStringLiteral("ScanKey"));
  from_ = new QLineEdit(this);
  from_->setObjectName(QStringLiteral("ScanFrom"));
  to_ = new QLineEdit(this);
  to_->setObjectName(QStringLiteral("ScanTo"));
  count_ = new QSpinBox(this);
  count_->setObjectName(QStringLiteral("ScanCount"));
  // Between 2 and 200 values; 9 to start.
  count_->setRange(2, 200);
  count_->setValue(9);
  logarithmic_ = new QCheckBox(QStringLiteral("Logarithmic spacing (both ends above zero)"), this);
  logarithmic_->setObjectName(QStringLiteral("ScanLogarithmic"));
  grid->addWidget(new QLabel(QStringLiteral("Parameter"), this), 0, 0);
  grid->addWidget(key_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("From"), this), 1, 0);
  grid->addWidget(from_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
  grid->addWidget(to_, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Values"), this), 2, 0);
  grid->addWidget(count_, 2, 1);
  grid->addWidget(logarithmic_, 3, 0, 1, 4);
  layout->addLayout(grid);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ScanProgress"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("ScanStatus"));
  status_->setWordWrap(true);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  run_ = Button(this, "RunScanButton", "Run");
  cancel_ = Button(this, "CancelScanButton", "Cancel");
  auto* close = Button(this, "CloseButton", "Close");
  buttons->addWidget(run_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  cancel_->setEnabled(false);
  run_->setDefault(true);
  connect(run_, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { StartScan(); }); });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    job_.Cancel();
    // Cancelling does not interrupt the runs already started, which the status says.
    status_->setText(QStringLiteral("Cancelling: the runs under way finish first…"));
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // The range starts from the parameter's value in its edit.
  connect(key_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 while the list is cleared or empty.
    if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) return;
    from_->setText(ToQString(keys_[static_cast<std::size_t>(index)].startText));
  });
  Refresh();
}

// Stops the scan first, since its callbacks capture this.
ScanDialog::~ScanDialog() { job_.Stop(); }

void ScanDialog::Refresh() {
  if (Running()) return;
  const QString current = key_->currentText();
  keys_ = host_.keys();
  // Signals are blocked so clearing and refilling the list does not fire the index handler and
  // overwrite the From text.
  key_->blockSignals(true);
  key_->clear();
  for (const auto& key : keys_) key_->addItem(ToQString(key.key + "  (" + key.caption + ")"));
  key_->blockSignals(false);
  const int index = key_->findText(current);
  // The key chosen before is kept when it is still offered; otherwise the first key is chosen.
  key_->setCurrentIndex(index >= 0 ? index : 0);
  // From is reset to the first key's start text only when the old key is gone, so a kept key keeps
  // the range the user typed.
  if (index < 0 && !keys_.empty()) from_->setText(ToQString(keys_.front().startText));
}

void ScanDialog::StartScan() {
  // Nothing runs while a scan is under way or when the host offers no keys.
  if (Running() || keys_.empty()) return;
  // currentIndex is -1 with no selection; max makes it the first key.
  const FitKey& key = keys_[static_cast<std::size_t>(std::max(key_->currentIndex(), 0))];
  // Both ends are checked as numbers, each named in its message, before the host prepares the job.
  FieldNumber(from_, "The scan's first value");
  FieldNumber(to_, "The scan's last value");
  // The texts are trimmed before the host reads them.
  ScanJob job = host_.prepare(key.key, from_->text().trimmed().toStdString(), to_->text().trimmed().toStdString(),
                              count_->value(), logarithmic_->isChecked());
  const int count = count_->value();
  progress_->setRange(0, count);
  progress_->setValue(0);
  status_->setText(QStringLiteral("Running %1 values of %2…").arg(count).arg(ToQString(key.key)));
  run_->setEnabled(false);
  cancel_->setEnabled(true);
  job_.Start<ScanStack>(
      [this, job = std::move(job)] {
        // The job reports how many values are done; each count is posted back to set the bar,
        // which runs from 0 to the number of values.
        return job(job_.Cancelled(), [this](std::size_t done) {
          job_.Post([this, done] { progress_->setValue(static_cast<int>(done)); });
        });
      },
      [this](std::optional<ScanStack> stack, const std::string& error, bool) { Finished(std::move(stack), error); });
}

void ScanDialog::Finished(std::optional<ScanStack> stack, const std::string& error) {
  run_->setEnabled(true);
  cancel_->setEnabled(false);
  if (!stack) {
    status_->setText(ToQString(error));
    platform::CurrentDialogs().ShowError(error);
    return;
  }
  // For example "7 of 9 values ran", followed by a line for each failure.
  QString text = QStringLiteral("%1 of %2 values ran").arg(stack->values.size()).arg(count_->value());
  for (const auto& failure : stack->failures) text += "\n" + ToQString(failure);
  status_->setText(text);
  // The bar is filled even when some values failed.
  progress_->setValue(progress_->maximum());
  // The host gets the stack only when at least one value ran.
  if (!stack->values.empty()) host_.show(std::move(*stack));
}

// Both open or raise their dialog through ShowRunDialog, which receives the dialog pointer by
// reference.
void ShowFitDialog(QWidget* window, FitDialog*& dialog, FitHost host) {
  ShowRunDialog(window, dialog, std::move(host));
}

void ShowScanDialog(QWidget* window, ScanDialog*& dialog, ScanHost host) {
  ShowRunDialog(window, dialog, std::move(host));
}

}  // namespace app
