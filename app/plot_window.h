// The plot window "NMR PLot": hidden until Plot shows it, maximised over the
// main window. Its first view is the designed plot of the last spectrum; on
// top of that it is a spectrum viewer: zoom and pan, a read-out under the
// cursor, peak marks, held traces to compare runs, image export and copy.
// Every paint shows the plot of the main window's state as it is then,
// drawn anew when anything it shows has changed.
//
// Using it: drag with the left button to enlarge a rectangle; the wheel
// zooms the frequency axis about the cursor, with Ctrl the intensity axis;
// drag with the middle button or with Shift to pan; Home, a double click or
// "Reset View" return to the designed view, Backspace to the view before.
// A click on a peak marks it. The menu bar and the right button offer the
// commands below.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/held_traces.h"
#include "display/plot_types.h"
#include "engine/plot_settings.h"
#include "engine/spectrum_table.h"
#include "platform/override.h"

class QAction;
class QLabel;

namespace app {

// Where the plot window goes when the user restores it from maximised: four
// fifths of the screen's free area each way, centred.
QRect RestoredPlotGeometry(const QRect& available);

// The values a run was made with: KEY and the text of its value, in the
// program's order of keys.
using ParameterTexts = display::ParameterTexts;

// What the plot window shows, as the main window has it now: the last run's
// table, the plot settings (Normalise as Plot last set it) and the plot
// inputs of the window surface, with a measured spectrum among the further
// traces when one is open; and the values of the last run, which tell a
// held run from it.
//
// The settings and the inputs' own values are compared at every paint; the
// traces are not: the main window says when they change (AfterCalculate
// after a run, a fit or a scan; Redraw for a measured spectrum).
struct PlotContent {
  const engine::SpectrumTable* table = nullptr;
  engine::PlotSettings settings;
  display::PlotInputs inputs;
  ParameterTexts parameters{};
};

// The size question of "Save Image…": a small dialog, or a test's answer.
class ImageSizeQuestion {
 public:
  virtual ~ImageSizeQuestion() = default;
  // Width and height of the image in pixels, starting from `proposed` (the
  // plot's size in the window); nothing when the user cancels.
  virtual std::optional<QSize> AskImageSize(QWidget* parent, QSize proposed) = 0;
};
// Puts another ImageSizeQuestion in force for its lifetime.
using ImageSizeQuestionOverride = platform::Override<ImageSizeQuestion>;

class TForm2 : public QDialog {
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // What a paint draws, asked for at every paint; nothing until it is set.
  void SetContent(std::function<PlotContent()> content);
  // The content's traces changed without a Calculate (a measured spectrum
  // opened or cleared): the next paint draws them anew.
  void Redraw();
  // The main window's "Export Spectrum…", offered in the window's menu too.
  void SetExportSpectrum(std::function<void()> exportSpectrum);
  // The main window's peak list of the trace shown ("Peaks…").
  void SetPeakList(std::function<void()> peakList);

  // Opens the window maximised, beside the main window, which stays usable.
  // A window that was closed opens with the designed view; one that is open
  // is brought to the front as it is.
  void ShowPlot();

  // The paint handler of the plot area: the plot, then the crosshair.
  void FormCreate();

  // Called by the main window just before a Calculate replaces the table:
  // with Hold on, the spectrum shown now is kept as a reference trace.
  void BeforeCalculate();
  // Called after every Calculate, also one that failed or one run while the
  // window is hidden: draws the new table (the view stays), takes note of
  // the run's values and says in the legends of the held runs what differs
  // from them; the marks of the replaced spectrum go.
  void AfterCalculate();
  // The option "Recalculate on change" of the window's menu.
  bool RecalculateOnChange() const;
  // Whether "ppm axis" is on and offered (SF known): the printed page follows it.
  bool PpmAxis() const;
  // A line in the window's status line (the live recalculation reports there).
  void ShowStatus(const std::string& text);

  // What the window shows now, drawn on `canvas`: the view, the measured and
  // held traces, the marks; not the crosshair. Where the plot went, or
  // nothing when there is no spectrum to draw. Throws what DrawPlot throws.
  std::optional<display::PlotFrame> DrawView(display::Canvas& canvas) const;

  // The view shown: nothing for the designed full view.
  const std::optional<display::PlotView>& View() const;
  // Shows `view` (nothing: the designed view), the view before it kept for
  // Backspace. A view beyond the zoom limits is refused with a note in the
  // status line; false then.
  bool SetView(const std::optional<display::PlotView>& view);
  void ResetView();     // Home, double click, "Reset View"
  void PreviousView();  // Backspace

  const std::vector<display::HeldTrace>& HeldTraces() const;
  // The marks as drawn now (intensities as the axis reads them).
  std::vector<display::PeakMark> Marks() const;

  // The menu commands.
  void SaveImage();
  void CopyImage();
  void ClearHeld();
  void ClearMarks();

  // The widget the plot is drawn on, and the window's actions by name
  // ("SaveImage", "CopyImage", "ExportSpectrum", "PeakList", "ResetView",
  // "PreviousView", "Hold", "ClearHeld", "ClearMarks", "PpmAxis",
  // "RecalculateOnChange").
  QWidget* PlotArea() const;
  QAction* Action(const char* name) const;
  // The two parts of the status line: the read-out and the notes.
  QLabel* ReadOut() const;
  QLabel* Status() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Viewer;
  class Area;
  Viewer* viewer_;  // the controls and the state of the viewer: views, held traces, marks
};

// Runs a Calculate beside the plot window: where the window is shown, it is
// told before the new table replaces the one it shows (it may hold it as a
// reference); shown or not, it is told after, also when the run fails.
// Returns the run's time in milliseconds.
double CalculateBeside(TForm2* plotWindow, const std::function<void()>& calculate);

}  // namespace app
