// The main window of polylex, the N-spin program (two to five spins, up to
// eight in groups of equivalent spins): the
// family's window (app/run_window.h) with a spin-count selector, grids of
// the spins and pairs, and the choice of what is observed. The grids' cells
// are edits like every other parameter edit of the family: a text is taken
// when the cell is left, a text that is not a number is reported with the
// cell named and the value in use, and marked; Enter runs Calculate.
// Changing N shows or hides the rows of the spins and pairs beyond it; their
// values stay. A group of equivalent spins (EQ) is one row of each grid, its
// first spin's, whose values the other members take. The "Exchange" tab
// holds the chemical exchange: the permutation of the spins and its rate,
// the number of sites and, with two, site B's population, rate, spin map and
// grids of shifts and couplings, each cell empty while it takes site A's
// value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run_window.h"

class QComboBox;
class QSpinBox;
class QTableWidget;

namespace app {

// The control names of the observation choice on the "H1" tab and of the
// spin-count selector.
inline constexpr std::string_view kObserveChoice = "ObserveChoice";
inline constexpr std::string_view kObserveElements = "ObserveElements";
inline constexpr std::string_view kSpinCount = "Nt";
// The selector of the number of sites on the "Exchange" tab.
inline constexpr std::string_view kSiteCount = "SITESt";

class PolylexWindow final : public RunWindow {
 public:
  PolylexWindow();
  ~PolylexWindow() override;

  void SpinCountChange();  // NtChange: the rows of N shown, the others hidden
  void SiteCountChange();  // SITEStChange: site B's controls in use with two sites

 protected:
  std::string KeyText(std::string_view key) const override;
  void SetKeyText(std::string_view key, const std::string& text) override;
  engine::Observation ObservationNow() const override;
  void ShowObservation(const engine::Observation& observation) override;
  double PointWeight() const override;
  std::string CaptionOf(std::string_view key) const override;

 private:
  void AddSpinCount(QWidget* sheet);
  void AddSiteCount(QWidget* sheet);
  // A grid of the keys prefix + spin or pair + suffix ("V3", "J24B").
  void AddGrid(QWidget* sheet, std::string_view name, bool pairs, int left, int top,
               const std::vector<std::string_view>& prefixes, std::string_view suffix = {});
  // Site B's shifts and couplings show site A's texts while they have none
  // of their own.
  void ShowSiteA(const std::string& key);
  void AddObservation(QWidget* sheet);
  void ShowRows();
  engine::ParameterSet GroupedValues() const;
  void FollowGroup(const std::string& key);

  std::vector<QTableWidget*> grids_;
  QSpinBox* spinCount_ = nullptr;
  QSpinBox* siteCount_ = nullptr;
  // Site B's controls: its grids, shown with two sites, and its population,
  // rate and spin map, which one site leaves greyed.
  std::vector<QWidget*> siteBGrids_, siteBEdits_;
  QComboBox* observeChoice_ = nullptr;
  platform::Edit* observeElements_ = nullptr;
};

}  // namespace app
