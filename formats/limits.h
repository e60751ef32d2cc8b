// How much the readers of this library take, and what a text in a file may
// hold. The writers refuse, before writing anything, what the readers would
// refuse, so that every file written here reads back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

// The most points a spectrum read or written here may have: a DUP count of a
// JCAMP-DX file could otherwise ask for any amount of memory.
inline constexpr std::size_t kMaxSpectrumPoints = std::size_t{1} << 22;

// The most bytes of a spectrum file: 64 a point, more than a line "x,y" of
// two numbers in their longest form with CR LF needs.
inline constexpr std::size_t kMaxSpectrumFileBytes = kMaxSpectrumPoints * 64;

// A parameter file is a few hundred bytes; one above a MiB is not one.
inline constexpr std::size_t kMaxParameterFileBytes = std::size_t{1} << 20;

// Why a text that goes into a file (a title, a label, a value) cannot be
// written, or "": a control byte other than tab, or DEL, which no text file
// holds: "\"a\x00b\" holds the control byte 0x00, which a text file cannot
// hold". The writers refuse such a text with their own first words.
std::string UnwritableText(std::string_view text);

// Throws FormatError when `points` passes kMaxSpectrumPoints, or `bytes`
// passes `limit`: "cannot write 5000000 points: the most a spectrum file
// holds is 4194304".
void CheckSpectrumSize(std::size_t points);
void CheckFileSize(std::size_t bytes, std::size_t limit, std::string_view what);

}  // namespace formats
