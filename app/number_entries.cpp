#include "app/number_entries.h"

#include <QLineEdit>
#include <stdexcept>

#include "display/plot_options.h"
#include "engine/conversions.h"
#include "engine/partial_number.h"
#include "platform/controls.h"

namespace app {

std::string CaptionInMessage(std::string_view caption) {
  const auto first = caption.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(caption.substr(first, caption.find_last_not_of(' ') - first + 1));
}

NumberEntries::NumberEntries(std::function<bool()> intakePending, std::function<void()> changeCompleted)
    : intakePending_(std::move(intakePending)), changeCompleted_(std::move(changeCompleted)) {}

NumberEntries::Entry& NumberEntries::Add(platform::Edit* edit, std::string_view caption, bool integer,
                                         std::function<std::string()> valueInUse) {
  Entry& entry = entries_[edit->objectName().toStdString()];
  entry.edit = edit;
  entry.caption = CaptionInMessage(caption);
  entry.integer = integer;
  entry.valueInUse = std::move(valueInUse);
  // Whatever changes the text: an edit that holds a number again loses its
  // mark, and a new text may be reported again.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [&entry] {
    entry.reported.reset();
    if (entry.edit->IsMarkedRejected() && HoldsNumber(entry, entry.edit->Text())) entry.edit->ClearRejected();
  });
  return entry;
}

void NumberEntries::BindParameter(Entry& entry, std::string_view handler, bool onChange,
                                  std::function<void(std::string_view)> store, const std::function<void()>& enter) {
  entry.handled = true;
  entry.storesOnExit = true;
  entry.store = std::move(store);
  platform::Edit* edit = entry.edit;
  edit->BindExit(handler, [this, &entry] { Edited(entry, EditEvent::Exit); });
  if (onChange) edit->BindChange(handler, [this, &entry] { Edited(entry, EditEvent::Change); });
  edit->BindEnter([this, &entry, enter] {
    Edited(entry, EditEvent::Enter);
    enter();
  });
}

void NumberEntries::BindPlotNumber(Entry& entry, const display::PlotNumberOption& option,
                                   std::function<void(std::string_view)> store) {
  entry.handled = true;
  entry.storesOnExit = option.onExit;
  entry.store = std::move(store);
  platform::Edit* edit = entry.edit;
  edit->BindChange(option.handler, [this, &entry] { Edited(entry, EditEvent::Change); });
  if (option.onExit) {
    edit->BindExit(option.handler, [this, &entry] { Edited(entry, EditEvent::Exit); });
  } else {
    // The change handler waits while a number is still being typed; leaving
    // the edit is when a text that never became one is reported.
    edit->BindLeaveCheck([this, &entry] { Edited(entry, EditEvent::Exit); });
  }
}

NumberEntries::Entry& NumberEntries::operator[](std::string_view edit) {
  const auto it = entries_.find(edit);
  if (it == entries_.end()) throw std::logic_error("the window has no number edit " + std::string(edit));
  return it->second;
}

const NumberEntries::Entry* NumberEntries::Find(std::string_view edit) const {
  const auto it = entries_.find(edit);
  return it == entries_.end() ? nullptr : &it->second;
}

// An empty text stores nothing and says nothing: the user is between two
// numbers. On a keystroke, a text that typing more can still make a number
// waits for it; one that nothing can mend is reported at once. Leaving
// reports a text that is not a number once; Enter, every time.
void NumberEntries::Edited(Entry& entry, EditEvent event) {
  const std::string text = entry.edit->Text();
  if (text.empty()) return;
  const engine::NumberSyntax syntax = entry.integer ? engine::IntegerSyntax(text) : engine::FloatSyntax(text);
  if (event == EditEvent::Change && syntax == engine::NumberSyntax::Incomplete) return;
  try {
    if (event == EditEvent::Change || entry.storesOnExit) {
      entry.store(text);
    } else {
      Convert(entry, text);  // no handler on leaving: the change handler has stored every number already
    }
  } catch (const engine::ConversionError& error) {
    if (event == EditEvent::Exit && entry.reported == text) return;  // shown already; the mark stays
    Reject(entry, error.what());
  }
  entry.reported.reset();
  entry.edit->ClearRejected();
  if (event == EditEvent::Exit && entry.handled) changeCompleted_();
}

void NumberEntries::LeaveFocused(const QWidget* focused) {
  for (auto& [name, entry] : entries_) {
    if (entry.edit == focused && entry.handled) Edited(entry, EditEvent::Enter);
  }
}

void NumberEntries::RejectIntakeFault(std::string_view edit, const engine::ConversionError& error) {
  const auto it = entries_.find(edit);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  // Only the conversion of that edit's own text: the message names the text.
  try {
    Convert(entry, entry.edit->Text());
  } catch (const engine::ConversionError& own) {
    if (std::string_view(own.what()) == error.what()) Reject(entry, error.what());
  }
}

void NumberEntries::Convert(const Entry& entry, std::string_view text) {
  if (entry.integer) {
    engine::TextToInt32(text);
  } else {
    engine::TextToFloat(text);
  }
}

bool NumberEntries::HoldsNumber(const Entry& entry, std::string_view text) {
  try {
    Convert(entry, text);
    return true;
  } catch (const engine::ConversionError&) {
    return false;
  }
}

// The edit is marked, and its error raised with a second line that names the
// field and says which value the next run uses; the tool tip says the same
// beside the field. Before the first run has taken its inputs, the next
// Calculate reads the edit itself and needs a number there; afterwards the
// value stored last stays in use.
void NumberEntries::Reject(Entry& entry, const std::string& message) {
  const std::string number = entry.integer ? "whole number" : "number";
  std::string nextRun, note;
  if (intakePending_()) {
    nextRun = "Calculate needs a " + number + " in " + entry.caption;
    note = "Calculate needs a " + number + " here";
  } else {
    const std::string value = entry.valueInUse();
    nextRun = entry.caption + " keeps " + value;
    note = "In use: " + value;
  }
  entry.edit->MarkRejected(note);
  entry.reported = entry.edit->Text();
  throw engine::ConversionError(message + "\r\n" + nextRun);
}

}  // namespace app
