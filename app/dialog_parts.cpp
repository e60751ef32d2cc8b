/*
 * Builds and reads the parts the run dialogs share: a table of fit parameters with their vary
 * ticks, a row with the baseline box and the fit range, the bar value and text of a fit's
 * progress, and the progress row itself. Range ends are read as frequency text first and as plain
 * numbers after that. Each refused field is rethrown as a ConversionError whose text is the
 * converter's message, then CRLF, then a sentence naming the field. VaryTable::List fills every
 * cell, so Ticked, ShowFitted and ClearFitted find an item in every row it made.
 */
#include "app/dialog_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "platform/controls.h"

namespace app {
namespace {

using platform::ToQString;

// An end of the fit range: Hz, bare or with its unit, or ppm of the
// spectrometer frequency ("6.7ppm").
double RangeEnd(const QLineEdit* edit, std::string_view field, double sf) {
  // Text that is not frequency text falls back to FieldNumber, which either returns the plain
  // number or throws with the field named.
  const std::string text = edit->text().trimmed().toStdString();
  engine::FrequencyText frequency;
  try {
    frequency = engine::ParseFrequencyText(text);
  } catch (const engine::ConversionError&) {
    return FieldNumber(edit, field);  // names the text as any number field does
  }
  try {
    // Only converting the parsed value to Hz gets the note about SF, since a ppm end cannot be
    // converted without it.
    return engine::FrequencyInHertz(frequency, text, sf);
  } catch (const engine::ConversionError& error) {
    throw engine::ConversionError(std::string(error.what()) + "\r\n" + std::string(field) +
                                  " in ppm needs the spectrometer frequency SF");
  }
}

}  // namespace

// The text is trimmed before conversion, so blanks at either end of a number are accepted.
double FieldNumber(const QLineEdit* edit, std::string_view field) {
  try {
    return engine::TextToFloat(edit->text().trimmed().toStdString());
  } catch (const engine::ConversionError& error) {
    throw engine::ConversionError(std::string(error.what()) + "\r\n" + std::string(field) + " needs a number");
  }
}

VaryTable::VaryTable(QWidget* parent, const char* name) : QTableWidget(0, 4, parent) {
  setObjectName(QString::fromUtf8(name));
  setHorizontalHeaderLabels(
      {QStringLiteral("Vary"), QStringLiteral("Parameter"), QStringLiteral("Start"), QStringLiteral("Fitted")});
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void VaryTable::List(std::vector<FitKey> keys) {
  // The ticks are read before keys_ is replaced, so they carry over by key name; a ticked key that
  // is no longer listed is dropped.
  const std::vector<std::string> ticked = Ticked();
  keys_ = std::move(keys);
  setRowCount(static_cast<int>(keys_.size()));
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const int row = static_cast<int>(i);
    auto* vary = new QTableWidgetItem(ToQString(keys_[i].key));
    vary->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    vary->setCheckState(std::find(ticked.begin(), ticked.end(), keys_[i].key) != ticked.end() ? Qt::Checked
                                                                                              : Qt::Unchecked);
    setItem(row, 0, vary);
    setItem(row, 1, new QTableWidgetItem(ToQString(keys_[i].caption)));
    setItem(row, 2, new QTableWidgetItem(ToQString(keys_[i].startText)));
    // An empty item in the fitted column lets ShowFitted and ClearFitted call setText on it
    // without a null check.
    setItem(row, 3, new QTableWidgetItem());
  }
}

std::vector<std::string> VaryTable::Ticked() const {
  std::vector<std::string> ticked;
  // Both bounds are checked so that a row beyond keys_ is never read.
  for (int row = 0; row < rowCount() && static_cast<std::size_t>(row) < keys_.size(); ++row) {
    if (item(row, 0)->checkState() == Qt::Checked) ticked.push_back(keys_[static_cast<std::size_t>(row)].key);
  }
  return ticked;
}

void VaryTable::ShowFitted(const std::string& key, const std::string& text) {
  // Every row whose key matches is updated; an unknown key changes nothing.
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    if (keys_[row].key == key) item(static_cast<int>(row), 3)->setText(ToQString(text));
  }
}

void VaryTable::ClearFitted() {
  for (int row = 0; row < rowCount(); ++row) item(row, 3)->setText({});
}

FitOptionControls::FitOptionControls(QWidget* parent) : row_(new QHBoxLayout) {
  baseline_ = new QCheckBox(QStringLiteral("Fit a constant baseline"), parent);
  baseline_->setObjectName(QStringLiteral("BaselineCheckBox"));
  row_->addWidget(baseline_);
  row_->addStretch();
  row_->addWidget(new QLabel(QStringLiteral("Range"), parent));
  low_ = new QLineEdit(parent);
  low_->setObjectName(QStringLiteral("RangeLow"));
  high_ = new QLineEdit(parent);
  high_->setObjectName(QStringLiteral("RangeHigh"));
  for (QLineEdit* edit : {low_, high_}) {
    edit->setPlaceholderText(QStringLiteral("whole spectrum"));
    edit->setMaximumWidth(110);
  }
  row_->addWidget(low_);
  row_->addWidget(new QLabel(QStringLiteral("to"), parent));
  row_->addWidget(high_);
  row_->addWidget(new QLabel(QStringLiteral("Hz, or ppm with its unit (6.7ppm)"), parent));
}

void FitOptionControls::Read(fitting::FitOptions& options, double sf) const {
  options.baseline = baseline_->isChecked();
  options.ranges.clear();
  const QString low = low_->text().trimmed(), high = high_->text().trimmed();
  // With both ends empty the range list stays cleared and the whole spectrum is fitted.
  if (low.isEmpty() && high.isEmpty()) return;
  if (low.isEmpty() || high.isEmpty()) throw engine::Error("A range needs both ends, or neither for the whole spectrum");
  // A braced list is evaluated left to right, so an error in the low end is reported before the
  // high end is read.
  options.ranges = {std::pair{RangeEnd(low_, "The fit range's low end", sf),
                              RangeEnd(high_, "The fit range's high end", sf)}};
}

ProgressShown FitProgressShown(const fitting::FitProgress& p) {
  // At least one stage keeps the maximum positive. within is 0 at iteration 0, 50 at 5 and 90 at
  // 45, and it is capped at 99 so that a stage never fills its own part.
  const int stages = std::max(p.stages, 1);
  const int within = 100 * p.iteration / (p.iteration + 5);
  // Stage 2 of 3 at iteration 5 gives 100 + 50 = 150 out of 300; the stage is clamped to 1..stages
  // first.
  return {QStringLiteral("Stage %1 of %2 (broadening %3 Hz), iteration %4, rms %5")
              .arg(p.stage)
              .arg(p.stages)
              .arg(p.broadening, 0, 'g', 3)
              .arg(p.iteration)
              .arg(p.rms, 0, 'g', 4),
          100 * (std::clamp(p.stage, 1, stages) - 1) + std::min(within, 99), 100 * stages};
}

QHBoxLayout* FitProgressRow(QWidget* parent, std::string_view name, QProgressBar*& bar, QLabel*& status) {
  auto* row = new QHBoxLayout;
  bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())) + QStringLiteral("Progress"));
  // With a range of 0 to 1 at value 0, the bar shows as empty until progress is set.
  bar->setRange(0, 1);
  bar->setValue(0);
  status = new QLabel(parent);
  status->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())) + QStringLiteral("Status"));
  status->setWordWrap(true);  // a fit that does not explain the data says so here at length
  row->addWidget(bar);
  row->addWidget(status, 1);
  return row;
}

}  // namespace app
