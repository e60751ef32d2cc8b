#include "app/number_entries.h"

#include <QLineEdit>
#include <cstdint>
#include <stdexcept>

#include "engine/conversions.h"
#include "engine/number_text.h"
#include "engine/partial_number.h"
#include "platform/controls.h"

namespace app {

std::string CaptionInMessage(std::string_view caption) {
  const auto first = caption.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(caption.substr(first, caption.find_last_not_of(' ') - first + 1));
}

NumberEntries::NumberEntries(std::function<bool()> readEveryEdit, std::function<void()> changeCompleted)
    : readEveryEdit_(std::move(readEveryEdit)), changeCompleted_(std::move(changeCompleted)) {}

NumberEntries::Entry& NumberEntries::Add(platform::Edit* edit, std::string_view caption, bool integer,
                                         std::function<double()> value, std::function<void(double)> restore) {
  Entry& entry = entries_[edit->objectName().toStdString()];
  entry.edit = edit;
  entry.caption = CaptionInMessage(caption);
  entry.integer = integer;
  entry.value = std::move(value);
  entry.restore = std::move(restore);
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

void NumberEntries::BindPlotNumber(Entry& entry, std::string_view handler, bool onExit,
                                   std::function<void(std::string_view)> store) {
  entry.handled = true;
  entry.storesOnExit = onExit;
  entry.store = std::move(store);
  platform::Edit* edit = entry.edit;
  edit->BindChange(handler, [this, &entry] { Edited(entry, EditEvent::Change); });
  if (onExit) {
    edit->BindExit(handler, [this, &entry] { Edited(entry, EditEvent::Exit); });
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

// On a keystroke, an empty text stores nothing and says nothing (the user is
// between two numbers), a text that typing more can still make a number
// waits for it, and one that nothing can mend is reported at once. The
// numbers stored while the user types are provisional: the value in use
// when the typing started is kept aside, and it is put back into use when
// the text is refused, so that a number passed on the way ("1e40" on the way
// to "1e400") never stays in use. Leaving the edit takes its text, the empty
// text included, and reports a text that is not a number once; Enter, every
// time.
void NumberEntries::Edited(Entry& entry, EditEvent event) {
  const std::string text = entry.edit->Text();
  if (event == EditEvent::Change) {
    if (text.empty()) return;
    const engine::NumberSyntax syntax = entry.integer ? engine::IntegerSyntax(text) : engine::FloatSyntax(text);
    if (syntax == engine::NumberSyntax::Incomplete) return;
    // Only the user types: a text set by the program (a file, a fit) is no
    // start of typing.
    if (!entry.beforeTyping && entry.edit->hasFocus()) entry.beforeTyping = entry.value();
  }
  try {
    if (event == EditEvent::Change) {
      entry.store(text);
    } else {
      Convert(entry, text);  // the empty text too, which the handler would pass over
      // An edit without a handler on leaving: the change handler has stored every number already.
      if (entry.storesOnExit) entry.store(text);
    }
  } catch (const engine::ConversionError& error) {
    if (entry.beforeTyping) entry.restore(*entry.beforeTyping);
    if (event != EditEvent::Change) entry.beforeTyping.reset();
    if (event == EditEvent::Exit && entry.reported == text) return;  // shown already; the mark stays
    Reject(entry, error.what());
  }
  if (event != EditEvent::Change) entry.beforeTyping.reset();
  entry.reported.reset();
  entry.edit->ClearRejected();
  if (event == EditEvent::Exit && entry.handled) changeCompleted_();
}

void NumberEntries::LeaveFocused(const QWidget* focused) {
  for (auto& [name, entry] : entries_) {
    if (entry.edit == focused && entry.handled) Edited(entry, EditEvent::Enter);
  }
}

void NumberEntries::RejectRead(std::string_view edit, const engine::ConversionError& error) {
  Reject((*this)[edit], error.what());
}

void NumberEntries::Convert(const Entry& entry, std::string_view text) {
  if (entry.convert) {
    entry.convert(text);
  } else if (entry.integer) {
    engine::TextToInt32(text);
  } else {
    engine::TextToFloat(text);
  }
}

std::string NumberEntries::ValueText(const Entry& entry) {
  const double value = entry.value();
  if (entry.show) return entry.show(value);
  return entry.integer ? std::to_string(static_cast<std::int32_t>(value)) : engine::GeneralNumberText(value);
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
// value in use before the user typed the text stays in use.
void NumberEntries::Reject(Entry& entry, const std::string& message) {
  const std::string number = !entry.noun.empty() ? entry.noun : entry.integer ? "whole number" : "number";
  std::string nextRun, note;
  if (readEveryEdit_()) {
    nextRun = "Calculate needs a " + number + " in " + entry.caption;
    note = "Calculate needs a " + number + " here";
  } else {
    const std::string value = ValueText(entry);
    nextRun = entry.caption + " keeps " + value;
    note = "In use: " + value;
  }
  entry.edit->MarkRejected(note);
  entry.reported = entry.edit->Text();
  throw engine::ConversionError(message + "\r\n" + nextRun);
}

}  // namespace app
