/*
 * Exercises the print-mode index parser and its search functions on text produced by
 * PrintModeIndexBuilder or assembled by hand. Each test parses through the counting memory
 * manager, then checks the parsed records, the search results, the index info and the error codes
 * left by refusals. The fixture clears the error info around each test and deletes the parser it
 * still holds in TearDown. It then checks that HVNGetAllMemSize is back to 12 before the base
 * fixture deletes the manager and checks for leaked host blocks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8IndexParse.h"
#include "engine/HVN8IndexSearch.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/print_mode_index.h"

using namespace hvn_test;
using qrtools::PrintModeIndexBuilder;
using qrtools::PrintModeRow;

namespace {

// A test that deletes the parser itself must assign a new one to parser, because TearDown deletes
// whatever parser still points to.
class IndexTest : public EngineMemFixture<> {
 protected:
  void SetUp() override {
    // The error info is thread-wide state, so it is cleared first; otherwise a refusal in an
    // earlier test would show up in this test's HVNGetErrorInfo checks.
    HVNSetErrorInfo(0);
    EngineMemFixture::SetUp();
  }
  void TearDown() override {
    // The parser must be deleted while the manager still exists, so this runs before the base
    // TearDown deletes the manager.
    if (parser != nullptr) {
      EXPECT_EQ(HVNDeleteIndexResParser(parser, mgr), 0);
    }
    // 12 is the size the manager reports once every parser and info block has been returned.
    EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);  // everything released
    EngineMemFixture::TearDown();
    HVNSetErrorInfo(0);
  }
  HVNIndexResParser* Parse(const std::string& text) {
    // The parser takes its string and number routines as callbacks; here they are the C library's
    // strcmp, strcpy, atoi and strlen.
    return HVNCreateIndexResParser(text.data(), static_cast<std::uint32_t>(text.size()), mgr,
                                   ::strcmp, ::strcpy, ::atoi, ::strlen);
  }
  HVNIndexResParser* parser = nullptr;
};

// Rows of the default lists: halftone "Dither" = 3, "HybridED" = 6; media
// Plain 0, Matte 1, Glossy 2; colour documents Text 0, Graphics 1, Photo 2;
// monochrome documents MonoText 0, Text 1, Photo 2.
PrintModeRow RowA() {
  // Fields left unset keep the builder's defaults; the first test reads them back as halftone
  // Dither (3), media Plain (0) and document Text (colour 0, monochrome 1).
  PrintModeRow r;
  r.lutId = "11";
  r.rateId = "12";
  r.colorSmlId = "20";
  r.monoSmlId = "30";
  r.dthSwcId = "14";
  r.dthOffId = "15";
  r.inkSet = "9CMYK";
  r.micro = "MW720";
  r.colorDbG0 = "101";
  r.colorDbG255 = "201";
  r.monoDbG0 = "111";
  r.monoDbG255 = "211";
  return r;
}

PrintModeRow RowB() {
  // Differs from row A in media, document, halftone, horizontal resolution and dot mode, so only a
  // search for exactly these values finds it; its SMB-ID and bSMB-ID feed the override check.
  PrintModeRow r = RowA();
  r.lutId = "41";
  r.smlId = "77";
  r.sml2Id = "88";
  r.media = "Matte";
  r.docType = "Photo";
  r.halftone = "HybridED";
  r.resolutionH = "1440";
  r.dotMode = "1";
  return r;
}

PrintModeRow RowC() {
  PrintModeRow r = RowA();
  // MonoText exists only in the monochrome document list, so this row's colour document is -1.
  r.lutId = "51";
  r.docType = "MonoText";
  r.subType = "3";
  return r;
}

PrintModeRow RowD() {
  PrintModeRow r = RowA();
  // The black-ink count is taken with atoi, so "12X" yields 12, while row A's "9CMYK" yields 9.
  r.lutId = "61";
  r.inkSet = "12X";
  return r;
}

TEST_F(IndexTest, GeneratedIndexSearchedForColourAndMonochrome) {
  const std::string text = PrintModeIndexBuilder()
                               .Preamble({"print mode index", ""})
                               .Row(RowA())
                               .Row(RowB())
                               .Row(RowC())
                               .Row(RowD())
                               .Build();
  parser = Parse(text);
  ASSERT_NE(parser, nullptr);
  ASSERT_EQ(parser->count, 4);
  const HVNIndexRecord& a = parser->records[0];
  EXPECT_EQ(a.halftone, 3);
  EXPECT_EQ(a.media, 0);
  EXPECT_EQ(a.docColor, 0);
  EXPECT_EQ(a.docMono, 1);
  EXPECT_STREQ(a.inkSet, "9CMYK");
  EXPECT_STREQ(a.micro, "MW720");
  EXPECT_EQ(parser->records[2].docColor, -1);
  EXPECT_EQ(parser->records[2].docMono, 0);

  // Colour ink set: colour document list and colour SML and double gammas.
  _HVN_HALFTONE_INFO colour{3, 0, 0, 0, 3, 720, 720, 2, 0, 1, 0};
  // Rows B and C differ in media, document, halftone or subtype, which leaves rows A and D.
  EXPECT_EQ(HVNGetMatchedPrintMode(parser, &colour), 2);  // rows A and D
  // The third argument is the 1-based rank among matches: 1 picks row A, and 5 (further down)
  // yields null because only two rows match.
  HVNIndexInfo* info = HVNCreateIndexInfo(parser, &colour, 1, mgr, ::strcpy, ::atoi);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->lutId, 11);
  EXPECT_EQ(info->rateId, 12);
  EXPECT_EQ(info->smlId, 20);
  // Row A sets no bSMB-ID, so it reads as -1.
  EXPECT_EQ(info->sml2Id, -1);
  EXPECT_EQ(info->dthSwcId, 14);
  EXPECT_EQ(info->dthOffId, 15);
  EXPECT_STREQ(info->inkSet, "9CMYK");
  EXPECT_STREQ(info->micro, "MW720");
  EXPECT_EQ(info->blackInk, 9);
  EXPECT_EQ(info->dblGamma0, 101);
  EXPECT_EQ(info->dblGamma255, 201);
  EXPECT_EQ(HVNDeleteIndexInfo(info, mgr), 0);

  // The last argument is again the 1-based match rank: 2 gives row D, while 3 and 0 give no row.
  const HVNIndexSearchResult second =
      HVNSearchPrintMode(parser, 3, 0, 0, 0, 3, 720, 720, 2, 2);
  ASSERT_EQ(second.row, &parser->records[3]);
  EXPECT_EQ(HVNGetIndexData(&second, ::atoi, HVN_INDEX_LUT_ID), 61);
  EXPECT_EQ(HVNGetIndexData(&second, ::atoi, HVN_INDEX_BLACK_INK), 12);
  EXPECT_EQ(HVNSearchPrintMode(parser, 3, 0, 0, 0, 3, 720, 720, 2, 3).row, nullptr);
  EXPECT_EQ(HVNSearchPrintMode(parser, 3, 0, 0, 0, 3, 720, 720, 2, 0).row, nullptr);

  // Monochrome ink set 0: monochrome document list and columns.
  _HVN_HALFTONE_INFO mono{0, 0, 1, 0, 3, 720, 720, 2, 0, 1, 0};
  EXPECT_EQ(HVNGetMatchedPrintMode(parser, &mono), 2);
  info = HVNCreateIndexInfo(parser, &mono, 1, mgr, ::strcpy, ::atoi);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->smlId, 30);
  EXPECT_EQ(info->dblGamma0, 111);
  EXPECT_EQ(info->dblGamma255, 211);
  EXPECT_EQ(HVNDeleteIndexInfo(info, mgr), 0);
  // Only row C has monochrome document 0, because rows A and D carry Text, which is 1 in that
  // list.
  mono.docType = 0;  // MonoText, only in the monochrome list
  mono.subType = 3;
  EXPECT_EQ(HVNGetMatchedPrintMode(parser, &mono), 1);
  // A search for document -1 matches row C, whose colour document is -1.
  colour.docType = -1;  // row C carries -1 for the colour list
  colour.subType = 3;
  EXPECT_EQ(HVNGetMatchedPrintMode(parser, &colour), 1);

  // A positive SMB-ID overrides both SML columns; bSMB-ID is used when above 0.
  for (std::int32_t inkSet : {0, 3}) {
    // Whichever ink set is used, row B's SMB-ID 77 replaces both the colour and the monochrome SML
    // columns.
    const HVNIndexSearchResult b = HVNSearchPrintMode(parser, inkSet, 1, 2, 0, 6, 1440, 720, 1, 1);
    ASSERT_EQ(b.row, &parser->records[1]) << inkSet;
    EXPECT_EQ(HVNGetIndexData(&b, ::atoi, HVN_INDEX_SML_ID), 77);
    EXPECT_EQ(HVNGetIndexData(&b, ::atoi, HVN_INDEX_SML2_ID), 88);
    // The buffer is filled beforehand, so the empty result for the LUT item shows that a non-text
    // item overwrites it with an empty string.
    char buf[HVN_INDEX_TEXT_SIZE] = "junk";
    HVNGetIndexString(&b, HVN_INDEX_MICRO_STR, buf, ::strcpy);
    EXPECT_STREQ(buf, "MW720");
    HVNGetIndexString(&b, HVN_INDEX_LUT_ID, buf, ::strcpy);
    EXPECT_STREQ(buf, "");
  }

  // Items without a value, and missing arguments.
  const HVNIndexSearchResult first = HVNSearchPrintMode(parser, 3, 0, 0, 0, 3, 720, 720, 2, 1);
  // These item numbers carry no value for row A and answer -1.
  for (std::int32_t item : {0, 7, 8, 12, -1}) {
    EXPECT_EQ(HVNGetIndexData(&first, ::atoi, item), -1) << item;
  }
  EXPECT_EQ(HVNGetIndexData(nullptr, ::atoi, HVN_INDEX_LUT_ID), -1);
  // A result with no row answers -1, the same as a null result.
  const HVNIndexSearchResult none{nullptr, 3};
  EXPECT_EQ(HVNGetIndexData(&none, ::atoi, HVN_INDEX_LUT_ID), -1);
  EXPECT_EQ(HVNCountMatchedMode(nullptr, 3, 0, 0, 0, 3, 720, 720, 2), 0);
  EXPECT_EQ(HVNGetMatchedPrintMode(parser, nullptr), 0);
  EXPECT_EQ(HVNCreateIndexInfo(parser, &colour, 5, mgr, ::strcpy, ::atoi), nullptr);
  // Null arguments to the delete functions return the error codes 4301 and 4201 instead of 0.
  EXPECT_EQ(HVNDeleteIndexInfo(nullptr, mgr), 4301);
  EXPECT_EQ(HVNDeleteIndexResParser(nullptr, mgr), 4201);
}

// Number fields, in a column placed last so that a trailing at sign can
// leave it empty.
TEST_F(IndexTest, NumberFieldRules) {
  // The rules shown: digits only, with leading zeros allowed; an optional trailing at sign, where
  // "@" alone gives 0; no leading plus; values above INT_MAX become -1; and "-1" cannot be told
  // apart from an invalid field.
  struct Case {
    const char* field;
    std::int32_t value;
  } cases[] = {{"12a", -1},         {"@", 0},           {"7@", 7},
               {"0042", 42},        {"-1", -1},         {"2147483647", INT_MAX},
               {"2147483648", -1},  {"99999999999", -1}, {"+5", -1}};
  std::vector<std::string> columns = PrintModeIndexBuilder::StandardColumns();
  // The first standard column is dropped and CMM-ID is appended, so each case's lutId text ends
  // its line and "@" can end the line.
  columns.erase(columns.begin());
  columns.push_back("CMM-ID");
  PrintModeIndexBuilder builder;
  builder.Columns(columns);
  for (const Case& c : cases) {
    PrintModeRow row;
    row.lutId = c.field;
    builder.Row(row);
  }
  parser = Parse(builder.Build());
  ASSERT_NE(parser, nullptr);
  ASSERT_EQ(parser->count, static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(parser->records[i].lutId, cases[i].value) << cases[i].field;
    // Columns the rows leave empty read as -1, except the horizontal resolution, which the builder
    // fills with 720.
    EXPECT_EQ(parser->records[i].rateId, -1);
    EXPECT_EQ(parser->records[i].resolutionH, 720);
  }
}

TEST_F(IndexTest, TextMissingFieldAndMissingColumnRules) {
  std::vector<std::string> columns = PrintModeIndexBuilder::StandardColumns();
  columns.erase(columns.begin() + 1);  // no "INK-ID" column
  PrintModeRow longText;
  // A 32-character text does not fit and is stored as empty; 31 characters fit.
  longText.inkSet = std::string(1, '9').append(31, 'x');  // 32 characters: stored empty
  PrintModeRow kept;
  kept.inkSet = std::string(1, '7').append(30, 'y');  // 31 characters: kept
  kept.media = "Unknown";
  parser = Parse(PrintModeIndexBuilder()
                     .Columns(columns)
                     .Row(longText)
                     .Row(kept)
                     .RawRow("5 \t 6\t\t7  ")  // only three fields, blanks folded
                     .Build());
  ASSERT_NE(parser, nullptr);
  ASSERT_EQ(parser->count, 3);
  EXPECT_STREQ(parser->records[0].inkSet, "");
  EXPECT_EQ(parser->records[0].rateId, -1);
  EXPECT_EQ(parser->records[1].inkSet, std::string(kept.inkSet));
  // A media name missing from the media list parses as -1.
  EXPECT_EQ(parser->records[1].media, -1);
  const HVNIndexRecord& shortRow = parser->records[2];
  EXPECT_EQ(shortRow.lutId, 5);
  EXPECT_EQ(shortRow.colorSmlId, 6);
  EXPECT_EQ(shortRow.monoSmlId, 7);
  EXPECT_EQ(shortRow.smlId, -1);
  EXPECT_EQ(shortRow.halftone, -1);
  EXPECT_EQ(shortRow.docColor, -1);
  EXPECT_STREQ(shortRow.micro, "");

  const HVNIndexSearchResult r{&parser->records[0], 3};
  // The stored empty ink set gives atoi("") = 0, not -1.
  EXPECT_EQ(HVNGetIndexData(&r, ::atoi, HVN_INDEX_BLACK_INK), 0);  // atoi of ""
}

TEST_F(IndexTest, MediaListBaseAndContinuationLines) {
  PrintModeRow film;
  film.media = "Film";
  PrintModeRow base;
  base.media = "10";
  parser = Parse(PrintModeIndexBuilder()
                     .Media({"10", "Plain", "Matte", "Glossy", "Film"}, 2)
                     .Row(film)
                     .Row(base)
                     .Build());
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->records[0].media, 13);
  EXPECT_EQ(parser->records[1].media, -1);  // the base is not a name
  EXPECT_EQ(parser->records[0].docColor, 0);  // the lists after the media still line up
  EXPECT_EQ(HVNDeleteIndexResParser(parser, mgr), 0);

  PrintModeRow zero;
  zero.media = "0";
  PrintModeRow plain;
  // A leading "0" is treated as an ordinary name: it takes index 0 and Plain moves to 1.
  parser = Parse(PrintModeIndexBuilder().Media({"0", "Plain"}).Row(zero).Row(plain).Build());
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->records[0].media, 0);
  EXPECT_EQ(parser->records[1].media, 1);
  EXPECT_EQ(HVNDeleteIndexResParser(parser, mgr), 0);

  // An at sign standing apart continues the list just the same.
  std::vector<std::string> lines = PrintModeIndexBuilder().Row(film).Lines();
  std::string text;
  for (const std::string& line : lines) {
    // The default media line is rewritten as "Plain Matte @", followed by a continuation line
    // holding Glossy and Film, so Film gets index 3 with no base.
    text += line == "Plain Matte Glossy" ? std::string("Plain Matte @\r\n  Glossy\tFilm") : line;
    text += "\r\n";
  }
  parser = Parse(text);
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->records[0].media, 3);
  EXPECT_EQ(parser->records[0].docColor, 0);
}

std::vector<std::string> Names(int n, const char* prefix) {
  // For example, Names(3, "m") gives m0, m1, m2; an empty prefix gives plain numbers.
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(std::string(prefix).append(std::to_string(i)));
  return v;
}

std::string JoinCrLf(const std::vector<std::string>& lines, bool finalBreak) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // finalBreak adds one more line break after the last line; this turns the padded text's 2048
    // breaks into 2049.
    if (finalBreak || i + 1 < lines.size()) text += "\r\n";
  }
  return text;
}

// code is the error info expected after the parse; most refusals leave it at 0.
struct RefusalCase {
  const char* name;
  std::string text;
  bool accepted;
  std::int32_t code;
};

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  const std::string good = PrintModeIndexBuilder().Row(RowA()).Build();
  cases.push_back({"Good", good, true, 0});
  std::string lf = good;
  // Each CRLF loses its CR, leaving bare LF line ends.
  for (std::size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  cases.push_back({"LfOnly", lf, false, 0});
  std::string loneCr = good;
  // A lone CR or LF inside a line is refused just like LF-only text.
  loneCr.insert(loneCr.find("Dither"), "\r");
  cases.push_back({"CrWithoutLf", loneCr, false, 0});
  std::string loneLf = good;
  loneLf.insert(loneLf.find("Dither"), "\n");
  cases.push_back({"LfWithoutCr", loneLf, false, 0});
  cases.push_back({"NoHeader", "no header\r\nat all\r\n", false, 0});
  cases.push_back({"Header15Digits",
                   PrintModeIndexBuilder().Header("000000000000001").Row(RowA()).Build(), true, 0});
  cases.push_back({"Header16Digits",
                   PrintModeIndexBuilder().Header("0000000000000001").Row(RowA()).Build(), false,
                   0});
  cases.push_back({"NoRowEnd", "//1\r\n\r\nCMM-ID\r\n1\r\n2\r\n", false, 0});

  // Line breaks: 2048 accepted, 2049 refused with 4251.
  std::vector<std::string> lines = PrintModeIndexBuilder().Row(RowA()).Lines();
  // Blank lines are prepended until there are 2049 lines, so joining them without a final break
  // gives exactly 2048 breaks.
  std::vector<std::string> padded(2048 + 1 - lines.size(), "");
  padded.insert(padded.end(), lines.begin(), lines.end());
  cases.push_back({"Breaks2048", JoinCrLf(padded, false), true, 0});
  cases.push_back({"Breaks2049", JoinCrLf(padded, true), false, 4251});

  // The end of the rows must come before line 2047.
  std::vector<std::string> late(2043, "");
  late.push_back("//1");
  late.push_back("");
  late.push_back(PrintModeIndexBuilder().Lines()[3]);  // column names, line 2045
  late.push_back("// end");                            // line 2046
  late.push_back("None Dither");
  late.push_back("Plain");
  cases.push_back({"RowEndAt2046", JoinCrLf(late, false), true, 0});
  // One extra leading line, with the last row dropped, moves the end marker one line later, and
  // that position is refused.
  late.insert(late.begin(), "");
  late.pop_back();
  cases.push_back({"RowEndAt2047", JoinCrLf(late, false), false, 0});

  // Field limits.
  std::vector<std::string> cols = PrintModeIndexBuilder::StandardColumns();
  std::vector<std::string> cols63 = cols;
  // Unnamed filler columns bring the count to 63, the most accepted; one more is refused with
  // 4252.
  for (int i = static_cast<int>(cols.size()); i < 63; ++i) cols63.push_back(std::string("c").append(std::to_string(i)));
  std::vector<std::string> cols64 = cols63;
  cols64.push_back("c63");
  cases.push_back({"Columns63", PrintModeIndexBuilder().Columns(cols63).Row(RowA()).Build(), true, 0});
  cases.push_back({"Columns64", PrintModeIndexBuilder().Columns(cols64).Row(RowA()).Build(), false,
                   4252});
  cases.push_back({"Halftones64", PrintModeIndexBuilder().Halftones(Names(64, "h")).Build(), false,
                   4252});
  std::string row63;
  // Each field is followed by a blank, so row63 has a trailing separator that adds no field;
  // appending "63" makes the 64th field.
  for (const std::string& f : Names(63, "")) row63.append(f).append(" ");
  const std::string row64 = row63 + "63";
  cases.push_back({"Row63FieldsOneLine", PrintModeIndexBuilder().RawRow(row63).Build(), true, 0});
  cases.push_back({"Row64FieldsOneLine", PrintModeIndexBuilder().RawRow(row64).Build(), false, 4252});
  // The limits shown: 255 media names, 35 colour documents and 35 monochrome documents; each is
  // refused one past with its own code.
  cases.push_back({"Media255", PrintModeIndexBuilder().Media(Names(255, "m"), 40).Build(), true, 0});
  cases.push_back({"Media256", PrintModeIndexBuilder().Media(Names(256, "m"), 40).Build(), false,
                   4253});
  cases.push_back({"ColorDocs35", PrintModeIndexBuilder().ColorDocTypes(Names(35, "d")).Build(),
                   true, 0});
  cases.push_back({"ColorDocs36", PrintModeIndexBuilder().ColorDocTypes(Names(36, "d")).Build(),
                   false, 4254});
  cases.push_back({"MonoDocs36", PrintModeIndexBuilder().MonoDocTypes(Names(36, "d")).Build(),
                   false, 4254});

  // Buffer limits: 1024 bytes for a line, 20,480 for the joined media list.
  cases.push_back({"Row1023Bytes", PrintModeIndexBuilder().RawRow(std::string(1023, 'r')).Build(),
                   true, 0});
  cases.push_back({"Row1024Bytes", PrintModeIndexBuilder().RawRow(std::string(1024, 'r')).Build(),
                   false, 0});
  // 25 × 900 = 22,500 bytes exceeds the 20,480-byte media buffer, while 22 × 900 = 19,800 fits.
  std::vector<std::string> bigMedia(25, std::string(900, 'm'));
  cases.push_back({"Media22500Bytes", PrintModeIndexBuilder().Media(bigMedia, 1).Build(), false, 0});
  std::vector<std::string> fitMedia(22, std::string(900, 'm'));
  cases.push_back({"Media19800Bytes", PrintModeIndexBuilder().Media(fitMedia, 1).Build(), true, 0});
  return cases;
}

TEST_F(IndexTest, RefusalsAndLimits) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    // The error info is cleared per case, so each case's code is checked on its own.
    HVNSetErrorInfo(0);
    HVNIndexResParser* p = Parse(c.text);
    EXPECT_EQ(p != nullptr, c.accepted);
    EXPECT_EQ(HVNGetErrorInfo(nullptr), c.code);
    if (p != nullptr) {
      EXPECT_EQ(HVNDeleteIndexResParser(p, mgr), 0);
    }
    // Accepted and refused parses alike must return every block to the manager.
    EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);
  }
}

TEST_F(IndexTest, TextEndsAtSizeOrFirstZero) {
  const std::string text = PrintModeIndexBuilder().Row(RowA()).Build();
  // Cut inside the row-end line: no end of the rows within the size.
  const std::size_t cut = text.find("// halftone");
  // A size that ends before the row-end marker is refused in the same way as text with no marker.
  EXPECT_EQ(HVNCreateIndexResParser(text.data(), static_cast<std::uint32_t>(cut), mgr, ::strcmp,
                                    ::strcpy, ::atoi, ::strlen),
            nullptr);
  std::string zeroed = text;
  // A zero byte at the same point ends the text exactly as the shorter size did.
  zeroed[cut] = '\0';
  EXPECT_EQ(Parse(zeroed), nullptr);
  EXPECT_EQ(HVNCreateIndexResParser(nullptr, 0, mgr, ::strcmp, ::strcpy, ::atoi, ::strlen),
            nullptr);
  // A missing callback is refused, just like missing text.
  EXPECT_EQ(HVNCreateIndexResParser(text.data(), static_cast<std::uint32_t>(text.size()), mgr,
                                    nullptr, ::strcpy, ::atoi, ::strlen),
            nullptr);
}

}  // namespace
