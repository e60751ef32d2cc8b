// What cwnmr's help and its messages say about a program's names.
#pragma once

#include <span>
#include <string>

namespace cwnmr {

// A list of names for a message or the help: all of them, or for a long list
// (the elements of five spins) its first names, the last and how many there
// are.
std::string NameSummary(std::span<const std::string> names);

}  // namespace cwnmr
