/*
 * Lets the writers refuse, before writing anything, text and sizes that the readers would refuse.
 * UnwritableText scans for control bytes, and the two size checks throw FormatError with the limit
 * in the message.
 */
#include "formats/limits.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "formats/format_error.h"
#include "formats/text.h"

namespace formats {
namespace {

bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Tab is the one byte below 0x20 that may stand in text; DEL (0x7f) counts as a control byte
  // too.
  return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// "256 MiB" for a whole number of MiB, else the bytes.
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Picks the wording of the limit: 268435456 bytes reads "256 MiB", while 268435457 bytes would
  // stay "268435457 bytes".
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string UnwritableText(std::string_view text) {
  const auto bad = std::find_if(text.begin(), text.end(), IsControlByte);
  if (bad == text.end()) return "";
  char byte[8];
  // "0x" plus two hex digits and the terminator fit in the 8 bytes.
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*bad));
  return detail::Quoted(text, 40) + " holds the control byte " + byte + ", which a text file cannot hold";
}

void CheckSpectrumSize(std::size_t points) {
  // A count equal to the limit still passes; only one above it throws.
  if (points <= kMaxSpectrumPoints) return;
  throw FormatError("cannot write " + std::to_string(points) + " points: a spectrum file holds at most " +
                    std::to_string(kMaxSpectrumPoints) + ", the most its reader takes");
}

void CheckFileSize(std::size_t bytes, std::size_t limit, std::string_view what) {
  if (bytes <= limit) return;
  throw FormatError("cannot write " + std::to_string(bytes) + " bytes: " + std::string(what) + " holds at most " +
                    SizeText(limit) + ", the most its reader takes");
}

}  // namespace formats
