// The controls of the windows: thin Qt widgets with the classic behaviour the
// programs rely on. Every control has a fixed place in pixels on its parent
// and the control name as its object name; every event handler runs through
// RunHandler. The name of the handler bound to an event is kept as a property
// of the control ("OnExit" = "VAtChange"), so the bindings stay visible.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"

class QAction;
class QMenu;
class QMenuBar;

namespace platform {

// Place of a control on its parent, in pixels. A width of 0 lets a label
// size itself to its caption.
struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// The colours of the designed controls: labels by the kind of their
// parameter, edits and boxes by what they hold.
enum class Colour { Lime, Yellow, Red, Aqua, Fuchsia, SkyBlue };
using OptionalColour = std::optional<Colour>;

inline constexpr const char* kOnExit = "OnExit";
inline constexpr const char* kOnChange = "OnChange";
inline constexpr const char* kOnClick = "OnClick";

QColor ColourOf(Colour colour);

// "MS Sans Serif" 8 pt where it is installed, else the platform's sans-serif
// at 8 pt.
QFont ClassicFont();

// Paints the widget's background in the platform's standard button-face
// colour.
void UseButtonFace(QWidget* widget);

QString ToQString(std::string_view text);

// A label filled with its colour (opaque) or, without one, drawn on the
// background of its parent.
class Label : public QLabel {
 public:
  Label(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds, OptionalColour colour);
};

// An edit with two events: exit, when the keyboard focus leaves it for
// another control (every time, whether or not the text changed), and change,
// on every change of its text. Enter (Return or the keypad's Enter) runs its
// own handler where one is bound.
class Edit : public QLineEdit {
 public:
  Edit(QWidget* parent, std::string_view name, std::string_view text, Bounds bounds, OptionalColour colour,
       std::string_view hint);

  void BindExit(std::string_view handlerName, Handler handler);
  void BindChange(std::string_view handlerName, Handler handler);
  void BindEnter(Handler handler);
  // Runs where an exit handler would, for an edit that has none: an edit whose
  // change handler waits for a complete number checks its text on leaving.
  void BindLeaveCheck(Handler handler);
  std::string Text() const;

  // A text that was rejected stays marked until the edit holds a number
  // again: a red frame (the designed fill and font kept) and `note` after
  // the designed hint in the tool tip.
  void MarkRejected(std::string_view note);
  void ClearRejected();
  bool IsMarkedRejected() const { return rejected_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Handler onExit_;
  Handler onEnter_;
  QString hint_;
  bool rejected_ = false;
};

// A button; Enter (Return or the keypad's Enter) on it presses it, as Space does.
class Button : public QPushButton {
 public:
  Button(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds);
  void BindClick(std::string_view handlerName, Handler handler);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A check box; its click event fires after the state has changed. Its colour
// fills a band as high as its caption line across the whole width: boxes on
// the "Density Matrix" tab stand closer than their height, and a fill of the
// whole rectangle would hide the caption of the neighbour.
class CheckBox : public QCheckBox {
 public:
  CheckBox(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds, OptionalColour colour,
           std::string_view hint, bool checked);
  void BindClick(std::string_view handlerName, Handler handler);
  // The colour of the box, if it has one (tests read it here).
  std::optional<QColor> Colour() const { return colour_; }
  QRect ColourBand() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> colour_;
};

// A raised panel with its caption centred.
class Panel : public QLabel {
 public:
  Panel(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds, OptionalColour colour);
};

// A tab control whose pages (tab sheets) hold controls at fixed places.
class TabControl : public QTabWidget {
 public:
  TabControl(QWidget* parent, std::string_view name, Bounds bounds);
  QWidget* AddSheet(std::string_view name, std::string_view caption);
};

// A menu of the bar, opened from the keyboard by Alt and the caption's first
// letter; F10 opens the bar's first menu.
QMenu* AddMenu(QMenuBar* bar, std::string_view name, std::string_view caption);
// `shortcuts`: key sequences in portable text, separated by "; " ("F5; Ctrl+R"),
// the first shown in the menu; "" for none.
QAction* AddMenuItem(QMenu* menu, std::string_view name, std::string_view caption, std::string_view handlerName,
                     Handler handler, std::string_view shortcuts = {});

}  // namespace platform
