// Small text tools shared by the readers and writers of this library: line
// splitting, trimming and excerpts for messages. Numbers are read by the
// engine's one strict parser, engine::ParseDecimal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversions.h"
#include "formats/shortest_text.h"

namespace formats::detail {

struct Line {
  std::string_view text;  // without the line end
  int number;             // 1-based
};

// Lines end at LF; one CR before the LF (or at the very end) is part of the
// line end. A UTF-8 byte order mark at the start is dropped.
std::vector<Line> SplitLines(std::string_view content);

using engine::IsBlank;
using engine::IsDigit;
using engine::TrimBlanks;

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
