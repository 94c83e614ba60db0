/*
 * Builds the text of a print-mode index line by line. The setters store the preamble, the header
 * digits, the column names and the halftone, media and document-type lists. Row lays a
 * PrintModeRow out at once as a space-separated line, while RawRow stores a line as given. Lines
 * puts everything together in a fixed order, and Build joins the lines with CR LF. A row follows
 * the column list that is current when Row is called, so Columns must come before the rows that
 * should use it.
 */
#include "tools/lib/print_mode_index.h"

#include <algorithm>
#include <utility>

namespace qrtools {

namespace {

// Joins items[first, last) with single spaces, so an empty range gives an empty string; for
// example, {"a","b","c"} over 1..3 gives "b c".
std::string Join(const std::vector<std::string>& items, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) out += ' ';
    out += items[i];
  }
  return out;
}

}  // namespace

const std::vector<std::string>& PrintModeIndexBuilder::StandardColumns() {
  // The list is built on the first call and returned by reference, so every builder starts from
  // the same 21 names.
  static const std::vector<std::string> names = {
      "CMM-ID",   "INK-ID",   "cSMB-ID", "mSMB-ID", "SMB-ID",  "bSMB-ID", "ubec_dither",
      "ubec_vinfo", "ink_set", "Micro",  "Halftone", "media",  "H-RES",   "V-RES",
      "DocType",  "subType",  "OUT_BIT", "cDbG0",   "cDbG255", "mDbg0",   "mDbg255"};
  return names;
}

// The defaults give a complete index: the standard columns, seven halftones, three media on one
// line, and three document types of each kind.
PrintModeIndexBuilder::PrintModeIndexBuilder()
    : columns_(StandardColumns()),
      halftones_{"None", "Dither1", "Dither2", "Dither", "ED1", "ED", "HybridED"},
      media_{"Plain", "Matte", "Glossy"},
      colorDocs_{"Text", "Graphics", "Photo"},
      monoDocs_{"MonoText", "Text", "Photo"} {}

PrintModeIndexBuilder& PrintModeIndexBuilder::Preamble(std::vector<std::string> lines) {
  preamble_ = std::move(lines);
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::Header(std::string digits) {
  header_ = std::move(digits);
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::Columns(std::vector<std::string> names) {
  columns_ = std::move(names);
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::Row(const PrintModeRow& row) {
  rows_.push_back(RowText(row));
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::RawRow(std::string line) {
  rows_.push_back(std::move(line));
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::Halftones(std::vector<std::string> names) {
  halftones_ = std::move(names);
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::Media(std::vector<std::string> names,
                                                    int namesPerLine) {
  media_ = std::move(names);
  mediaPerLine_ = namesPerLine;
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::ColorDocTypes(std::vector<std::string> names) {
  colorDocs_ = std::move(names);
  return *this;
}

PrintModeIndexBuilder& PrintModeIndexBuilder::MonoDocTypes(std::vector<std::string> names) {
  monoDocs_ = std::move(names);
  return *this;
}

std::string PrintModeIndexBuilder::RowText(const PrintModeRow& row) const {
  // Each column name is looked up in this table of row fields, so a reordered or repeated column
  // list reorders or repeats the values.
  const std::pair<const char*, const std::string*> values[] = {
      {"CMM-ID", &row.lutId},         {"INK-ID", &row.rateId},
      {"cSMB-ID", &row.colorSmlId},   {"mSMB-ID", &row.monoSmlId},
      {"SMB-ID", &row.smlId},         {"bSMB-ID", &row.sml2Id},
      {"ubec_dither", &row.dthSwcId}, {"ubec_vinfo", &row.dthOffId},
      {"ink_set", &row.inkSet},       {"Micro", &row.micro},
      {"Halftone", &row.halftone},    {"media", &row.media},
      {"H-RES", &row.resolutionH},    {"V-RES", &row.resolutionV},
      {"DocType", &row.docType},      {"subType", &row.subType},
      {"OUT_BIT", &row.dotMode},      {"cDbG0", &row.colorDbG0},
      {"cDbG255", &row.colorDbG255},  {"mDbg0", &row.monoDbG0},
      {"mDbg255", &row.monoDbG255}};
  std::vector<std::string> fields;
  for (const std::string& column : columns_) {
    std::string value = "x";  // a column the row type does not know
    for (const auto& [name, text] : values) {
      if (column == name) value = *text;
    }
    fields.push_back(value);
  }
  return Join(fields, 0, fields.size());
}

std::vector<std::string> PrintModeIndexBuilder::Lines() const {
  // The order is fixed: the preamble, the "//" header, a comment line, the column names, the rows,
  // a second comment line, then the halftone, media, colour and mono document-type lists.
  std::vector<std::string> lines = preamble_;
  lines.push_back("//" + header_);
  lines.push_back("; print mode table");
  lines.push_back(Join(columns_, 0, columns_.size()));
  lines.insert(lines.end(), rows_.begin(), rows_.end());
  lines.push_back("// halftone, media and document types");
  lines.push_back(Join(halftones_, 0, halftones_.size()));
  // With no positive per-line count, all media share one line; for example, five names at 2 per
  // line give "a b@", "c d@" and "e".
  const std::size_t per = mediaPerLine_ > 0 ? static_cast<std::size_t>(mediaPerLine_) : media_.size();
  // An empty media list still takes one empty line, so the document-type lines keep their place;
  // per is then 0, but the loop does not run.
  if (media_.empty()) {
    lines.emplace_back();
  }
  for (std::size_t first = 0; first < media_.size(); first += per) {
    const std::size_t last = std::min(media_.size(), first + per);
    std::string line = Join(media_, first, last);
    if (last < media_.size()) line += '@';
    lines.push_back(line);
  }
  lines.push_back(Join(colorDocs_, 0, colorDocs_.size()));
  lines.push_back(Join(monoDocs_, 0, monoDocs_.size()));
  return lines;
}

std::string PrintModeIndexBuilder::Build() const {
  std::string text;
  // Every line ends in CR LF, the last one included.
  for (const std::string& line : Lines()) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace qrtools
