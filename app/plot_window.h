// The plot window "NMR PLot": hidden until Plot shows it, modal and
// maximised over the main window. It has no controls: every paint draws the
// plot anew on the whole client area, from the state as it is then.
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>

#include "display/canvas.h"

namespace app {

// Where the plot window goes when the user restores it from maximised: four
// fifths of the screen's free area each way, centred.
QRect RestoredPlotGeometry(const QRect& available);

class TForm2 : public QDialog {
 public:
  explicit TForm2(QWidget* parent = nullptr);

  // What a paint draws; nothing until it is set.
  void SetDrawing(std::function<void(display::Canvas&)> drawing) { drawing_ = std::move(drawing); }

  // Opens the window maximised and returns when the user has closed it.
  void ShowModal();

  // The paint handler: the plot on the client area.
  void FormCreate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(display::Canvas&)> drawing_;
  bool failureReported_ = false;  // one error box per showing, not one per paint
};

}  // namespace app
