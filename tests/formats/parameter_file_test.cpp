// Parameter files of both programs: round trips of every key, the plot texts
// and the observation; the exact text written; and each refusal with the
// file, line and text in its message.
#include "formats/parameter_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_error.h"
#include "formats/limits.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace {

using formats::FormatError;
using formats::ParameterSet;
using formats::ParseParameterFile;

// Builds a set holding every model parameter and every plot number field at its default text, in
// that order. The title carries outer blanks, "=" and "#", the x label is empty rather than
// absent, and the observation lists the given element boxes. The round-trip test needs each of
// these to come back unchanged.
ParameterSet Everything(const engine::Model& model, const std::vector<std::string>& boxes) {
  ParameterSet set;
  for (const auto& parameter : model.Parameters()) set.values.emplace_back(parameter.key, parameter.defaultText);
  for (const auto& field : engine::PlotNumberFields()) set.values.emplace_back(field.key, field.defaultText);
  set.title = "  Run = 3 # of 5  ";
  set.xLabel = "";
  set.yLabel = "Y axis label (Intensity)";
  set.observe = formats::ObservationChoice{formats::ObservationChoice::Kind::Elements, 0, boxes};
  return set;
}

TEST(ParameterFile, EveryKeyTextAndObservationSurvivesARoundTrip) {
  // The schema counts pin the key lists: the round trip below only covers every key if nothing has
  // been dropped from them.
  const auto duolex = formats::SchemaOf(duolex::TwoSpin());
  const auto trilex = formats::SchemaOf(trilex::ThreeSpin());
  EXPECT_EQ(duolex.floatKeys.size(), 19u);
  EXPECT_EQ(trilex.floatKeys.size(), 29u);
  EXPECT_EQ(trilex.observationNames.size(), 64u);

  const ParameterSet sets[] = {
      Everything(duolex::TwoSpin(), {"P11", "P12Im", "P34Re"}),
      Everything(trilex::ThreeSpin(), {"P58Im", "P11", "P18Re", "P23Im"}),
  };
  for (const auto* schema : {&duolex, &trilex}) {
    const ParameterSet& set = sets[schema == &duolex ? 0 : 1];
    SCOPED_TRACE(schema->program);
    const std::string text = formats::FormatParameterFile(*schema, set);
    // Both models list FNORM first with default text "1.0", so it directly follows the header. The
    // writer always ends with the closing line that the cut-file test relies on.
    EXPECT_TRUE(text.starts_with("# " + schema->program + " parameters, version 2\nFNORM = 1.0\n"));
    EXPECT_TRUE(text.ends_with("\n# end\n"));
    EXPECT_EQ(ParseParameterFile(text, "p.par", *schema), set);
    for (const auto& observe : {formats::ObservationChoice{}, formats::ObservationChoice{formats::ObservationChoice::Kind::Elements, 0, {}}}) {
      ParameterSet other = set;
      other.observe = observe;
      EXPECT_EQ(ParseParameterFile(formats::FormatParameterFile(*schema, other), "p.par", *schema), other);
    }
  }
}

// Value texts are trimmed on writing (" 2.5 " becomes "2.5"). A value may hold its own "=", since
// only the first "=" on a line separates key from value. Labels left unset produce no line at all.
TEST(ParameterFile, WritesKeyEqualsValueLines) {
  const auto schema = formats::SchemaOf(duolex::TwoSpin());
  ParameterSet set;
  set.values = {{"WO", " 2.5 "}, {"PENSIZE", "3"}};
  set.title = "AB = 5 Hz";
  set.observe = formats::ObservationChoice{};
  EXPECT_EQ(formats::FormatParameterFile(schema, set),
            "# duolex parameters, version 2\nWO = 2.5\nPENSIZE = 3\nTITLE = AB = 5 Hz\nOBSERVE = default\n# end\n");
}

