// Spectra as CSV: shortest exact texts, the round trip bit for bit, and the
// reader of CSV and text columns with its refusals.
#include "formats/csv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/sweep.h"
#include "formats/format_error.h"
#include "formats/measured_spectrum.h"
#include "formats/shortest_text.h"

namespace {

using formats::FormatError;
using formats::ReadSpectrum;

// Each case pairs a double with the exact text expected: fewest digits that still parse back to
// the same double, so 0.1 stays "0.1" and not its 17-digit expansion. The sign of zero is kept
// ("-0"), exponent form starts at 1e21 while 100 stays fixed, exponents have at least two digits
// ("1e-07"), and the smallest subnormal and the largest finite double are covered.
TEST(ShortestText, IsTheShortestTextThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {-0.0, "-0"},
      {0.0, "0"},
      {100, "100"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {600.05, "600.05"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-2.5e-310, "-2.5e-310"},
  };
  // Compared as strings, so a longer but still exact text such as "0.10" would fail too.
  for (const auto& c : cases) EXPECT_EQ(formats::ShortestText(c.value), c.text);
}

// Random bit patterns cover every exponent, subnormals and both zeros.
TEST(SpectrumCsv, RoundTripIsBitForBit) {
  // A fixed seed gives the same ordinates on every run, so an index reported by a failing
  // assertion can be reproduced.
  std::mt19937_64 random(20240611);
  std::vector<double> x, y;
  // X steps by 0.37 from -1000. Most of these sums are not short decimals, so the round trip of X
  // is tested as well as that of Y.
  for (int i = 0; i < 5000; ++i) x.push_back(-1000 + i * 0.37);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double value;
    // Reinterprets 64 random bits as a double, which reaches every exponent. A NaN or an infinity
    // is drawn again, because SpectrumCsv refuses non-finite values (see the next test).
    do value = std::bit_cast<double>(random());
    while (!std::isfinite(value));
    y.push_back(value);
  }
  // The first four ordinates are set to edge values that random bits seldom hit: negative zero,
  // the smallest subnormal, the most negative finite double and the smallest normal double.
  y[0] = -0.0;
  y[1] = 5e-324;
  y[2] = -std::numeric_limits<double>::max();
  y[3] = std::numeric_limits<double>::min();

  // Writes the text and reads it back. The name "spectrum.csv" only appears in error messages.
  const std::string csv = formats::SpectrumCsv(x, y);
  const auto read = ReadSpectrum(csv, "spectrum.csv");
  ASSERT_EQ(read.x.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Compares bit patterns rather than values, because -0.0 == 0.0 would pass with == and hide a
    // lost sign. ASSERT stops at the first mismatch instead of reporting thousands, and << i names
    // its index.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read.x[i]), std::bit_cast<std::uint64_t>(x[i])) << i;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read.y[i]), std::bit_cast<std::uint64_t>(y[i])) << i;
  }
  // A plain two-column file with nothing to report yields an empty note.
  EXPECT_EQ(read.note, "");
}

TEST(SpectrumCsv, IsOneLinePerPointWithoutHeader) {
  const std::vector<double> x{600, 600.05}, y{0.25, -1e-9};
  // One "x,y" line per point, with no header and a final line end; -1e-9 is written "-1e-09" as
  // ShortestText gives it.
  EXPECT_EQ(formats::SpectrumCsv(x, y), "600,0.25\n600.05,-1e-09\n");
  const std::vector<double> nan{std::nan("")};
  const std::vector<double> one{1};
  // A NaN ordinate is a FormatError, while columns of unequal length are std::invalid_argument, so
  // a caller can tell unwritable data from mismatched arguments by the type.
  EXPECT_THROW(formats::SpectrumCsv(one, nan), FormatError);
  EXPECT_THROW(formats::SpectrumCsv(x, one), std::invalid_argument);
}

