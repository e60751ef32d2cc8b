// Small text tools shared by the readers and writers of this library: line
// splitting, trimming, strict decimal numbers and excerpts for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/shortest_text.h"

namespace formats::detail {

struct Line {
  std::string_view text;  // without the line end
  int number;             // 1-based
};

// Lines end at LF; one CR before the LF (or at the very end) is part of the
// line end. A UTF-8 byte order mark at the start is dropped.
std::vector<Line> SplitLines(std::string_view content);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
std::string_view TrimBlanks(std::string_view text);

enum class NumberStatus { Ok, Malformed, OutOfRange };
struct ParsedNumber {
  NumberStatus status;
  double value;
};

// A whole text as a decimal number: optional sign ('+' or '-'), digits with at
// most one point (".5" and "5." too), optional exponent. No blanks, no "inf",
// "nan" or hexadecimal. A magnitude beyond the largest double is OutOfRange;
// one below the smallest subnormal becomes a zero of the same sign.
ParsedNumber ParseDecimal(std::string_view text);

// The text in double quotes for a message: bytes that are not printable ASCII
// as \xNN, cut with "..." where the quoted text would pass `limit`
// characters (an escaped byte takes four), so that a line of binary bytes
// gives a short excerpt.
std::string Quoted(std::string_view text, std::size_t limit = 60);

// Throws FormatError when `content` is not text: UTF-16 (by its byte order
// mark), or a control byte other than tab, line feed, carriage return and the
// DOS end-of-file mark 0x1A, which no text file holds and which would cut a
// message short:
//   m.csv, line 1: not a text file: byte 0x02 in "\x7FELF\x02\x01\x01"
void RequireText(std::string_view content, std::string_view fileName);

// "file, line 12: what" (no line when line <= 0).
std::string Where(std::string_view file, int line);

}  // namespace formats::detail
