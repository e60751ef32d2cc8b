/*
 * Shows the real message boxes behind the Dialogs interface and chooses, on each call, between
 * them and a live DialogsOverride. ShowMessage and ShowError share one builder that differs only
 * in its icon. AskToSave builds its own box with three buttons and maps the button pressed back to
 * a SaveChoice.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace platform {
namespace {

// One instance for the whole run, returned whenever no override is active.
MessageBoxDialogs realDialogs;

// The texts use CR LF between lines; a label wants LF alone.
QString DisplayText(const std::string& text) {
  QString display = QString::fromStdString(text);
  display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return display;
}

void ShowBox(QMessageBox::Icon icon, const std::string& text) {
  // Parented to the active window, so the box stays over it.
  QMessageBox box(icon, QApplication::applicationName(), DisplayText(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  // Plain text, so characters that look like markup appear as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void MessageBoxDialogs::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void MessageBoxDialogs::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

SaveChoice MessageBoxDialogs::AskToSave(const std::string& question) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), DisplayText(question),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    // Cancel, Escape and any other result all give Cancel.
    default: return SaveChoice::Cancel;
  }
}

Dialogs& CurrentDialogs() {
  Dialogs* overriding = DialogsOverride::Active();
  return overriding != nullptr ? *overriding : realDialogs;
}

}  // namespace platform