// A hand-written old file without a version or a closing line. It uses CRLF line ends, blank and
// indented comment lines, tabs, and no blanks around "=". It is still read because its last line
// ends with a line end.
TEST(ParameterFile, ReadsHandWrittenFilesAndLeavesOmittedKeysOut) {
  const auto schema = formats::SchemaOf(trilex::ThreeSpin());
  const std::string file =
      "# trilex parameters\r\n"
      "\r\n"
      "  # shifts\r\n"
      "VA=610\r\n"
      "\tVB\t =  -5e-7 \r\n"
      "FONTSCALE = +8\r\n"
      "XLABEL =\r\n"
      "YLABEL =  two blanks\r\n"
      "OBSERVE = P11 , P22,P58Im\r\n";
  ParameterSet expected;
  // Values keep the file's order and exact text, including the "+" sign, with outer blanks and
  // tabs removed. Keys the file omits stay out of values.
  expected.values = {{"VA", "610"}, {"VB", "-5e-7"}, {"FONTSCALE", "+8"}};
  expected.xLabel = "";
  // Only the one blank after "=" is dropped, so "  two blanks" reads as " two blanks". That is
  // also why the title in Everything keeps its leading blanks.
  expected.yLabel = " two blanks";
  expected.observe = formats::ObservationChoice{formats::ObservationChoice::Kind::Elements, 0, {"P11", "P22", "P58Im"}};
  EXPECT_EQ(ParseParameterFile(file, "t.par", schema), expected);
}

TEST(ParameterFile, RefusesAnyFaultNamingFileLineAndText) {
  const auto duolex = formats::SchemaOf(duolex::TwoSpin());
  const std::string head = "# duolex parameters\n";
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {head + "JAC = 5.0\n",
       "d.par, line 2: unknown key \"JAC\" in \"JAC = 5.0\"; the duolex keys are FNORM WO AJB DELTA FMIN FMAX FINC RFF "
       "PHASE DV FA COREL ASYM RT QA RJQ DIPOLE SF GB PENSIZE FONTTITLE FONTAXIS FONTSCALE XOFFSET YOFFSET TITLE XLABEL "
       "YLABEL OBSERVE"},
      {head + "WO = 1\n\nWO = 2\n", "d.par, line 4: WO again (first on line 2) in \"WO = 2\""},
      {head + "TITLE = a\nTITLE = b\n", "d.par, line 3: TITLE again (first on line 2) in \"TITLE = b\""},
      {head + "FNORM 1.0\n", "d.par, line 2: no \"=\" between key and value in \"FNORM 1.0\""},
      {head + " = 1.0\n", "d.par, line 2: no key before \"=\" in \" = 1.0\""},
      {head + "WO = 1,5\n", "d.par, line 2: \"1,5\" is an invalid float in \"WO = 1,5\""},
      {head + "WO =\n", "d.par, line 2: \"\" is an invalid float in \"WO =\""},
      {head + "PENSIZE = 2.0\n", "d.par, line 2: \"2.0\" is an invalid integer in \"PENSIZE = 2.0\""},
      {head + "XOFFSET = 3000000000\n",
       "d.par, line 2: \"3000000000\" is an invalid integer in \"XOFFSET = 3000000000\""},
      {head + "OBSERVE = P11,P55\n", "d.par, line 2: unknown element box \"P55\" for duolex in \"OBSERVE = P11,P55\""},
      {head + "OBSERVE = P11,,P22\n", "d.par, line 2: an empty box name in the list in \"OBSERVE = P11,,P22\""},
      {head + "OBSERVE = P11,P11\n", "d.par, line 2: box P11 named twice in \"OBSERVE = P11,P11\""},
      {head + "OBSERVE =\n",
       "d.par, line 2: OBSERVE needs default, none, or element boxes such as P11,P12Im in \"OBSERVE =\""},
      {head + "TITLE = a\rb\n", "d.par, line 2: a carriage return inside the line in \"TITLE = a\\x0Db\""},
      // A NUL byte would cut the message short where it is quoted raw.
      {head + std::string("AJB = 1\0" "2\n", 10), "d.par, line 2: not a text file: byte 0x00 in \"AJB = 1\\x002\""},
      {"# trilex parameters\nVA = 610.0\n",
       "d.par, line 1: the file holds trilex parameters, not duolex parameters in \"# trilex parameters\""},
      {"FNORM = 1.0\n", "d.par, line 1: the first line must be \"# duolex parameters, version 2\", not \"FNORM = 1.0\""},
      {"", "d.par, line 1: the first line must be \"# duolex parameters, version 2\"; the file is empty"},
      {"# duolex parameters, version 3\nWO = 1\n# end\n",
       "d.par, line 1: \"version 3\" is not a version of parameter files that duolex reads (version 2, and the older "
       "files without a version) in \"# duolex parameters, version 3\""},
      {"# trilex parameters, version 2\nVA = 610.0\n# end\n",
       "d.par, line 1: the file holds trilex parameters, not duolex parameters in \"# trilex parameters, version 2\""},
      {head + "WO = 1\n# end\n\nAJB = 2\n", "d.par, line 5: text after the closing line \"# end\" of line 3 in \"AJB = 2\""},
  };
  // Each case must throw FormatError with exactly its message. The trace shows the file text when
  // one does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      ParseParameterFile(c.file, "d.par", duolex);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A file cut short at any byte is refused, naming the file: a file that the
