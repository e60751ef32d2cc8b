// The pieces every program's command line is parsed with: lists, whole
// numbers, sizes and ranges, and the options all programs take alike.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/command_line.h"

namespace cwnmr {

// The items of a list, the empty ones included: "a,,b" is "a", "", "b".
std::vector<std::string_view> Split(std::string_view list, char separator);

// Digits only, least to most: false for anything else (a sign, a blank, an
// overflow), `value` then unspecified.
bool WholeNumber(std::string_view digits, int& value, int least, int most);

// Whether an option's value names a file (--csv, --params, --dump, ...).
bool IsFileOption(std::string_view option);

// Whether the path ends in one of the extensions, in any case, after a name.
bool EndsWith(std::string_view path, std::initializer_list<std::string_view> extensions);

// A number of the command line, converted as the edits convert theirs; a
// UsageError "WHAT: reason" for a text that is not one.
double Number(std::string_view text, std::string_view what);

// What the option parser asks of a program.
struct ProgramOptions {
  // The edit that a scan over `key` sets; raises the UsageError that names
  // the keys a scan runs over for one that is none of them.
  std::function<std::string(const std::string& key)> scanEdit;
  // Raises the UsageError for a key that --vary cannot fit.
  std::function<void(std::string_view key)> checkVaryKey;  // none: the fit checks them
  // The program's own options and its KEY=VALUE arguments; `value` takes the
  // option's value. False for an argument the program does not take.
  std::function<bool(std::string_view arg, const std::function<std::string_view()>& value)> own;
};

// The arguments after the program's name: a scan's KEY=FROM:TO:COUNT[:log]
// or a fit's measured spectrum first, then the options, in any order. Raises
// UsageError for anything neither the program nor the common options take,
// an empty value, an option given twice (but --vary, whose keys add up), and
// options that act on an output that is not asked for.
void ParseOptions(std::span<const std::string_view> args, CommonOptions& line, const ProgramOptions& program);

}  // namespace cwnmr
