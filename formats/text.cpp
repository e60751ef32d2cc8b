/*
 * Shared text helpers for the format readers and writers: the shortest number text that reads back
 * to the same double, line splitting, message excerpts, the check that input is text, and the
 * "file, line n: " prefix. RequireText builds its error from Where and Quoted, so all three shape
 * that one message.
 */
#include "formats/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "formats/format_error.h"

namespace formats {

std::string ShortestText(double value) {
  std::string text;
  AppendShortest(text, value);
  return text;
}

void AppendShortest(std::string& out, double value) {
  char buffer[32];
  // 32 bytes hold any double in shortest form, whose longest text has 24 characters, such as
  // "-2.2250738585072014e-308".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

namespace detail {

std::vector<Line> SplitLines(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<Line> lines;
  int number = 0;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view text = content.substr(0, end);
    if (text.ends_with('\r')) text.remove_suffix(1);
    // The line texts point into `content`, so they are valid only while the caller's buffer lives.
    lines.push_back({text, ++number});
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

std::string Quoted(std::string_view text, std::size_t limit) {
  std::string out = "\"";
  std::size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool printable = byte >= 0x20 && byte < 0x7f;
    // With the default limit of 60, fifteen escaped bytes fill the width exactly (15 × 4 = 60), so
    // a sixteenth is replaced by "...".
    const std::size_t next = width + (printable ? 1 : 4);
    if (next > limit) {
      out += "...";
      break;
    }
    if (printable) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
    width = next;
  }
  out += '"';
  return out;
}

void RequireText(std::string_view content, std::string_view fileName) {
  // The byte order marks are tested first because UTF-16 text would otherwise be reported by its
  // first control byte.
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
    throw FormatError(Where(fileName, 1) + "UTF-16 text, which is not read: save the file as UTF-8 or ASCII text");
  }
  const auto bad = std::find_if(content.begin(), content.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\x1A') || byte == 0x7f;
  });
  if (bad == content.end()) return;
  const auto at = static_cast<std::size_t>(bad - content.begin());
  // Start of the line that holds the byte, or 0 when it is on the first line.
  const std::size_t lineStart = content.rfind('\n', at) == std::string_view::npos ? 0 : content.rfind('\n', at) + 1;
  const std::size_t lineEnd = std::min(content.find('\n', at), content.size());
  const int line = 1 + static_cast<int>(std::count(content.begin(), bad, '\n'));
  // A short excerpt around the byte: what comes just before it and after.
  const std::size_t from = std::max(lineStart, at >= 16 ? at - 16 : std::size_t{0});
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*bad));
  // The excerpt runs from at most 16 bytes before the byte, never before its line start, to the
  // line end, cut at 40 characters.
  throw FormatError(Where(fileName, line) + "not a text file: byte " + byte + " in " +
                    Quoted(content.substr(from, lineEnd - from), 40));
}

std::string Where(std::string_view file, int line) {
  std::string where(file);
  if (line > 0) where += ", line " + std::to_string(line);
  return where + ": ";
}

}  // namespace detail
}  // namespace formats
