/*
 * Parses a CRLF text index table into an array of records. The parser allocates fixed line, row
 * and list buffers, then indexes the lines and finds the first comment line as a header that holds
 * a digit count. The column names come two lines below the header, and the data rows run up to the
 * next comment line. After that come the halftone names, a media list that may continue across
 * lines, and the colour and mono document-type lists. Each row field becomes a number, a copied
 * text or a list position. The work buffers are freed when the parser goes out of scope, while the
 * records and the result struct are handed to the caller.
 */
#include "engine/HVN8IndexParse.h"

#include <limits>

#include "engine/HVN8ErrorCode.h"

namespace {

// The table holds at most 2048 CRLF breaks. The line table has one slot more for the text after
// the last break.
constexpr std::int32_t kMaxLineBreaks = 2048;
constexpr std::int32_t kLineTableSize = kMaxLineBreaks + 1;
constexpr std::int32_t kLastRowEndLine = 2046;  // the end-of-rows line comes before line 2047
constexpr std::int32_t kHeaderSearchLines = 2048;
constexpr std::uint32_t kLineBufferSize = 1024;
constexpr std::uint32_t kMediaBufferSize = 20480;
constexpr std::int32_t kMaxFields = 63;
constexpr std::int32_t kMaxMediaFields = 255;
constexpr std::int32_t kMaxDocTypeFields = 35;
constexpr std::uint32_t kMaxHeaderDigits = 15;
constexpr char kAtSign = '@';
constexpr const char* kAtField = "@";

// Start is an offset into text_. The length leaves out the CR and the LF.
struct Line {
  std::uint32_t start;
  std::uint32_t length;  // up to the CR
};

// Column names, in the order of kColumnNames.
enum Column {
  kColLut, kColRate, kColColorSml, kColMonoSml, kColSml, kColSml2, kColDthSwc, kColDthOff,
  kColInkSet, kColMicro, kColHalftone, kColMedia, kColResH, kColResV, kColDocType,
  kColSubType, kColDotMode, kColColorDbG0, kColColorDbG255, kColMonoDbG0, kColMonoDbG255,
  kColumnCount
};

// Names are matched exactly. The entry at each position fills the Column of the same position, so
// OUT_BIT feeds dotMode, for example.
constexpr const char* kColumnNames[kColumnCount] = {
    "CMM-ID",  "INK-ID", "cSMB-ID", "mSMB-ID", "SMB-ID", "bSMB-ID", "ubec_dither",
    "ubec_vinfo", "ink_set", "Micro", "Halftone", "media", "H-RES", "V-RES",
    "DocType", "subType", "OUT_BIT", "cDbG0", "cDbG255", "mDbg0", "mDbg255"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A list of fields split out of one buffer.
struct FieldList {
  // A media line may hold up to kMaxMediaFields fields. The other lists use fewer of the same
  // slots.
  const char* fields[kMaxMediaFields + 2];
  std::int32_t count;
};

class IndexParser {
 public:
  // The text ends at its first NUL or at size, whichever comes first.
  IndexParser(const char* text, std::uint32_t size, HVNMemMgr* mgr, HVNStrcmpFunc strcmpFn,
              HVNStrcpyFunc strcpyFn, HVNAtoiFunc atoiFn, HVNStrlenFunc strlenFn)
      : text_(text), mgr_(mgr), strcmp_(strcmpFn), strcpy_(strcpyFn), atoi_(atoiFn),
        strlen_(strlenFn) {
    length_ = 0;
    while (length_ < size && text[length_] != '\0') ++length_;
  }

  // The work buffers live only as long as the parser. The records returned by Parse are not among
  // them.
  ~IndexParser() {
    HVNFreeMem(mgr_, lines_);
    HVNFreeMem(mgr_, rowBuf_);
    HVNFreeMem(mgr_, halftoneBuf_);
    HVNFreeMem(mgr_, mediaBuf_);
    HVNFreeMem(mgr_, docColorBuf_);
    HVNFreeMem(mgr_, docMonoBuf_);
  }

  HVNIndexResParser* Parse();

 private:
  bool Allocate();
  bool SplitLines();
  bool BeginsWithComment(std::int32_t line) const;
  // Copies a line with its blank runs folded into `buf` at `used`; false when
  // it does not fit. Lines past the text read as empty.
  bool ReadLine(std::int32_t line, char* buf, std::uint32_t cap, std::uint32_t used = 0,
                std::uint32_t* end = nullptr) const;
  // Splits a buffer into fields; false when there are more than `max`.
  static bool Split(char* buf, FieldList* list, std::int32_t max);
  bool ReadList(std::int32_t line, char* buf, FieldList* list, std::int32_t max,
                std::int32_t code);
  bool ReadMedia(std::int32_t* line);
  void FillRecord(const FieldList& row, HVNIndexRecord* rec) const;
  std::int32_t Number(const FieldList& row, std::int32_t column) const;
  std::int32_t Name(const FieldList& row, std::int32_t column, const FieldList& list,
                    std::int32_t first, std::int32_t base) const;
  void Text(const FieldList& row, std::int32_t column, char* out) const;
  // The value of an all-digit field that fits an int, else -1.
  std::int32_t DigitValue(const char* field) const;

  const char* text_;
  std::uint32_t length_;
  HVNMemMgr* mgr_;
  HVNStrcmpFunc strcmp_;
  HVNStrcpyFunc strcpy_;
  HVNAtoiFunc atoi_;
  HVNStrlenFunc strlen_;

  Line* lines_ = nullptr;
  std::int32_t lineCount_ = 0;
  char* rowBuf_ = nullptr;
  char* halftoneBuf_ = nullptr;
  char* mediaBuf_ = nullptr;
  char* docColorBuf_ = nullptr;
  char* docMonoBuf_ = nullptr;

  std::int32_t columns_[kColumnCount] = {};
  FieldList halftones_{};
  FieldList media_{};
  std::int32_t mediaFirst_ = 0;  // first list entry that is a name
  std::int32_t mediaBase_ = 0;   // position of that entry
  FieldList docColor_{};
  FieldList docMono_{};
};

bool IndexParser::Allocate() {
  lines_ = static_cast<Line*>(HVNAllocMem(mgr_, sizeof(Line) * kLineTableSize));
  rowBuf_ = static_cast<char*>(HVNAllocMem(mgr_, kLineBufferSize));
  halftoneBuf_ = static_cast<char*>(HVNAllocMem(mgr_, kLineBufferSize));
  mediaBuf_ = static_cast<char*>(HVNAllocMem(mgr_, kMediaBufferSize));
  docColorBuf_ = static_cast<char*>(HVNAllocMem(mgr_, kLineBufferSize));
  docMonoBuf_ = static_cast<char*>(HVNAllocMem(mgr_, kLineBufferSize));
  return lines_ && rowBuf_ && halftoneBuf_ && mediaBuf_ && docColorBuf_ && docMonoBuf_;
}

// Lines must end in CR LF. A lone LF or CR fails without an error code, and only a break count
// beyond kMaxLineBreaks sets one. For example, "a\r\nb" gives lines {0,1} and {3,1}, and text that
// ends in CR LF gets a final empty line.
bool IndexParser::SplitLines() {
  std::int32_t breaks = 0;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < length_; ++i) {
    if (text_[i] == '\n') return false;  // LF without CR
    if (text_[i] != '\r') continue;
    if (i + 1 >= length_ || text_[i + 1] != '\n') return false;  // CR without LF
    if (breaks == kMaxLineBreaks) {
      HVNSetErrorInfo(HVN_ERR_INDEX_TOO_MANY_LINES);
      return false;
    }
    lines_[breaks++] = Line{start, i - start};
    ++i;
    start = i + 1;
  }
  lines_[breaks] = Line{start, length_ - start};
  lineCount_ = breaks + 1;
  return true;
}

bool IndexParser::BeginsWithComment(std::int32_t line) const {
  if (line >= lineCount_) return false;
  const Line& l = lines_[line];
  std::uint32_t i = 0;
  while (i < l.length && IsBlank(text_[l.start + i])) ++i;
  // Leading blanks are skipped, so a line like "  //5" counts as a comment. Lines past the text do
  // not.
  return i + 1 < l.length && text_[l.start + i] == '/' && text_[l.start + i + 1] == '/';
}

// Blanks are dropped at the start and at the end of the line, and each inner run becomes one
// space. For example, " a \t b " is stored as "a b". The pending-blank test only counts characters
// after used, so a continuation part also loses its leading blanks.
bool IndexParser::ReadLine(std::int32_t line, char* buf, std::uint32_t cap, std::uint32_t used,
                           std::uint32_t* end) const {
  std::uint32_t out = used;
  if (line < lineCount_) {
    const Line& l = lines_[line];
    bool pendingBlank = false;
    for (std::uint32_t i = 0; i < l.length; ++i) {
      const char c = text_[l.start + i];
      if (IsBlank(c)) {
        pendingBlank = out > used;
        continue;
      }
      // Room for the character, a folded blank before it and the final zero.
      if (out + (pendingBlank ? 1 : 0) + 2 > cap) return false;
      if (pendingBlank) buf[out++] = ' ';
      pendingBlank = false;
      buf[out++] = c;
    }
  }
  if (out + 1 > cap) return false;
  buf[out] = '\0';
  if (end != nullptr) *end = out;
  return true;
}

// The buffer is cut in place by turning spaces into zeros, and the fields point into it.
bool IndexParser::Split(char* buf, FieldList* list, std::int32_t max) {
  list->count = 0;
  char* p = buf;
  while (*p != '\0') {
    while (*p == ' ') *p++ = '\0';
    if (*p == '\0') break;
    if (list->count == max) return false;
    list->fields[list->count++] = p;
    while (*p != '\0' && *p != ' ') ++p;
  }
  // A trailing at sign becomes a field of its own.
  if (list->count > 0) {
    char* last = const_cast<char*>(list->fields[list->count - 1]);
    char* tail = last;
    while (*tail != '\0') ++tail;
    // For example, "abc@" splits into "abc" and "@", while a lone "@" field becomes an empty field
    // followed by "@". The added field counts against max like any other.
    if (tail[-1] == kAtSign) {
      if (list->count == max) return false;
      tail[-1] = '\0';
      list->fields[list->count++] = kAtField;
    }
  }
  return true;
}

bool IndexParser::ReadList(std::int32_t line, char* buf, FieldList* list, std::int32_t max,
                           std::int32_t code) {
  // An overlong line fails without an error code. Only too many fields sets one.
  if (!ReadLine(line, buf, kLineBufferSize)) return false;
  if (!Split(buf, list, max)) {
    HVNSetErrorInfo(code);
    return false;
  }
  return true;
}

bool IndexParser::ReadMedia(std::int32_t* line) {
  // Lines ending in an at sign continue on the next line; the at sign reads
  // as a blank and every part shares the one buffer.
  std::uint32_t used = 0;
  for (;;) {
    std::uint32_t end = 0;
    if (!ReadLine(*line, mediaBuf_, kMediaBufferSize, used, &end)) return false;
    ++*line;
    // Continuation needs another line in the text. The at sign turns into the separating blank and
    // used moves to the end, so the next part is appended.
    if (end > used && mediaBuf_[end - 1] == kAtSign && *line < lineCount_) {
      mediaBuf_[end - 1] = ' ';
      used = end;
      continue;
    }
    break;
  }
  if (!Split(mediaBuf_, &media_, kMaxMediaFields)) {
    HVNSetErrorInfo(HVN_ERR_INDEX_MEDIA_FIELDS);
    return false;
  }
  // A first entry that is a number above 0 is the base of the positions of
  // the names after it.
  mediaFirst_ = 0;
  mediaBase_ = 0;
  if (media_.count > 0) {
    const std::int32_t base = DigitValue(media_.fields[0]);
    if (base > 0) {
      // The last name sits at base + count - 2. For example, "10 A B" gives A position 10 and B
      // position 11, and the check stops that position from passing INT_MAX.
      if (static_cast<std::int64_t>(base) + media_.count - 2 >
          std::numeric_limits<std::int32_t>::max()) {
        return false;
      }
      mediaFirst_ = 1;
      mediaBase_ = base;
    }
  }
  return true;
}

std::int32_t IndexParser::DigitValue(const char* field) const {
  std::int64_t value = 0;
  // An empty field, any sign or non-digit, or a value above INT_MAX all give -1. Only a checked
  // field reaches the caller's atoi.
  if (*field == '\0') return -1;
  for (const char* p = field; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return -1;
  }
  return atoi_(field);
}

std::int32_t IndexParser::Number(const FieldList& row, std::int32_t column) const {
  const std::int32_t col = columns_[column];
  // A column missing from the header, or a row too short to have it, gives -1.
  if (col < 0 || col >= row.count) return -1;
  const char* field = row.fields[col];
  // Only the lone-at-sign case of Split yields an empty field, and it reads as 0.
  if (*field == '\0') return 0;
  return DigitValue(field);
}

std::int32_t IndexParser::Name(const FieldList& row, std::int32_t column, const FieldList& list,
                               std::int32_t first, std::int32_t base) const {
  const std::int32_t col = columns_[column];
  if (col < 0 || col >= row.count) return -1;
  for (std::int32_t i = first; i < list.count; ++i) {
    // The answer is the list position plus base. For example, with first 1 and base 10, list entry
    // 3 gives 12. A name not in the list gives -1.
    if (strcmp_(row.fields[col], list.fields[i]) == 0) return base + (i - first);
  }
  return -1;
}

void IndexParser::Text(const FieldList& row, std::int32_t column, char* out) const {
  out[0] = '\0';
  const std::int32_t col = columns_[column];
  if (col < 0 || col >= row.count) return;
  // A missing column or a text with no room for its terminator leaves out empty.
  if (strlen_(row.fields[col]) >= static_cast<std::size_t>(HVN_INDEX_TEXT_SIZE)) return;
  strcpy_(out, row.fields[col]);
}

void IndexParser::FillRecord(const FieldList& row, HVNIndexRecord* rec) const {
  rec->lutId = Number(row, kColLut);
  rec->rateId = Number(row, kColRate);
  rec->colorSmlId = Number(row, kColColorSml);
  rec->monoSmlId = Number(row, kColMonoSml);
  rec->smlId = Number(row, kColSml);
  rec->sml2Id = Number(row, kColSml2);
  rec->dthSwcId = Number(row, kColDthSwc);
  rec->dthOffId = Number(row, kColDthOff);
  Text(row, kColInkSet, rec->inkSet);
  Text(row, kColMicro, rec->micro);
  rec->halftone = Name(row, kColHalftone, halftones_, 0, 0);
  rec->media = Name(row, kColMedia, media_, mediaFirst_, mediaBase_);
  rec->resolutionH = Number(row, kColResH);
  rec->resolutionV = Number(row, kColResV);
  // The same DocType field is looked up in both lists, so a row can match a colour entry, a mono
  // entry, both or neither.
  rec->docColor = Name(row, kColDocType, docColor_, 0, 0);
  rec->docMono = Name(row, kColDocType, docMono_, 0, 0);
  rec->subType = Number(row, kColSubType);
  rec->dotMode = Number(row, kColDotMode);
  rec->colorDbG0 = Number(row, kColColorDbG0);
  rec->colorDbG255 = Number(row, kColColorDbG255);
  rec->monoDbG0 = Number(row, kColMonoDbG0);
  rec->monoDbG255 = Number(row, kColMonoDbG255);
}

HVNIndexResParser* IndexParser::Parse() {
  if (!Allocate() || !SplitLines()) return nullptr;

  // Header line: "//" and a count of at most 15 digits.
  std::int32_t header = -1;
  for (std::int32_t i = 0; i < kHeaderSearchLines && i < lineCount_; ++i) {
    if (BeginsWithComment(i)) {
      header = i;
      break;
    }
  }
  if (header < 0) return nullptr;
  if (!ReadLine(header, rowBuf_, kLineBufferSize)) return nullptr;
  // Leading blanks are already dropped, so the count starts right after "//". It is only checked
  // and is not stored.
  const char* digits = rowBuf_ + 2;
  if (strlen_(digits) > kMaxHeaderDigits || atoi_(digits) < 0) return nullptr;

  // Column names: each column by exact name among the fields.
  FieldList names{};
  // The line right after the header is skipped.
  if (!ReadList(header + 2, rowBuf_, &names, kMaxFields, HVN_ERR_INDEX_FIELDS)) return nullptr;
  for (std::int32_t c = 0; c < kColumnCount; ++c) {
    columns_[c] = -1;
    for (std::int32_t f = 0; f < names.count; ++f) {
      if (strcmp_(names.fields[f], kColumnNames[c]) == 0) {
        columns_[c] = f;
        break;
      }
    }
  }

  const std::int32_t firstRow = header + 3;
  std::int32_t rowEnd = -1;
  // The search for the end-of-rows comment is bounded by kLastRowEndLine. If no comment line is
  // found, the table is rejected.
  for (std::int32_t i = firstRow; i <= kLastRowEndLine && i < lineCount_; ++i) {
    if (BeginsWithComment(i)) {
      rowEnd = i;
      break;
    }
  }
  if (rowEnd < 0) return nullptr;
  const std::int32_t rowCount = rowEnd - firstRow;

  // The lists follow the end-of-rows line in a fixed order: halftone names, then media (which may
  // span lines), then the colour and mono document types on the next two lines.
  if (!ReadList(rowEnd + 1, halftoneBuf_, &halftones_, kMaxFields, HVN_ERR_INDEX_FIELDS)) {
    return nullptr;
  }
  std::int32_t next = rowEnd + 2;
  if (!ReadMedia(&next)) return nullptr;
  if (!ReadList(next, docColorBuf_, &docColor_, kMaxDocTypeFields,
                HVN_ERR_INDEX_DOCTYPE_FIELDS) ||
      !ReadList(next + 1, docMonoBuf_, &docMono_, kMaxDocTypeFields,
                HVN_ERR_INDEX_DOCTYPE_FIELDS)) {
    return nullptr;
  }

  auto* records = static_cast<HVNIndexRecord*>(
      HVNAllocMem(mgr_, static_cast<std::uint32_t>(sizeof(HVNIndexRecord) * rowCount)));
  if (records == nullptr) return nullptr;
  // Each row reuses rowBuf_, so its fields are turned into values before the next row is read.
  for (std::int32_t r = 0; r < rowCount; ++r) {
    FieldList row{};
    // A bad row frees the records already built and rejects the whole table.
    if (!ReadList(firstRow + r, rowBuf_, &row, kMaxFields, HVN_ERR_INDEX_FIELDS)) {
      HVNFreeMem(mgr_, records);
      return nullptr;
    }
    FillRecord(row, &records[r]);
  }

  auto* parser = static_cast<HVNIndexResParser*>(HVNAllocMem(mgr_, sizeof(HVNIndexResParser)));
  if (parser == nullptr) {
    HVNFreeMem(mgr_, records);
    return nullptr;
  }
  // The caller owns records and parser and must release them with HVNDeleteIndexResParser and the
  // same memory manager.
  parser->records = records;
  parser->count = rowCount;
  return parser;
}

}  // namespace

HVNIndexResParser* HVNCreateIndexResParser(const char* text, std::uint32_t size, HVNMemMgr* mgr,
                                           HVNStrcmpFunc strcmpFn, HVNStrcpyFunc strcpyFn,
                                           HVNAtoiFunc atoiFn, HVNStrlenFunc strlenFn) {
  if (text == nullptr || mgr == nullptr || strcmpFn == nullptr || strcpyFn == nullptr ||
      atoiFn == nullptr || strlenFn == nullptr) {
    return nullptr;
  }
  // The parser lives on the stack, so its work buffers are freed as soon as Parse returns,
  // whatever the result.
  IndexParser parser(text, size, mgr, strcmpFn, strcpyFn, atoiFn, strlenFn);
  return parser.Parse();
}

std::int32_t HVNDeleteIndexResParser(HVNIndexResParser* parser, HVNMemMgr* mgr) {
  if (parser == nullptr) return HVN_ERR_INDEX_PARSER_NULL;
  // The records are freed before the struct that points to them. The result of freeing the struct
  // is what the function returns.
  HVNFreeMem(mgr, parser->records);
  return HVNFreeMem(mgr, parser);
}
