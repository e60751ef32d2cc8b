/*
 * Small helpers that cwnmr's command line is parsed and explained with: splitting lists, checking
 * ranged whole numbers, spotting file options and extensions, turning number texts into usage
 * errors, and listing or classifying a model's keys. Each works alone on its arguments.
 * PlotOptions is the one table that both FindPlotOption and KeyList read, so a key found by one is
 * listed by the other.
 */
#include "tools/command_line_parts.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "tools/command_line.h"

namespace cwnmr {

// The piece before each separator is kept; when none is left, substr with npos takes the rest, so
// "" gives one empty item and "a," gives "a" and "".
std::vector<std::string_view> Split(std::string_view list, char separator) {
  std::vector<std::string_view> items;
  while (true) {
    const auto at = list.find(separator);
    items.push_back(list.substr(0, at));
    if (at == std::string_view::npos) break;
    list.remove_prefix(at + 1);
  }
  return items;
}

bool WholeNumber(std::string_view digits, int& value, int least, int most) {
  // Checking the digits first refuses a leading minus that from_chars would accept; a text too
  // large for int fails through from_chars' error code.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value >= least && value <= most;
}

bool IsFileOption(std::string_view option) {
  for (const std::string_view name :
       {"--params", "--csv", "--jcamp", "--peaks", "--save-params", "--plot", "--report", "--overlay", "--dump",
        "--series", "--plot-spectra"}) {
    if (option == name) return true;
  }
  return false;
}

bool EndsWith(std::string_view path, std::initializer_list<std::string_view> extensions) {
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view extension : extensions) {
    // Only the path is lowered, so extensions must be given in lower case; the size test refuses a
    // bare ".csv" with no name before it.
    if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
  }
  return false;
}

double Number(std::string_view text, std::string_view what) {
  try {
    return engine::TextToFloat(text);
  } catch (const engine::ConversionError& error) {
    throw UsageError{std::string(what) + ": " + error.what()};
  }
}

// The table that parameter files take their plot keys from, so that a file
// and the command line know the same options.
std::span<const engine::PlotNumberField> PlotOptions() { return engine::PlotNumberFields(); }

const engine::PlotNumberField* FindPlotOption(std::string_view key) {
  for (const auto& option : PlotOptions()) {
    if (option.key == key) return &option;
  }
  return nullptr;
}

std::string KeyList(const engine::Model& model, bool plotOptions) {
  std::string keys;
  for (const engine::Parameter& parameter : model.Parameters()) {
    // Axis keys are listed only together with the plot options.
    if (plotOptions || parameter.role != engine::Role::Axis) (keys += ' ') += parameter.key;
  }
  if (plotOptions) {
    for (const auto& option : PlotOptions()) (keys += ' ') += option.key;
  }
  return keys;
}

const engine::Parameter* StructureOf(const engine::Model& model) {
  for (const engine::Parameter& parameter : model.Parameters()) {
    if (parameter.role == engine::Role::Structure) return &parameter;
  }
  return nullptr;
}

// A structured model numbers the spins a key belongs to: one digit for a
// spin (V4, DN3), two for a pair (J15, DP35).
std::string WhatKeyNames(std::string_view key) {
  std::size_t digits = 0;
  while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[key.size() - 1 - digits]))) ++digits;
  if (digits == 1) return "a spin";
  if (digits == 2) return "a pair";
  return "a part of the system";
}

}  // namespace cwnmr
