// The number edits of a main window: the parameters and the numeric plot
// options. Each edit's update handler stores its text; a text that is not a
// number (or none) leaves the value that was in use before the user started
// typing, is reported with the field named and that value, and marks the
// edit until it holds a number again.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/errors.h"

class QWidget;

namespace platform {
class Edit;
}  // namespace platform

namespace app {

// How a number edit's text reached its handler.
enum class EditEvent {
  Change,  // a keystroke: a text on its way to a number ("-", "1e") waits for the next one
  Exit,    // the focus left the edit: a text that is not a number is reported, once per text
  Enter,   // Return in the edit, or a command of the Run menu: a bad text is reported every time
};

// A caption as a message or a list names it: without the blanks some
// captions carry at their ends.
std::string CaptionInMessage(std::string_view caption);

// The number edits of one window by name, with their handlers.
class NumberEntries {
 public:
  struct Entry {
    platform::Edit* edit = nullptr;
    std::string caption;        // of its label, for messages
    bool integer = false;       // a whole number (plot options) or a float (parameters)
    bool handled = false;       // has an update handler (the two-spin offsets have none)
    bool storesOnExit = false;  // its update handler is bound to the exit event
    std::function<void(std::string_view)> store;  // the update handler's work; throws ConversionError
    std::function<double()> value;                // the value in use, as the next run would use it
    std::function<void(double)> restore;          // puts a value back into use
    // The value in use when the user started typing in the edit: the numbers
    // that the change handler stores on the way are provisional until the
    // edit is left with a number.
    std::optional<double> beforeTyping;
    std::optional<std::string> reported;  // the text whose error has been shown
    // An edit of another kind of text than a number (groups of spins
    // "123,45"): its own conversion (throws ConversionError), the text of a
    // value, and what the messages call its text.
    std::function<void(std::string_view)> convert;
    std::function<std::string(double)> show;
    std::string noun;
  };

  // What the entries ask of their window: whether the next Calculate reads
  // every edit afresh (before the first run, after a file or a fit was
  // taken in), and what follows a completed change of a number.
  NumberEntries(std::function<bool()> readEveryEdit, std::function<void()> changeCompleted);

  // An edit that holds a number: `value` reads the value in use, `restore`
  // puts one back when a text is refused. It has no update handler until one
  // of the Bind calls gives it one.
  Entry& Add(platform::Edit* edit, std::string_view caption, bool integer, std::function<double()> value,
             std::function<void(double)> restore);
  // A parameter's update handler ("VAtChange"): bound to the exit event,
  // and with `onChange` to every keystroke as well. Enter takes the text as
  // leaving the edit does, then runs `enter` (Calculate).
  void BindParameter(Entry& entry, std::string_view handler, bool onChange,
                     std::function<void(std::string_view)> store, const std::function<void()>& enter);
  // A numeric plot option's update handler ("PenSizetChange"): bound to
  // every keystroke, and to the exit event with `onExit`.
  void BindPlotNumber(Entry& entry, std::string_view handler, bool onExit,
                      std::function<void(std::string_view)> store);

  // The entry of an edit; a logic error for an edit that holds no number.
  Entry& operator[](std::string_view edit);
  // The entry of an edit, or nullptr.
  const Entry* Find(std::string_view edit) const;

  // The update handler's work for an event of the edit.
  void Edited(Entry& entry, EditEvent event);
  // A command from the keyboard or the menu leaves the focused edit first, as
  // a click on a button does; a text there that is not a number raises its
  // error, and the command does not run.
  void LeaveFocused(const QWidget* focused);
  // After the first Calculate's reading of every edit stopped at the text
  // of a number edit: it is reported like a text left in the edit (named,
  // with what happens next, and marked) and thrown as such.
  [[noreturn]] void RejectRead(std::string_view edit, const engine::ConversionError& error);
  void Clear() { entries_.clear(); }

 private:
  static void Convert(const Entry& entry, std::string_view text);
  static bool HoldsNumber(const Entry& entry, std::string_view text);
  static std::string ValueText(const Entry& entry);
  [[noreturn]] void Reject(Entry& entry, const std::string& message);

  std::function<bool()> readEveryEdit_;
  std::function<void()> changeCompleted_;
  std::map<std::string, Entry, std::less<>> entries_;  // nodes stay put: handlers hold references
};

}  // namespace app