// writer wrote ends with its closing line, which a cut removes (the final
// line end alone may go). Cut before the change, "VA = 612.75" was read as
// "VA = 61".
TEST(ParameterFile, AFileCutShortAtAnyByteIsRefused) {
  // A trilex file holding every key, later cut at every possible length.
  const auto trilex = formats::SchemaOf(trilex::ThreeSpin());
  const ParameterSet set = Everything(trilex::ThreeSpin(), {"P58Im", "P11"});
  const std::string whole = formats::FormatParameterFile(trilex, set);
  // Every length from 0 up to one short of the whole file is tried. Only length size-1, which
  // drops just the final line end after "# end", may be read, and it must then give the whole set.
  // Any other cut must throw, naming the file and a line.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(whole.substr(0, length));
    try {
      EXPECT_EQ(ParseParameterFile(whole.substr(0, length), "t.par", trilex), set);
      EXPECT_EQ(length, whole.size() - 1) << "a cut file was read";
    } catch (const FormatError& error) {
      EXPECT_TRUE(std::string_view(error.what()).starts_with("t.par, line ")) << error.what();
    }
  }
  // Adding 7 to the position of "VA = 610.0" keeps "VA = 61". That is still a valid float, so only
  // the missing closing line can reveal the cut.
  const std::string cut = whole.substr(0, whole.find("VA = 610.0") + 7);
  try {
    ParseParameterFile(cut, "t.par", trilex);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    // The cut is reported at the line where the text stops.
    EXPECT_STREQ(error.what(), "t.par, line 6: the file ends after \"VA = 61\" without its closing line \"# end\": it "
                               "is cut short");
  }
}

// Files written before the closing line keep reading when they end with a
// line end; without one, the last line may be cut and is refused.
TEST(ParameterFile, OlderFilesWithoutTheClosingLineReadWhenTheyEndWithALineEnd) {
  const auto trilex = formats::SchemaOf(trilex::ThreeSpin());
  ParameterSet set;
  set.values = {{"VA", "612.75"}};
  // A final line end is enough, with LF or CRLF, even with a trailing blank line. A final "# end"
  // without a line end is accepted too.
  EXPECT_EQ(ParseParameterFile("# trilex parameters\nVA = 612.75\n", "old.par", trilex), set);
  EXPECT_EQ(ParseParameterFile("# trilex parameters\r\nVA = 612.75\r\n\r\n", "old.par", trilex), set);
  EXPECT_EQ(ParseParameterFile("# trilex parameters\nVA = 612.75\n# end", "old.par", trilex), set);
  try {
    // A last line with neither a line end nor "# end" may have been cut, so it is refused.
    ParseParameterFile("# trilex parameters\nVA = 61", "old.par", trilex);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "old.par, line 2: the last line \"VA = 61\" has no line end: the file may be cut short "
                               "(a whole file ends with a line end, or with the closing line \"# end\")");
  }
}

