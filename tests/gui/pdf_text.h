// The words of a PDF page with their places, as poppler's pdftotext reads
// them: what a reader of the printed page would find on it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace gui_testing {

struct PdfWord {
  double x, y;  // top left, in points from the top left of the sheet
  std::string text;
};

inline std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

inline std::vector<PdfWord> ReadPdfWords(const std::string& path) {
  const std::string command = "pdftotext -bbox '" + path + "' - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string html;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) html.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << "pdftotext (poppler-utils) failed on " << path << ": " << html;
  std::vector<PdfWord> words;
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), Unescape((*it)[3])});
  }
  return words;
}

inline bool Contains(const std::vector<PdfWord>& words, const std::string& text) {
  for (const auto& w : words) {
    if (w.text == text) return true;
  }
  return false;
}

// Runs of blanks as one: pdftotext splits words at blanks and keeps no count.
inline std::string OneBlank(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' && (result.empty() || result.back() == ' ')) continue;
    result += c;
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

}  // namespace gui_testing
