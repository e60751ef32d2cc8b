// The two long runs of the Run menu, each in a dialog that stays beside the
// main window: Fit… (fit the simulation to the measured spectrum) and
// Scan… (one run for each of a series of values of a parameter). Both work
// off the user-interface thread, report their progress and can be
// cancelled; the window stays responsive meanwhile.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_parts.h"
#include "engine/spectrum_table.h"
#include "fitting/fit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace app {

// A fit taken on the user-interface thread (start values from the edits,
// the observation, the measured spectrum), to run on any thread.
using FitJob = std::function<fitting::FitResult(const fitting::FitOptions&)>;

// What the fit dialog needs of the main window.
struct FitHost {
  std::function<std::vector<FitKey>()> keys;
  // Throws engine::Error (a bad edit, a bad list) before anything runs.
  std::function<FitJob(const std::vector<std::string>& vary)> prepare;
  // Apply: the fitted values into the edits, the fit shown on the plot.
  std::function<void(const fitting::FitResult&)> apply;
  // What a fit starts from now (the measured spectrum, the parameters), as
  // a text to compare: a result belongs to the start it was fitted from.
  std::function<std::string()> start;
  // The spectrometer frequency (MHz; 0 unknown) that reads a range in ppm.
  std::function<double()> spectrometerFrequency = [] { return 0.0; };
};

class FitDialog : public QDialog {
 public:
  FitDialog(QWidget* parent, FitHost host);
  ~FitDialog() override;

  // Lists the parameters again, from the edits as they are now; a result
  // fitted from another start (another measured spectrum, other
  // parameters) is cleared.
  void Refresh();
  bool Running() const { return job_.Running(); }
  const std::optional<fitting::FitResult>& Result() const { return result_; }

 private:
  void StartFit();
  void CancelFit();
  void Finished(std::optional<fitting::FitResult> result, const std::string& error, bool cancelled);
  void ShowFitted();
  void ApplyResult();
  // Whether the result still belongs to the start; clears it when not.
  bool ResultBelongsToStart();

  FitHost host_;
  VaryTable* table_;
  std::unique_ptr<FitOptionControls> options_;  // made after the table: Tab reaches it next
  QProgressBar* progress_;
  QLabel* status_;
  QPlainTextEdit* report_;
  QPushButton* fit_;
  QPushButton* cancel_;
  QPushButton* apply_;
  std::optional<fitting::FitResult> result_;
  std::string resultStart_;  // what the result was fitted from
  BackgroundJob job_{this};  // last: stopped before the controls it reports to go
};

// The spectra of a scan's completed runs, copied out of their programs.
struct ScanStack {
  std::string key;
  std::vector<double> values;                  // of the runs that completed
  std::vector<std::string> valueTexts;         // their texts, as the scan named them: "2.5"
  std::vector<std::vector<std::pair<std::string, std::string>>> labels;  // RunLabels of each run's values
  double sf = 0;                               // the spectrometer frequency of the runs (MHz)
  std::vector<std::vector<double>> frequency;  // each run's sweep
  std::vector<std::vector<double>> intensity;
  std::unique_ptr<engine::SpectrumTable> firstTable;  // the first run's table, for the plot
  std::vector<std::string> failures;           // "RT=0: Floating point division by zero"
};

using ScanJob = std::function<ScanStack(const std::atomic<bool>& cancel, const std::function<void(std::size_t)>& done)>;

struct ScanHost {
  std::function<std::vector<FitKey>()> keys;  // the parameters a scan may run through
  // Throws engine::Error for a bad text (an edit or the range) before anything runs.
  std::function<ScanJob(const std::string& key, const std::string& from, const std::string& to, int count,
                        bool logarithmic)>
      prepare;
  // The finished stack: shown in the plot window.
  std::function<void(ScanStack)> show;
};

class ScanDialog : public QDialog {
 public:
  ScanDialog(QWidget* parent, ScanHost host);
  ~ScanDialog() override;
  void Refresh();
  bool Running() const { return job_.Running(); }

 private:
  void StartScan();
  void Finished(std::optional<ScanStack> stack, const std::string& error);

  ScanHost host_;
  std::vector<FitKey> keys_;
  QComboBox* key_;
  QLineEdit* from_;
  QLineEdit* to_;
  QSpinBox* count_;
  QCheckBox* logarithmic_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* run_;
  QPushButton* cancel_;
  BackgroundJob job_{this};
};

// What the fit asks for before anything else.
inline constexpr const char* kOpenMeasuredFirst = "Open a measured spectrum first (File, Open Measured Spectrum…)";

// Shows the window's dialog beside it, made at the first call: the
// parameters are listed afresh from the edits each time.
void ShowFitDialog(QWidget* window, FitDialog*& dialog, FitHost host);
void ShowScanDialog(QWidget* window, ScanDialog*& dialog, ScanHost host);

}  // namespace app
