// The parts that the dialogs of the long runs share: the list of parameters
// a fit may vary, the baseline and range of a fit, the progress of a fit's
// stages as a bar reads it, and the job that runs off the user-interface
// thread and hands its end back to it.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fitting/fit.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace app {

// A parameter the fit may vary, as the dialog lists it.
struct FitKey {
  std::string key;
  std::string caption;    // of its edit's label
  std::string startText;  // its edit's text when the dialog opened
};

// The parameters a fit may vary, a "vary" box each, with the caption of
// its edit, its start and, after a fit, the fitted value with its error.
class VaryTable : public QTableWidget {
 public:
  VaryTable(QWidget* parent, const char* name);
  // Lists `keys`, keeping the ticks of the keys listed before; the fitted
  // column is emptied.
  void List(std::vector<FitKey> keys);
  const std::vector<FitKey>& Keys() const { return keys_; }
  // The ticked keys, in the order of the list.
  std::vector<std::string> Ticked() const;
  void ShowFitted(const std::string& key, const std::string& text);
  void ClearFitted();

 private:
  std::vector<FitKey> keys_;
};

// The number in a field of a dialog; a text that is not one is refused
// with the field named.
double FieldNumber(const QLineEdit* edit, std::string_view field);

// A constant baseline and a range of the fit, in a row of their own.
class FitOptionControls {
 public:
  explicit FitOptionControls(QWidget* parent);
  QHBoxLayout* Row() const { return row_; }
  // The baseline and range into `options`; a range end that is not a
  // frequency is refused with the field named. `sf` (MHz; 0 unknown) reads
  // an end given in ppm.
  void Read(fitting::FitOptions& options, double sf) const;

 private:
  QHBoxLayout* row_;
  QCheckBox* baseline_;
  QLineEdit* low_;
  QLineEdit* high_;
};

// Where a fit is, as the dialogs show it: the words, and the bar's value
// out of `maximum`. Each stage is a hundredth part of the bar per step; the
// iterations of a stage fill its part ever more slowly, as no count of them
// is known beforehand, so that the bar moves with every report.
struct ProgressShown {
  QString text;
  int value = 0;
  int maximum = 100;
};
ProgressShown FitProgressShown(const fitting::FitProgress& progress);

// A fit's progress bar, empty, with its status line to the right, named
// NAMEProgress and NAMEStatus; the row goes under the dialog's options.
QHBoxLayout* FitProgressRow(QWidget* parent, std::string_view name, QProgressBar*& bar, QLabel*& status);

// One job at a time on a thread of its own. Its result, or the text of the
// error that ended it, is handed to `finished` on the owner's thread; a job
// that ends by fitting::FitCancelled says so. The owner starts a job only
// when none runs, and stops it (it is told to cancel, and waited for) before
// it goes.
class BackgroundJob {
 public:
  explicit BackgroundJob(QObject* owner) : owner_(owner) {}
  ~BackgroundJob() { Stop(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool Running() const { return thread_.joinable() && !finished_; }
  // The flag the job polls; set by Cancel.
  const std::atomic<bool>& Cancelled() const { return cancelled_; }
  void Cancel() { cancelled_ = true; }
  void Stop() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Runs `update` on the owner's thread (the job's progress).
  void Post(std::function<void()> update) const {
    QMetaObject::invokeMethod(owner_, std::move(update), Qt::QueuedConnection);
  }

  template <class Result>
  using Finished = std::function<void(std::optional<Result> result, const std::string& error, bool cancelled)>;

  template <class Result>
  void Start(std::function<Result()> job, Finished<Result> finished) {
    Stop();
    cancelled_ = false;
    finished_ = false;
    thread_ = std::thread([this, job = std::move(job), finished = std::move(finished)] {
      auto result = std::make_shared<std::optional<Result>>();
      std::string error;
      bool cancelled = false;
      try {
        *result = job();
      } catch (const fitting::FitCancelled& e) {
        error = e.what();
        cancelled = true;
      } catch (const std::exception& e) {
        error = e.what();
      }
      Post([this, result, error, cancelled, finished] {
        if (thread_.joinable()) thread_.join();
        finished_ = true;
        finished(std::move(*result), error, cancelled);
      });
    });
  }

 private:
  QObject* owner_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
  bool finished_ = true;
};

// Shows the window's dialog beside it, made at the first call; it lists
// the parameters afresh from the edits each time.
template <class Dialog, class Host>
void ShowRunDialog(QWidget* window, Dialog*& dialog, Host host) {
  if (dialog == nullptr) dialog = new Dialog(window, std::move(host));
  dialog->Refresh();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace app
