// Test-data helper: the text of the engine's print-mode index (resource 0),
// with CR LF lines, the "//" header, the column-name line, the print-mode
// rows, the end-of-rows line and the halftone, media and document-type lists.
#pragma once

#include <string>
#include <vector>

namespace qrtools {

// One print-mode row by value; Text() lays it out in the builder's column
// order. Every value is written as given, so malformed fields can be made.
struct PrintModeRow {
  std::string lutId = "1";       // CMM-ID
  std::string rateId = "-1";     // INK-ID
  std::string colorSmlId = "2";  // cSMB-ID
  std::string monoSmlId = "3";   // mSMB-ID
  std::string smlId = "0";       // SMB-ID
  std::string sml2Id = "0";      // bSMB-ID
  std::string dthSwcId = "4";    // ubec_dither
  std::string dthOffId = "5";    // ubec_vinfo
  std::string inkSet = "0";      // ink_set: its leading number is the black ink code
  std::string micro = "MW1";     // Micro
  std::string halftone = "Dither";
  std::string media = "Plain";
  std::string resolutionH = "720";
  std::string resolutionV = "720";
  std::string docType = "Text";
  std::string subType = "0";
  std::string dotMode = "2";     // OUT_BIT
  std::string colorDbG0 = "100";
  std::string colorDbG255 = "200";
  std::string monoDbG0 = "110";
  std::string monoDbG255 = "210";
};

class PrintModeIndexBuilder {
 public:
  // The 21 column names the engine looks for, in the default order.
  static const std::vector<std::string>& StandardColumns();

  PrintModeIndexBuilder();

  // Lines before the header line (ignored by the reader).
  PrintModeIndexBuilder& Preamble(std::vector<std::string> lines);
  // What follows "//" on the header line (digits).
  PrintModeIndexBuilder& Header(std::string digits);
  // Column names in order; defaults to StandardColumns().
  PrintModeIndexBuilder& Columns(std::vector<std::string> names);
  PrintModeIndexBuilder& Row(const PrintModeRow& row);
  // A row given field by field, written as is.
  PrintModeIndexBuilder& RawRow(std::string line);
  PrintModeIndexBuilder& Halftones(std::vector<std::string> names);
  // Media names; with namesPerLine > 0 the list continues over several lines,
  // each but the last ending in an at sign.
  PrintModeIndexBuilder& Media(std::vector<std::string> names, int namesPerLine = 0);
  PrintModeIndexBuilder& ColorDocTypes(std::vector<std::string> names);
  PrintModeIndexBuilder& MonoDocTypes(std::vector<std::string> names);

  // The whole text, every line ended by CR LF.
  std::string Build() const;
  // The lines without their ends.
  std::vector<std::string> Lines() const;

 private:
  std::string RowText(const PrintModeRow& row) const;

  std::vector<std::string> preamble_;
  std::string header_ = "0001";
  std::vector<std::string> columns_;
  std::vector<std::string> rows_;
  std::vector<std::string> halftones_;
  std::vector<std::string> media_;
  int mediaPerLine_ = 0;
  std::vector<std::string> colorDocs_;
  std::vector<std::string> monoDocs_;
};

}  // namespace qrtools