// The writer checks the set before producing text. An invalid float or a line break in a label
// throws FormatError, while an unknown key, a repeated key or an unknown box throws
// std::invalid_argument. Each step clears the previous fault so only one is present at a time.
TEST(ParameterFile, SavesOnlyWhatReadsBack) {
  const auto schema = formats::SchemaOf(duolex::TwoSpin());
  ParameterSet set;
  set.values = {{"WO", "abc"}};
  try {
    formats::FormatParameterFile(schema, set);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot save WO: \"abc\" is an invalid float");
  }
  set.values.clear();
  set.title = "two\nlines";
  EXPECT_THROW(formats::FormatParameterFile(schema, set), FormatError);
  set.title.reset();
  set.values = {{"JAC", "1"}};
  EXPECT_THROW(formats::FormatParameterFile(schema, set), std::invalid_argument);
  set.values = {{"WO", "1"}, {"WO", "2"}};
  EXPECT_THROW(formats::FormatParameterFile(schema, set), std::invalid_argument);
  set.values.clear();
  set.observe = formats::ObservationChoice{formats::ObservationChoice::Kind::Elements, 0, {"P88"}};
  EXPECT_THROW(formats::FormatParameterFile(schema, set), std::invalid_argument);
}

// What the reader refuses is not written: a text holding a control byte (a
// NUL byte from a pasted title), and a file above the reader's size limit;
// and what the writer refuses is not read.
TEST(ParameterFile, WritesNoTextItsReaderRefuses) {
  const auto schema = formats::SchemaOf(trilex::ThreeSpin());
  // Returns the writer's message, or "no error" if the set was written.
  const auto refusal = [&](const ParameterSet& set) -> std::string {
    try {
      formats::FormatParameterFile(schema, set);
      return "no error";
    } catch (const FormatError& error) {
      return error.what();
    }
  };
  ParameterSet set;
  // The explicit length 6 keeps the NUL; built from the literal alone, the string would stop at
  // "Run".
  set.title = std::string("Run\0 3", 6);
  EXPECT_EQ(refusal(set), "cannot save TITLE: \"Run\\x00 3\" holds the control byte 0x00, which a text file cannot hold");
  set.title.reset();
  set.yLabel = "I\x01";
  EXPECT_EQ(refusal(set), "cannot save YLABEL: \"I\\x01\" holds the control byte 0x01, which a text file cannot hold");
  // The label alone fills the limit, so the header and other lines push the file past it. Only the
  // message's ending is compared, because its byte count depends on the whole file.
  set.yLabel = std::string(formats::kMaxParameterFileBytes, 'I');
  EXPECT_TRUE(refusal(set).ends_with(" bytes: a parameter file holds at most 1 MiB, the most its reader takes"))
      << refusal(set);
  // A tab counts as text and is written.
  set.yLabel = "I\tII";
  EXPECT_EQ(refusal(set), "no error");

  // Nor is such a text read: a file read is one that can be saved again.
  try {
    // The reader refuses byte 0x1A with the same wording as the writer, prefixed by the file and
    // the line.
    ParseParameterFile("# trilex parameters\nTITLE = Run 3\x1A\n", "run.par", schema);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_EQ(std::string(error.what()),
              "run.par, line 2: TITLE: \"Run 3\\x1A\" holds the control byte 0x1A, which a text file cannot hold");
  }
}

}  // namespace
