#include "platform/controls.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QStyle>
#include <algorithm>

namespace platform {
namespace {

void Place(QWidget* widget, std::string_view name, Bounds bounds) {
  widget->setObjectName(ToQString(name));
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void Fill(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// The whole rectangle of the control in its colour.
void FillBackground(QWidget* widget, const QColor& colour) {
  Fill(widget, widget->backgroundRole(), colour);
  widget->setAutoFillBackground(true);
}

void FillBackground(QWidget* widget, OptionalColour colour) {
  if (colour) FillBackground(widget, ColourOf(*colour));
}

void SetHint(QWidget* widget, std::string_view hint) {
  if (!hint.empty()) widget->setToolTip(ToQString(hint));
}

}  // namespace

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QColor ColourOf(Colour colour) {
  switch (colour) {
    case Colour::Lime: return QColor(0x00, 0xFF, 0x00);
    case Colour::Yellow: return QColor(0xFF, 0xFF, 0x00);
    case Colour::Red: return QColor(0xFF, 0x00, 0x00);
    case Colour::Aqua: return QColor(0x00, 0xFF, 0xFF);
    case Colour::Fuchsia: return QColor(0xFF, 0x00, 0xFF);
    case Colour::SkyBlue: return QColor(0xA6, 0xCA, 0xF0);
  }
  return {};
}

QFont ClassicFont() {
  const QString classic = QStringLiteral("MS Sans Serif");
  if (QFontDatabase::families().contains(classic)) return QFont(classic, 8);
  // The captions were fitted to a narrow bitmap face; the platform's
  // sans-serif is wider, so its condensed face is taken where it has one.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(8);
  font.setStretch(QFont::Condensed);
  return font;
}

void UseButtonFace(QWidget* widget) { FillBackground(widget, QApplication::palette().color(QPalette::Button)); }

Label::Label(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds, OptionalColour colour)
    : QLabel(ToQString(caption), parent) {
  setTextFormat(Qt::PlainText);
  Place(this, name, bounds);
  if (bounds.width == 0) {
    adjustSize();
    move(bounds.left, bounds.top);
  }
  FillBackground(this, colour);
}

Edit::Edit(QWidget* parent, std::string_view name, std::string_view text, Bounds bounds, OptionalColour colour,
           std::string_view hint)
    : QLineEdit(ToQString(text), parent), hint_(ToQString(hint)) {
  Place(this, name, bounds);
  if (colour) Fill(this, QPalette::Base, ColourOf(*colour));
  setCursorPosition(0);  // show the beginning of a text longer than the edit
  SetHint(this, hint);
}

// The frame is painted over the native one: a style sheet would replace the
// native frame and fill, and once removed it leaves the edit in the
// application's font instead of its window's.
void Edit::MarkRejected(std::string_view note) {
  setToolTip(hint_.isEmpty() ? ToQString(note) : hint_ + QLatin1Char('\n') + ToQString(note));
  rejected_ = true;
  update();
}

void Edit::ClearRejected() {
  if (!rejected_) return;
  setToolTip(hint_);
  rejected_ = false;
  update();
}

void Edit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!rejected_) return;
  constexpr int kFrame = 2;
  const QColor red(0xFF, 0x00, 0x00);
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(0, 0, r.width(), kFrame, red);
  painter.fillRect(0, r.height() - kFrame, r.width(), kFrame, red);
  painter.fillRect(0, 0, kFrame, r.height(), red);
  painter.fillRect(r.width() - kFrame, 0, kFrame, r.height(), red);
}

void Edit::BindEnter(Handler handler) { onEnter_ = std::move(handler); }

void Edit::BindLeaveCheck(Handler handler) { onExit_ = std::move(handler); }

void Edit::keyPressEvent(QKeyEvent* event) {
  if (onEnter_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    RunHandler(onEnter_);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void Edit::BindExit(std::string_view handlerName, Handler handler) {
  setProperty(kOnExit, ToQString(handlerName));
  onExit_ = std::move(handler);
}

void Edit::BindChange(std::string_view handlerName, Handler handler) {
  setProperty(kOnChange, ToQString(handlerName));
  // textChanged, not textEdited: the field follows the text whoever changes it.
  QObject::connect(this, &QLineEdit::textChanged, this, [handler = std::move(handler)] { RunHandler(handler); });
}

std::string Edit::Text() const { return text().toStdString(); }

void Edit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The exit event belongs to a move of the focus within the window. When the
  // whole window loses the focus (another window, a message box, a menu that
  // opens), the edit stays the window's focused control and nothing is
  // exited; otherwise an error box raised by this very edit would exit it
  // again.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) {
    return;
  }
  RunHandler(onExit_);
}

Button::Button(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds)
    : QPushButton(ToQString(caption), parent) {
  Place(this, name, bounds);
  setAutoDefault(false);
}

void Button::BindClick(std::string_view handlerName, Handler handler) {
  setProperty(kOnClick, ToQString(handlerName));
  QObject::connect(this, &QPushButton::clicked, this, [handler = std::move(handler)] { RunHandler(handler); });
}

// Outside a dialog a push button takes only Space; a user who has tabbed to
// Calculate expects Enter to press it too.
void Button::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

CheckBox::CheckBox(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds,
                   OptionalColour colour, std::string_view hint, bool checked)
    : QCheckBox(ToQString(caption), parent) {
  Place(this, name, bounds);
  setChecked(checked);
  if (colour) colour_ = ColourOf(*colour);
  SetHint(this, hint);
}

QRect CheckBox::ColourBand() const {
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  const int band = std::min(height(), std::max(fontMetrics().height(), indicator) + 2);
  return {0, (height() - band) / 2, width(), band};
}

void CheckBox::paintEvent(QPaintEvent* event) {
  if (colour_) QPainter(this).fillRect(ColourBand(), *colour_);
  QCheckBox::paintEvent(event);
}

void CheckBox::BindClick(std::string_view handlerName, Handler handler) {
  setProperty(kOnClick, ToQString(handlerName));
  QObject::connect(this, &QCheckBox::clicked, this, [handler = std::move(handler)] { RunHandler(handler); });
}

Panel::Panel(QWidget* parent, std::string_view name, std::string_view caption, Bounds bounds, OptionalColour colour)
    : QLabel(ToQString(caption), parent) {
  setTextFormat(Qt::PlainText);
  Place(this, name, bounds);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAlignment(Qt::AlignCenter);
  FillBackground(this, colour);
}

TabControl::TabControl(QWidget* parent, std::string_view name, Bounds bounds) : QTabWidget(parent) {
  Place(this, name, bounds);
}

QWidget* TabControl::AddSheet(std::string_view name, std::string_view caption) {
  auto* sheet = new QWidget;
  sheet->setObjectName(ToQString(name));
  addTab(sheet, ToQString(caption));
  return sheet;
}

// The menus open from the keyboard: Alt and the caption's first letter, or
// F10 for the first menu of the bar, from where the arrow keys go on.
QMenu* AddMenu(QMenuBar* bar, std::string_view name, std::string_view caption) {
  QMenu* menu = bar->addMenu(QLatin1Char('&') + ToQString(caption));
  menu->setObjectName(ToQString(name));
  if (bar->findChild<QShortcut*>(QStringLiteral("MenuKey"), Qt::FindDirectChildrenOnly) == nullptr) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    key->setObjectName(QStringLiteral("MenuKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, bar, [bar] {
      if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().front());
    });
  }
  return menu;
}

QAction* AddMenuItem(QMenu* menu, std::string_view name, std::string_view caption, std::string_view handlerName,
                     Handler handler, std::string_view shortcuts) {
  QAction* action = menu->addAction(ToQString(caption));
  action->setObjectName(ToQString(name));
  if (!shortcuts.empty()) action->setShortcuts(QKeySequence::listFromString(ToQString(shortcuts)));
  action->setProperty(kOnClick, ToQString(handlerName));
  QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)] { RunHandler(handler); });
  return action;
}

}  // namespace platform
