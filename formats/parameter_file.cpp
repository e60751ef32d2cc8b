/*
 * Reads and writes the key = value parameter files of one program, as described by a
 * ParameterSchema. SchemaOf builds that schema from an engine model: keys read as floats, as
 * integers, or through the model's own parsing, and the element box names that OBSERVE may list.
 * Parser checks the header, finds where the content ends, then checks each line against the
 * schema. FormatParameterFile runs the same checks (IsKey, Refusal, UnwritableText, box names)
 * before writing, so a written file parses back. Faults in a file throw FormatError with file and
 * line; misuse by a caller throws std::invalid_argument.
 */
#include "formats/parameter_file.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "formats/format_error.h"
#include "formats/limits.h"
#include "formats/text.h"

namespace formats {
namespace {

using detail::Quoted;
using detail::TrimBlanks;

bool Contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The first line as the writer writes it. "version 2" says that the file
// ends with the closing line; a file with the first line of the older files,
// "# duolex parameters", may end without it, with a line end.
std::string Header(const ParameterSchema& schema) { return "# " + schema.program + " parameters, version 2"; }

// Each key is preceded by a blank, so the list follows "keys are" directly. The order is floats,
// integers, group keys, then the title, label and observe keys.
std::string KeyList(const ParameterSchema& schema) {
  std::string keys;
  for (const auto* list : {&schema.floatKeys, &schema.intKeys}) {
    for (const auto& key : *list) (keys += ' ') += key;
  }
  for (const auto& parameter : schema.groupKeys) (keys += ' ') += parameter.key;
  for (const auto key : {kTitleKey, kXLabelKey, kYLabelKey, kObserveKey}) (keys += ' ') += key;
  return keys;
}

// Splits on commas and trims each item: "P11, P12Im" gives {"P11","P12Im"}, "a,,b" gives
// {"a","","b"}, and a trailing comma gives an empty last item, which Observation refuses.
std::vector<std::string_view> SplitList(std::string_view list) {
  std::vector<std::string_view> items;
  while (true) {
    const auto comma = list.find(',');
    items.push_back(TrimBlanks(list.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return items;
}

// Checks a text as its edit's conversion would read it; returns the message
// of a refusal, empty when the text converts.
const engine::Parameter* GroupKey(const ParameterSchema& schema, std::string_view key) {
  for (const auto& parameter : schema.groupKeys) {
    if (parameter.key == key) return &parameter;
  }
  return nullptr;
}

// Title, labels and OBSERVE are not keys here: they are read and written apart from the converted
// values.
bool IsKey(const ParameterSchema& schema, const std::string& key) {
  return Contains(schema.floatKeys, key) || Contains(schema.intKeys, key) || GroupKey(schema, key) != nullptr;
}

// Runs each conversion that applies to the key and discards its result, keeping only the message
// of a ConversionError or InputError. Any other exception passes through.
std::string Refusal(const ParameterSchema& schema, const std::string& key, std::string_view text) {
  try {
    if (Contains(schema.floatKeys, key)) engine::TextToFloat(text);
    if (Contains(schema.intKeys, key)) engine::TextToInt32(text);
    if (const engine::Parameter* groups = GroupKey(schema, key)) engine::ValueOfText(*groups, text);
  } catch (const engine::ConversionError& error) {
    return error.what();
  } catch (const engine::InputError& error) {
    return error.what();
  }
  return {};
}

// Holds a view of the file name and a reference to the schema; both must outlive the Parser, as
// they do in ParseParameterFile.
class Parser {
 public:
  Parser(std::string_view fileName, const ParameterSchema& schema) : file_(fileName), schema_(schema) {}

  ParameterSet Parse(std::string_view content) {
    detail::RequireText(content, file_);
    const auto lines = detail::SplitLines(content);
    if (lines.empty()) Fail(1, "the first line must be " + Quoted(Header(schema_)) + "; the file is empty", {});
    for (const auto& line : lines) {
      // Every line is checked for a carriage return before the header is looked at.
      if (line.text.find('\r') != std::string_view::npos) {
        Fail(line.number, "a carriage return inside the line", line.text);
      }
    }
    // The header decides whether the closing line is required; Closing returns the index just past
    // the last line of keys.
    const bool closed = CheckHeader(lines[0]);
    const std::size_t end = Closing(content, lines, closed);
    ParameterSet set;
    // Maps each key to the line it first appeared on, for the "again (first on line N)" message;
    // std::less<> allows lookup without building a string.
    std::map<std::string, int, std::less<>> seen;
    for (std::size_t i = 1; i < end; ++i) {
      const auto& line = lines[i];
      const std::string_view trimmed = TrimBlanks(line.text);
      if (trimmed.empty() || trimmed.front() == '#') continue;
      // The first '=' splits the line, so a value may itself hold '=': "title = a = b" gives key
      // "title" and value "a = b".
      const auto equals = line.text.find('=');
      if (equals == std::string_view::npos) Fail(line.number, "no \"=\" between key and value", line.text);
      const std::string key(TrimBlanks(line.text.substr(0, equals)));
      const std::string_view rest = line.text.substr(equals + 1);
      if (key.empty()) Fail(line.number, "no key before \"=\"", line.text);
      if (const auto it = seen.find(key); it != seen.end()) {
        Fail(line.number, key + " again (first on line " + std::to_string(it->second) + ")", line.text);
      }
      seen.emplace(key, line.number);

      if (IsKey(schema_, key)) {
        // Typed values are trimmed and checked, but stored as text, not as converted numbers.
        const std::string_view value = TrimBlanks(rest);
        if (const auto refusal = Refusal(schema_, key, value); !refusal.empty()) Fail(line.number, refusal, line.text);
        set.values.emplace_back(key, value);
      } else if (key == kTitleKey || key == kXLabelKey || key == kYLabelKey) {
        // Only the one blank that the writer puts after '=' is dropped: "title =  x " gives " x ",
        // so a written text reads back unchanged.
        std::string text(rest.starts_with(' ') ? rest.substr(1) : rest);
        // A text that the writers would refuse to put into any file.
        if (const auto refusal = UnwritableText(text); !refusal.empty()) Fail(line.number, key + ": " + refusal, {});
        (key == kTitleKey ? set.title : key == kXLabelKey ? set.xLabel : set.yLabel) = std::move(text);
      } else if (key == kObserveKey) {
        set.observe = Observation(TrimBlanks(rest), line);
      } else {
        Fail(line.number, "unknown key " + Quoted(key), line.text,
             "; the " + schema_.program + " keys are" + KeyList(schema_));
      }
    }
    return set;
  }

 private:
  // Never returns. Builds the message from Where(file, line) and `what`, then the offending line
  // quoted up to 120 characters, then `after`.
  [[noreturn]] void Fail(int line, const std::string& what, std::string_view text,
                         const std::string& after = {}) const {
    std::string message = detail::Where(file_, line) + what;
    if (!text.empty()) message += " in " + Quoted(text, 120);
    throw FormatError(message + after);
  }

  // "# trilex parameters, version 2" (true: the file ends with the closing
  // line) or "# trilex parameters" (false); a file for another program, or of
  // a version this one does not know, says which.
  bool CheckHeader(const detail::Line& line) const {
    // "# trilex parameters" gives false and "# trilex parameters, version 2" gives true. "# trilex
    // parameters, version 3" fails on the version, and "# other parameters" fails naming "other".
    // Every other first line falls through to the last Fail.
    std::string_view text = TrimBlanks(line.text);
    if (text.starts_with('#')) {
      text = TrimBlanks(text.substr(1));
      const auto blank = text.find_first_of(" \t");
      const std::string_view rest = blank == std::string_view::npos ? "" : TrimBlanks(text.substr(blank));
      if (rest == "parameters" || rest.starts_with("parameters,")) {
        const std::string_view program = text.substr(0, blank);
        if (program != schema_.program) {
          Fail(line.number,
               "the file holds " + std::string(program) + " parameters, not " + schema_.program + " parameters",
               line.text);
        }
        if (rest == "parameters") return false;
        // A comma is present here, because `rest` starts with "parameters,".
        const std::string_view version = TrimBlanks(rest.substr(rest.find(',') + 1));
        if (version == "version 2") return true;
        Fail(line.number,
             Quoted(version) + " is not a version of parameter files that " + schema_.program +
                 " reads (version 2, and the older files without a version)",
             line.text);
      }
    }
    Fail(line.number, "the first line must be " + Quoted(Header(schema_)) + ", not " + Quoted(line.text, 120), {});
  }

  // The index of the closing line "# end", after which only blank lines may
  // stand. A file of version 2 always ends with it, so a file cut short at any
  // byte lacks it; an older file without it is whole only when its last line
  // ends with a line end (a cut there cannot be told from a shorter file).
  std::size_t Closing(std::string_view content, const std::vector<detail::Line>& lines, bool required) const {
    // The search starts after the header. The first closing line wins, and any later non-blank
    // line, a second closing line included, is refused.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (TrimBlanks(lines[i].text) != kEndLine) continue;
      for (std::size_t k = i + 1; k < lines.size(); ++k) {
        if (!TrimBlanks(lines[k].text).empty()) {
          Fail(lines[k].number,
               "text after the closing line " + Quoted(kEndLine) + " of line " + std::to_string(lines[i].number),
               lines[k].text);
        }
      }
      // Returning the closing line's index keeps that line out of the key loop.
      return i;
    }
    const detail::Line& last = lines.back();
    if (required) {
      Fail(last.number,
           "the file ends after " + Quoted(last.text, 120) + " without its closing line " + Quoted(kEndLine) +
               ": it is cut short",
           {});
    }
    // Without a closing line, only a final line end tells an older file from one cut short.
    if (!content.ends_with('\n')) {
      Fail(last.number,
           "the last line " + Quoted(last.text, 120) + " has no line end: the file may be cut short (a whole file " +
               "ends with a line end, or with the closing line " + Quoted(kEndLine) + ")",
           {});
    }
    return lines.size();
  }

  engine::Observation Observation(std::string_view value, const detail::Line& line) const {
    if (value.empty()) {
      Fail(line.number, "OBSERVE needs default, none, or element boxes such as P11,P12Im", line.text);
    }
    // "default" gives the default Observation; "none" gives kind Elements with no elements.
    if (value == "default") return {};
    engine::Observation observation;
    observation.kind = engine::Observation::Kind::Elements;
    if (value == "none") return observation;
    // Each name is checked against the schema, for emptiness and for repeats, so faults report
    // this file's line. The value is then read by engine::ParseObservation, whose InputError is
    // reported on the same line.
    for (const auto name : SplitList(value)) {
      if (name.empty()) Fail(line.number, "an empty box name in the list", line.text);
      if (!Contains(schema_.observationNames, name)) {
        Fail(line.number, "unknown element box " + Quoted(name) + " for " + schema_.program, line.text);
      }
      if (Contains(observation.elements, name)) {
        Fail(line.number, "box " + std::string(name) + " named twice", line.text);
      }
      observation.elements.emplace_back(name);
    }
    // One spin's magnetisation stands alone.
    try {
      return engine::ParseObservation(value);
    } catch (const engine::InputError& error) {
      Fail(line.number, error.what(), line.text);
    }
  }

  std::string_view file_;
  const ParameterSchema& schema_;
};

}  // namespace

// Keys that need the model's own parsing go to groupKeys; Count keys become intKeys and all other
// quantities floatKeys. `structure` takes the upper bound of the first Structure parameter, and
// that bound is the number of SPIN names.
ParameterSchema SchemaOf(const engine::Model& model) {
  ParameterSchema schema;
  schema.program = std::string(model.Name());
  int structure = 0;
  for (const engine::Parameter& parameter : model.Parameters()) {
    // Texts that are no plain number (groups, permutations, the empty text
    // of a key that follows another) go through the model's own reading.
    if (parameter.quantity == engine::Quantity::Groups || parameter.quantity == engine::Quantity::Permutation ||
        !parameter.follows.empty()) {
      schema.groupKeys.push_back(parameter);
      continue;
    }
    (parameter.quantity == engine::Quantity::Count ? schema.intKeys : schema.floatKeys).push_back(parameter.key);
    // The spins are counted by the first structure (N); others (the sites
    // of an exchange) count other things.
    if (parameter.role == engine::Role::Structure && structure == 0) structure = static_cast<int>(parameter.upper);
  }
  // Plot number fields are accepted as integer keys in every schema.
  for (const auto& field : engine::PlotNumberFields()) schema.intKeys.emplace_back(field.key);
  // The elements of the largest structure hold those of every smaller one.
  engine::ParameterSet largest(model);
  // Setting each Structure count to its upper bound makes Elements return the largest set of box
  // names.
  for (const engine::Parameter& parameter : model.Parameters()) {
    if (parameter.role == engine::Role::Structure && parameter.quantity == engine::Quantity::Count) {
      largest.Set(parameter.key, parameter.upper);
    }
  }
  if (model.ObservesOneSpin()) {
    // With an upper bound of 3 this adds SPIN1, SPIN2 and SPIN3 ahead of the model's element
    // names.
    for (int spin = 1; spin <= structure; ++spin) schema.observationNames.push_back("SPIN" + std::to_string(spin));
  }
  for (std::string& name : model.Elements(largest)) schema.observationNames.push_back(std::move(name));
  return schema;
}

ParameterSet ParseParameterFile(std::string_view content, std::string_view fileName, const ParameterSchema& schema) {
  return Parser(fileName, schema).Parse(content);
}

// Writes the header, the typed values in set order, the title and labels, OBSERVE, and then the
// closing line. The size check runs on the whole text before it is returned.
std::string FormatParameterFile(const ParameterSchema& schema, const ParameterSet& set) {
  std::string out = Header(schema) + '\n';
  std::vector<std::string_view> written;
  for (const auto& [key, text] : set.values) {
    if (!IsKey(schema, key)) {
      throw std::invalid_argument("FormatParameterFile: " + key + " is not a " + schema.program + " key");
    }
    // `written` holds views of keys in `set`, which stays alive for the whole call.
    if (std::find(written.begin(), written.end(), key) != written.end()) {
      throw std::invalid_argument("FormatParameterFile: " + key + " given twice");
    }
    written.push_back(key);
    // The value is trimmed before it is checked and written, as the parser trims it.
    const std::string_view value = TrimBlanks(text);
    if (const auto refusal = UnwritableText(value); !refusal.empty()) {
      throw FormatError("cannot save " + key + ": " + refusal);
    }
    if (const auto refusal = Refusal(schema, key, value); !refusal.empty()) {
      throw FormatError("cannot save " + key + ": " + refusal);
    }
    ((out += key) += " = ") += value;
    out += '\n';
  }
  const std::pair<std::string_view, const std::optional<std::string>*> texts[] = {
      {kTitleKey, &set.title}, {kXLabelKey, &set.xLabel}, {kYLabelKey, &set.yLabel}};
  for (const auto& [key, text] : texts) {
    if (!text->has_value()) continue;
    // A line break would split the line, so it is refused before the control-byte check gives its
    // more general message.
    if ((*text)->find_first_of("\r\n") != std::string::npos) {
      throw FormatError("cannot save " + std::string(key) + ": a line break cannot stand in a parameter file line");
    }
    if (const auto refusal = UnwritableText(**text); !refusal.empty()) {
      throw FormatError("cannot save " + std::string(key) + ": " + refusal);
    }
    ((out += key) += " = ") += **text;
    out += '\n';
  }
  if (set.observe) {
    std::vector<std::string_view> named;
    std::vector<std::string> names = set.observe->elements;
    // A Spin observation is checked as its single text form against observationNames, the list to
    // which SchemaOf adds the SPIN names.
    if (set.observe->kind == engine::Observation::Kind::Spin) names = {engine::ObservationText(*set.observe)};
    // Default has no names to check; only its text is written.
    if (set.observe->kind == engine::Observation::Kind::Default) names.clear();
    for (const auto& name : names) {
      if (!Contains(schema.observationNames, name)) {
        throw std::invalid_argument("FormatParameterFile: " + name + " is not a " + schema.program + " box");
      }
      if (std::find(named.begin(), named.end(), name) != named.end()) {
        throw std::invalid_argument("FormatParameterFile: box " + name + " given twice");
      }
      named.push_back(name);
    }
    ((out += kObserveKey) += " = ") += engine::ObservationText(*set.observe);
    out += '\n';
  }
  (out += kEndLine) += '\n';
  // The limit here is kMaxParameterFileBytes (1 MiB), not the spectrum limit.
  CheckFileSize(out.size(), kMaxParameterFileBytes, "a parameter file");
  return out;
}

}  // namespace formats