// A header field that holds a comma or a quote is put in quotes with its inner quotes doubled: say
// "hi" becomes "say ""hi""". Numbers go through ShortestText, so -0.0 is "-0" and 1e300 is
// "1e+300".
TEST(CsvTable, WritesHeaderAndColumnsQuotingWhereNeeded) {
  const std::vector<std::string> header{"VA", "chi2, weighted", "say \"hi\""};
  const std::vector<double> a{1, 2}, b{0.5, -0.0}, c{1e300, 3};
  const std::vector<std::span<const double>> columns{a, b, c};
  EXPECT_EQ(formats::CsvTable(header, columns), "VA,\"chi2, weighted\",\"say \"\"hi\"\"\"\n1,0.5,1e+300\n2,-0,3\n");
  const std::vector<double> shorter{1};
  const std::vector<std::span<const double>> uneven{a, shorter, c};
  // One column shorter than the others is refused rather than padded or cut.
  EXPECT_THROW(formats::CsvTable(header, uneven), std::invalid_argument);
  // Two header names for three columns are refused too; the header must name every column.
  EXPECT_THROW(formats::CsvTable(std::span(header).first(2), columns), std::invalid_argument);
}

// A long table in a process that has its threads is written in chunks on
// them: the same text as line by line, and the error of the first bad row.
TEST(SpectrumCsv, ALongTableOnThreadsIsTheTextOfThePlainLoop) {
  // The empty body only makes the threads exist before SpectrumCsv runs, so the long table below
  // takes the chunked path.
  engine::RunChunks(2, 2, [](std::int32_t) {});  // the process's threads, as a sweep starts them
  std::vector<double> x, y;
  std::string expected;
  // 25001 points make the table long enough to be split. The expected text is built point by point
  // with ShortestText, which is the plain loop the chunked output must equal byte for byte.
  for (int i = 0; i < 25001; ++i) {
    x.push_back(600 + i * 0.0016001);
    y.push_back(std::sin(i * 1e-3) / (1 + i));
    expected += formats::ShortestText(x.back()) + "," + formats::ShortestText(y.back()) + "\n";
  }
  EXPECT_EQ(formats::SpectrumCsv(x, y), expected);
  std::string table = "f,y,y2\n";
  for (int i = 0; i < 25001; ++i) {
    table += formats::ShortestText(x[i]) + "," + formats::ShortestText(y[i]) + "," + formats::ShortestText(-y[i]) + "\n";
  }
  // The third column is the negated Y, so a chunk that swapped or repeated columns would show in
  // the text.
  std::vector<double> minus(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) minus[i] = -y[i];
  const std::vector<std::string> header{"f", "y", "y2"};
  const std::vector<std::span<const double>> columns{x, y, minus};
  EXPECT_EQ(formats::CsvTable(header, columns), table);

  // Two bad values are placed in different parts of the table, with the later index set first. The
  // error must name the NaN at index 7000 (row 7001, rows counted from 1), the first bad row in
  // order, whatever chunk finishes first.
  y[24000] = INFINITY;
  y[7000] = std::nan("");
  try {
    formats::SpectrumCsv(x, y);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "cannot write the value nan of row 7001: only finite numbers are written");
  }
}

