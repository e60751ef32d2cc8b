/*
 * Checks FloatSyntax and IntegerSyntax, which sort a text into a complete number, a text that
 * could still become one, or an invalid text. One test states cases by hand for both. Two more
 * build every text of up to four characters over a small alphabet and hold each verdict against
 * the real conversions, TextToFloat and TextToInt32, which signal failure by throwing
 * ConversionError.
 */
#include "engine/partial_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/errors.h"

namespace {

using engine::FloatSyntax;
using engine::IntegerSyntax;
using engine::NumberSyntax;

// These short names keep each table row on one line.
constexpr NumberSyntax kComplete = NumberSyntax::Complete;
constexpr NumberSyntax kIncomplete = NumberSyntax::Incomplete;
constexpr NumberSyntax kInvalid = NumberSyntax::Invalid;

TEST(NumberSyntax, TextsOnTheirWayToANumberAreIncomplete) {
  const struct {
    const char* text;
    NumberSyntax asFloat;
    NumberSyntax asInteger;
  } cases[] = {
      {"", kIncomplete, kIncomplete},        {"-", kIncomplete, kIncomplete},
      {"+", kIncomplete, kIncomplete},       {" \t", kIncomplete, kIncomplete},
      {"  -", kIncomplete, kIncomplete},     {".", kIncomplete, kInvalid},
      {"-.", kIncomplete, kInvalid},         {"1e", kIncomplete, kInvalid},
      {"1e-", kIncomplete, kInvalid},        {"1.5e+", kIncomplete, kInvalid},
      {".5E", kIncomplete, kInvalid},        {"-8", kComplete, kComplete},
      {"5.", kComplete, kInvalid},           {" 610.0 ", kComplete, kInvalid},
      {"1e-3", kComplete, kInvalid},         {"+7 ", kComplete, kComplete},
      {"1e999", kComplete, kInvalid},  // syntax complete, value out of range
      {"99999999999", kComplete, kComplete},
      {"1x", kInvalid, kInvalid},            {"abc", kInvalid, kInvalid},
      {"- 5", kInvalid, kInvalid},           {"--", kInvalid, kInvalid},
      {"+-5", kInvalid, kInvalid},           {"e5", kInvalid, kInvalid},
      {".e", kInvalid, kInvalid},            {"1..", kInvalid, kInvalid},
      {"1e5.", kInvalid, kInvalid},          {"1e ", kInvalid, kInvalid},
      {"1e+-", kInvalid, kInvalid},          {"5 5", kInvalid, kInvalid},
      {"1,5", kInvalid, kInvalid},           {"inf", kInvalid, kInvalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatSyntax(c.text), c.asFloat) << '"' << c.text << '"';
    EXPECT_EQ(IntegerSyntax(c.text), c.asInteger) << '"' << c.text << '"';
  }
}

// Every short text over the characters that matter, held against the
// conversions themselves: a complete text converts, an incomplete one does
// not but becomes a number with one more digit, and an invalid one stays no
// number with any one character more. (Every text that can still become a
// number becomes one with a "0" appended, so one character is enough.)
template <class Convert>
void ExpectAgreesWithConversion(NumberSyntax (*syntax)(std::string_view), Convert convert) {
  // The alphabet is a blank, both signs, a dot, a lowercase e, two digits, and x, which never
  // belongs in a number.
  const std::string alphabet = " +-.e01x";
  auto converts = [&](const std::string& text) {
    try {
      convert(text);
      return true;
    } catch (const engine::ConversionError&) {
      return false;
    }
  };
  // Texts grow one level at a time: begin and end bound the previous length's texts, so only those
  // are extended. This gives 1 + 8 + 64 + 512 + 4096 = 4681 texts in all.
  std::vector<std::string> texts{""}, endings{""};
  for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char c : alphabet) {
        texts.push_back(texts[i] + c);
        // Endings are filled only at length one, so they hold the empty text and each single
        // character.
        if (length == 1) endings.push_back(texts[i] + c);
      }
    }
    begin = end;
  }
  for (const std::string& text : texts) {
    switch (syntax(text)) {
      case NumberSyntax::Complete:
        EXPECT_TRUE(converts(text)) << '"' << text << '"';
        break;
      case NumberSyntax::Incomplete:
        EXPECT_FALSE(converts(text)) << '"' << text << '"';
        // An incomplete text must fail now and convert once a "0" is appended.
        EXPECT_TRUE(converts(text + "0")) << '"' << text << '"';
        break;
      case NumberSyntax::Invalid:
        // The empty ending checks the invalid text itself, and the others check it with each
        // single character added.
        for (const std::string& ending : endings) {
          EXPECT_FALSE(converts(text + ending)) << '"' << text << ending << '"';
        }
        break;
    }
  }
}

TEST(NumberSyntax, FloatSyntaxAgreesWithTheConversion) {
  // The lambda wraps the conversion for the template, and its value is discarded because only a
  // throw matters.
  ExpectAgreesWithConversion(FloatSyntax, [](const std::string& text) { return engine::TextToFloat(text); });
}

TEST(NumberSyntax, IntegerSyntaxAgreesWithTheConversion) {
  ExpectAgreesWithConversion(IntegerSyntax, [](const std::string& text) { return engine::TextToInt32(text); });
}

}  // namespace
