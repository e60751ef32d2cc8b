// Run parameters as data: one table row per field, shared by the window (edits,
// labels, hints), the update handlers, the first-run intake, the log and cwnmr.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/conversions.h"

namespace engine {

enum class ParameterTab { H0, H1, HR };

template <class Parameters>
struct ParameterField {
  std::string_view key;          // "VA": the field, the log key and the cwnmr key
  std::string_view edit;         // "VAt"
  ParameterTab tab;
  std::string_view caption;      // text of the label above the edit
  std::string_view unit;         // unit written after the value, "" for a pure number
  std::string_view defaultText;  // initial text of the edit
  std::string_view hint;         // tool tip, "" for none
  bool nearZero;                 // the update handler replaces |value| < 1e-6 by 1e-5
  bool onChange;                 // handler bound to the change event as well as the exit event
  double Parameters::*value;
};

// The update handler of a parameter edit is named after it: VAt -> VAtChange.
inline std::string UpdateHandlerName(std::string_view edit) { return std::string(edit) + "Change"; }

template <class Parameters>
const ParameterField<Parameters>* FindByEdit(std::span<const ParameterField<Parameters>> fields,
                                             std::string_view edit) {
  for (const auto& field : fields) {
    if (field.edit == edit) return &field;
  }
  return nullptr;
}

template <class Parameters>
const ParameterField<Parameters>* FindByKey(std::span<const ParameterField<Parameters>> fields,
                                            std::string_view key) {
  for (const auto& field : fields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

// Update handler of one edit: an empty text changes nothing; a text that is not
// a number raises ConversionError and leaves the field as it was. Values
// strictly between -1e-6 and 1e-6 become +1e-5 where the near-zero rule
// applies: the relaxation and coupling terms must not vanish exactly, or the
// system may become singular.
template <class Parameters>
void ApplyEditText(const ParameterField<Parameters>& field, Parameters& parameters, std::string_view text) {
  if (text.empty()) return;
  double value = TextToFloat(text);
  if (field.nearZero && value > -1e-6 && value < 1e-6) value = 1e-5;
  parameters.*field.value = value;
}

}  // namespace engine