// Each case gives file content, an optional Y column and the expected points. The cases cover #
// comment lines, a non-numeric header line, blank lines, CR LF, comma, semicolon, tab and runs of
// blanks as separators, "1." and ".5", a leading '+', and upper-case exponents.
TEST(ReadCsv, ReadsTheFilesPeopleHave) {
  const struct {
    const char* name;
    const char* content;
    std::optional<int> column;
    std::vector<double> x, y;
  } cases[] = {
      {"comma, header, comments, CR LF",
       "# exported\r\nfrequency,intensity\r\n1,2\r\n# mid\r\n\r\n2,-3.5\r\n",
       {},
       {1, 2},
       {2, -3.5}},
      {"semicolon with blanks", "1 ; 2\n2 ; 3\n", {}, {1, 2}, {2, 3}},
      {"tab", "10\t1e-3\n9\t+2E2\n", {}, {10, 9}, {1e-3, 200}},
      {"runs of blanks and tabs, no final line end", "  1.   .5\n 2 \t 6", {}, {1, 2}, {0.5, 6}},
      {"our dump's own format", "-1.0000E+01,0.0000E+00\r\n-9.9900E+00,1.2500E-03\r\n", {}, {-10, -9.99}, {0, 1.25e-3}},
      {"a chosen column", "f,a,b,c\n1,9,8,7\n2,6,5,4\n", 3, {1, 2}, {8, 5}},
      {"column 2 of two", "1,9\n2,6\n", 2, {1, 2}, {9, 6}},
      {"underflow is zero", "1,1e-400\n2,-1e-400\n", {}, {1, 2}, {0, -0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no column chosen the reader takes column 2 of a two-column file itself; columns are
    // counted from 1 with X as column 1, so column 3 of "f,a,b,c" is b.
    formats::ReadOptions options;
    options.column = c.column;
    const auto read = ReadSpectrum(c.content, "m.csv", options);
    EXPECT_EQ(read.x, c.x);
    EXPECT_EQ(read.y, c.y);
    // EXPECT_EQ on the vectors treats -0.0 and 0.0 as equal, so the sign of each ordinate is
    // checked on its own; this is what the underflow case needs.
    for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_EQ(std::signbit(read.y[i]), std::signbit(c.y[i]));
  }
}

// Each broken file must be refused with a message of the form "file, line N: fault", where N is
// the line at fault. "inf" and "nan" count as non-numbers, and a comma inside a
// semicolon-separated field gets a hint about decimal commas.
TEST(ReadCsv, RefusesBrokenFilesNamingFileLineAndFault) {
  const struct {
    const char* content;
    std::optional<int> column;
    const char* message;
  } cases[] = {
      {"1,2,3\n2,3,4\n", {}, "m.csv, line 1: 3 columns; choose the Y column (2 to 3)"},
      {"1,2\n2,3\n", 1, "m.csv, line 1: column 1 cannot be the Y column: column 1 holds X"},
      {"1,2\n2,3\n", 3, "m.csv, line 1: no column 3: the line has 2 columns"},
      {"x,y\n1,2\n2,abc\n", {}, "m.csv, line 3: column 2: \"abc\" is not a number"},
      {"1;2,5\n2;3,5\n", {}, "m.csv, line 1: column 2: \"2,5\" is not a number (decimal commas are not read)"},
      {"1,2\n2,inf\n", {}, "m.csv, line 2: column 2: \"inf\" is not a number"},
      {"1,2\n2,nan\n", {}, "m.csv, line 2: column 2: \"nan\" is not a number"},
      {"1,2\n2,1e999\n", {}, "m.csv, line 2: column 2: \"1e999\" is beyond the range of a double"},
      {"1,2\n2,\n", {}, "m.csv, line 2: column 2: the field is empty"},
      {"1,2\n2,3,4\n", {}, "m.csv, line 2: 3 columns where line 1 has 2"},
      {"1 2\n2\n", {}, "m.csv, line 2: 1 column where line 1 has 2"},
      {"5\n6\n", {}, "m.csv, line 1: one column only; a spectrum needs an X column and a Y column"},
      {"x,y\n1,2\n", {}, "m.csv, line 2: a spectrum needs at least 2 points, the file holds 1"},
      {"# nothing\n\nx,y\n", {}, "m.csv: no data: not a single line of numbers"},
      {"", {}, "m.csv: no data: not a single line of numbers"},
      {"1,0\n2,0\n2,0\n", {}, "m.csv, line 3: X value 2 repeats the one before it; X must rise or fall throughout"},
      {"1,0\n3,0\n2,0\n",
       {},
       "m.csv, line 3: X value 2 after 3 falls where X rose before; X must rise or fall throughout"},
      {"x,y\nfirst,second\n", {}, "m.csv, line 2: column 1: \"first\" is not a number"},
      {"1,2\n2,3\x01\n", {}, "m.csv, line 2: not a text file: byte 0x01 in \"2,3\\x01\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    formats::ReadOptions options;
    options.column = c.column;
    try {
      ReadSpectrum(c.content, "m.csv", options);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // Only a choice of column can mend the file; a caller asks by the type.
      const auto* choice = dynamic_cast<const formats::ColumnChoiceNeeded*>(&error);
      // The subclass is expected exactly when the message ends "(2 to 3)". Every other refusal,
      // including a column number that is out of range, must stay a plain FormatError.
      EXPECT_EQ(choice != nullptr, std::string_view(c.message).ends_with("(2 to 3)"));
      if (choice != nullptr) EXPECT_EQ(choice->Columns(), 3);
    }
  }
}

// A binary file is said to be one, in a message of a line that names the
// byte and quotes a short excerpt, before either reader asks for a column or
// a label; with a column chosen too.
TEST(ReadSpectrum, ABinaryFileIsNoTextWhateverItsName) {
  using namespace std::string_literals;
  const std::string elf = "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0"s + std::string(200, '\0');
  const std::string gzip = "\x1F\x8B\x08\x08\x9E\x8B\x1Cg\x00\x03" "1 2 3\n"s;
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x04\0"s;
  const std::string jcamp = "##TITLE=x\n##JCAMP-DX=5.01\n##XYDATA=(X++(Y..Y))\n1 2 3 4 \x01\x02\x03 5 6 7\n##END=\n";
  // A good first line is followed by a line with one bad byte after 5000 'x's. The expected
  // excerpt starts 16 characters before that byte and is cut five bytes after it, so the quote is
  // a window around the byte, not the start of the line.
  const std::string wide = "1,2\n" + std::string(5000, 'x') + "\x7F" + std::string(5000, '\xFE') + "\n";
  const struct {
    std::string content;
    const char* message;
  } cases[] = {
      {elf, "b.dat, line 1: not a text file: byte 0x7F in \"\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00...\""},
      {gzip, "b.dat, line 1: not a text file: byte 0x1F in \"\\x1F\\x8B\\x08\\x08\\x9E\\x8B\\x1Cg\\x00\\x031 2...\""},
      {png, "b.dat, line 3: not a text file: byte 0x00 in \"\\x00\\x00\\x00\\x0DIHDR\\x00\\x00\\x04\\x00\""},
      {jcamp, "b.dat, line 4: not a text file: byte 0x01 in \"1 2 3 4 \\x01\\x02\\x03 5 6 7\""},
      {wide, "b.dat, line 2: not a text file: byte 0x7F in \"xxxxxxxxxxxxxxxx\\x7F\\xFE\\xFE\\xFE\\xFE\\xFE...\""},
      {"\xFF\xFE" "1\0,\0" "2\0"s, "b.dat, line 1: UTF-16 text, which is not read: save the file as UTF-8 or ASCII text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Each file is read with no column and with column 3, and both must give the same message, so
    // the binary check comes before any column handling. The last case is refused as UTF-16 text
    // instead of by naming a byte.
    for (const std::optional<int> column : {std::optional<int>{}, std::optional<int>{3}}) {
      formats::ReadOptions options;
      options.column = column;
      try {
        ReadSpectrum(c.content, "b.dat", options);
        ADD_FAILURE() << "no error";
      } catch (const FormatError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
  }
}

// The point limit of the reader holds for columns too (the error comes at
// the first point too many, before X is checked).
TEST(ReadSpectrum, TakesAtMostTheReadersPointLimit) {
  // kMaxSpectrumPoints + 1 lines of "0 0\n", 4 bytes each, so the reserve is exact. Every X
  // repeats; the test only passes if the limit error comes first. The message hard-codes 4194304,
  // which also fixes the limit's value.
  std::string csv;
  csv.reserve((formats::kMaxSpectrumPoints + 1) * 4);
  for (std::size_t i = 0; i <= formats::kMaxSpectrumPoints; ++i) csv += "0 0\n";
  try {
    ReadSpectrum(csv, "long.txt");
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    EXPECT_EQ(std::string(error.what()), "long.txt, line 4194305: more points than this reader takes (4194304)");
  }
}

// The type follows only the extension of the last path part, in any case: ".CSV" and ".Dx" are
// matched. "dir.jdx/run" has no extension, ".csv" alone is a name with no extension, and ".txt"
// gives no type.
TEST(SpectrumFileType, FollowsTheExtension) {
  using formats::SpectrumFileType;
  EXPECT_EQ(formats::SpectrumFileTypeOf("a/b/run.CSV"), SpectrumFileType::Csv);
  EXPECT_EQ(formats::SpectrumFileTypeOf("run.jdx"), SpectrumFileType::Jcamp);
  EXPECT_EQ(formats::SpectrumFileTypeOf("run.Dx"), SpectrumFileType::Jcamp);
  EXPECT_EQ(formats::SpectrumFileTypeOf("run.jcamp"), SpectrumFileType::Jcamp);
  EXPECT_EQ(formats::SpectrumFileTypeOf("run.txt"), std::nullopt);
  EXPECT_EQ(formats::SpectrumFileTypeOf("dir.jdx/run"), std::nullopt);
  EXPECT_EQ(formats::SpectrumFileTypeOf(".csv"), std::nullopt);
}

}  // namespace
