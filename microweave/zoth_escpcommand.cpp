// ESC/P2 raster command writer of the microweave engine (see the header).
#include "microweave/zoth_escpcommand.h"

#include <climits>
#include <cstring>

#include "microweave/zoth_resource.h"

namespace {

// ---------------------------------------------------------------------------
// Sending.
// ---------------------------------------------------------------------------

// Sends the bytes through the send slot; a result whose low byte is 0 fails.
bool Send(const QRC_Writer* w, const std::uint8_t* bytes, std::uint32_t length, int flush) {
  const ZOTH_CALLBACKS* cb = w->callbacks;
  const int result = cb->send(cb->sendContext,
                              reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes)), length,
                              flush);
  // Only the low byte of the callback's answer counts: 0x100 fails and 0x101 succeeds.
  return (result & 0xFF) != 0;
}

// Writes the low 16 bits of v little-endian; Put32 builds on it, so 0x12345678 becomes 78 56 34
// 12.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// ESC ( c 04 00 + 32-bit value (ESC ( v, ESC ( $).
int SendLongCommand(const QRC_Writer* w, std::uint8_t command, std::int32_t value, int code) {
  // Bytes 3 and 4 give the parameter count 4, so the value fills bytes 5 to 8; QRC_SendVPos uses
  // command 0x76 and QRC_SendHPos uses 0x24.
  std::uint8_t bytes[9] = {0x1B, 0x28, command, 0x04, 0x00};
  Put32(bytes + 5, static_cast<std::uint32_t>(value));
  return Send(w, bytes, sizeof bytes, 0) ? 0 : code;
}

// ---------------------------------------------------------------------------
// Run-length coding.
//
// One walk over the source serves the two encoders and the size prediction:
// kPlus opens a literal with T bytes, otherwise with the short run just
// measured; kWrite selects writing or only counting. Every byte is compared
// at most once by a run measurement that starts at or before it, and a run
// once measured is never measured again, so the walk is a single pass.
// ---------------------------------------------------------------------------

// Bytes from src[0] on equal to src[0], at most limit (limit >= 1).
inline int MeasureRun(const std::uint8_t* src, int limit) {
  const std::uint8_t b = src[0];
  // d starts at 1 because src[0] always matches itself, so the answer lies between 1 and limit.
  int d = 1;
  while (d < limit && src[d] == b) ++d;
  return d;
}

template <bool kWrite>
inline void PutLiteral(const ZOTH_CALLBACKS* cb, const std::uint8_t* src, std::uint8_t* dst,
                       int& out, int count) {
  if constexpr (kWrite) {
    // A literal header is the byte count less one, so 1 to 128 bytes take the header values 0 to
    // 127; the bytes follow through the copy callback.
    dst[out] = static_cast<std::uint8_t>(count - 1);
    cb->copy(dst + out + 1, const_cast<std::uint8_t*>(src), count);
  }
  // Advanced in both modes, so a counting walk yields the same size the writing walk produces.
  out += count + 1;
}

template <bool kWrite>
inline void PutRun(std::uint8_t* dst, int& out, int length, std::uint8_t b) {
  if constexpr (kWrite) {
    // A run header is 257 minus the length: a run of 128 gives 0x81 and a run of 3 gives 0xFE; a
    // length of 1 wraps to 00, which reads as a one-byte literal of the same byte.
    dst[out] = static_cast<std::uint8_t>(257 - length);
    dst[out + 1] = b;
  }
  out += 2;
}

// Returns the bytes written or counted. d carries a run already measured from one iteration to the
// next, so step 3 can write a run found while a literal was being extended without measuring it
// again.
template <bool kPlus, bool kWrite>
int RunLengthWalk(const ZOTH_CALLBACKS* cb, const std::uint8_t* src, std::uint8_t* dst, int n,
                  int minRun) {
  if (n <= 0) return 0;
  // t is the shortest repeat given a run header; shorter repeats stay inside literals.
  const int t = minRun;  // 1..128
  int consumed = 0;
  int out = 0;
  int d = 0;  // pending run length; 0 = not measured
  for (;;) {
    const int e = n - consumed;
    // Example: with t = 3 and two bytes left, they go out as a literal of 2 with no search for a
    // run.
    if (e < t) {  // step 1: the tail is too short for a run
      if (e > 0) PutLiteral<kWrite>(cb, src + consumed, dst, out, e);
      return out;
    }
    // Runs are capped at 128, the longest a run header can state, so a longer repeat becomes
    // several runs.
    if (d == 0) d = MeasureRun(src + consumed, e < 128 ? e : 128);  // step 2
    if (d >= t) {                                                     // step 3
      PutRun<kWrite>(dst, out, d, src[consumed]);
      consumed += d;
      d = 0;
      continue;
    }
    // The plus form takes t bytes into the literal, reaching past the short run unexamined, so the
    // next run search starts t bytes on; the minus form takes only the short run.
    int f = kPlus ? t : d;  // step 4
    for (;;) {
      // Nothing remains after the literal; f never passes e because each added run is measured
      // within the rest.
      if (f == e) {  // a
        PutLiteral<kWrite>(cb, src + consumed, dst, out, f);
        consumed += f;
        d = 0;
        break;
      }
      const int rest = e - f;  // b
      // The run after the literal so far is measured once; when long enough it stays in d for step
      // 3, otherwise it joins the literal.
      d = MeasureRun(src + consumed + f, rest < 128 ? rest : 128);
      if (d >= t) {  // c: the run is written next by step 3
        PutLiteral<kWrite>(cb, src + consumed, dst, out, f);
        consumed += f;
        break;
      }
      f += d;  // d
      // The literal is cut at 127 bytes; since f was below 128 before adding d and d is below t,
      // the remainder f - 127 is shorter than t, so step 3 never takes it as a run.
      if (f >= 128) {
        PutLiteral<kWrite>(cb, src + consumed, dst, out, 127);
        consumed += 127;
        d = f - 127;  // the short remainder opens the next literal
        break;
      }
    }
  }
}

// Minimum run of a threshold (as an unsigned 8-bit value of T or -T).
inline int MinRun(int threshold) {
  // Example: thresholds 3 and -3 both give 3, -128 gives 128 and 0 gives 1; only the sign picks
  // the plus or minus encoder.
  const int t = (threshold > 0 ? threshold : -threshold) & 0xFF;
  return t == 0 ? 1 : t;
}

std::int32_t EncodeWith(QRC_Writer* w, const std::uint8_t* line, std::int32_t n,
                        std::uint8_t* dst) {
  // Uses the encoder chosen at construction from the threshold's sign and passes the raw
  // threshold, which the encoder reduces through MinRun.
  return w->encoder(w->callbacks, line, dst, n, w->esc->runLengthThreshold);
}

// Colour and bits of the 9- and 14-byte headers, with the colour remap.
void ResolveColor(const QRC_Writer* w, int color, std::uint8_t* c, std::uint8_t* bits) {
  const RSC_ESCData* esc = w->esc;
  *bits = esc->bitsPerPixel;
  *c = static_cast<std::uint8_t>(color);
  const RSC_ColorRemap* remap = esc->remap;
  // Remapping needs the remap flag and a non-empty table; otherwise the colour and bits go on as
  // given.
  if ((esc->escFlags & RSC_ESC_REMAP) == 0 || remap == nullptr || remap->count <= 0) return;
  const std::int16_t wanted = static_cast<std::int16_t>(color);
  for (int i = 0; i < remap->count; ++i) {
    // Codes are read as signed bytes and compared with the colour's low 16 bits, so code 0xFF
    // matches colour -1; each match overwrites the result, so the last matching entry wins and
    // forces 3 bits.
    if (static_cast<std::int16_t>(static_cast<std::int8_t>(remap->codes[i])) == wanted) {
      *c = remap->replacements[i];
      *bits = 3;
    }
  }
}

int SendImageHeader(const QRC_Writer* w, std::uint8_t c, std::uint8_t k, std::uint8_t bits,
                    std::int32_t n, std::int32_t m, bool longForm, int x, std::int32_t s,
                    int code) {
  // ESC i followed by colour, compression mode and bits; bytes 5 to 8 hold the 16-bit width in
  // bytes and the line count.
  std::uint8_t bytes[14] = {0x1B, 0x69, c, k, bits};
  Put16(bytes + 5, static_cast<std::uint32_t>(n));
  Put16(bytes + 7, static_cast<std::uint32_t>(m));
  if (!longForm) return Send(w, bytes, 9, 0) ? 0 : code;
  // The long form adds the horizontal position byte and the 32-bit data size, 14 bytes in all.
  bytes[9] = static_cast<std::uint8_t>(x);
  Put32(bytes + 10, static_cast<std::uint32_t>(s));
  return Send(w, bytes, 14, 0) ? 0 : code;
}

// Allocates the one-line and multi-line buffers for n-byte lines.
bool AllocLineBuffers(QRC_Writer* w, std::int32_t n, std::int16_t lines, bool oneLine) {
  // The bound is the worst encoded size of one n-byte line; the multi-line buffer holds that many
  // bytes per line, and a negative line count is taken as none.
  const std::int32_t bound = QRC_RunLengthBound(n, w->esc->runLengthThreshold);
  const std::int64_t multi = static_cast<std::int64_t>(bound) * (lines > 0 ? lines : 0);
  // The product is formed in 64 bits and refused above INT_MAX before any allocation.
  if (multi > INT_MAX) return false;
  // Set before allocating, so a failure leaves these sizes and any buffer already taken for the
  // caller to release.
  w->lineBound = bound;
  w->lineWidth = n;
  if (oneLine) {
    w->oneLineBuffer = ZothAllocArray<std::uint8_t>(w->callbacks, static_cast<std::size_t>(bound));
    if (w->oneLineBuffer == nullptr) return false;
  }
  if (multi > 0) {
    w->multiBuffer = ZothAllocArray<std::uint8_t>(w->callbacks, static_cast<std::size_t>(multi));
    if (w->multiBuffer == nullptr) return false;
  }
  // Stored only on success; MultiCapacity multiplies it by lineBound.
  w->lineCount = lines;
  return true;
}

std::int64_t MultiCapacity(const QRC_Writer* w) {
  // Zero without a multi-line buffer, so the capacity tests then admit no encoded data.
  return w->multiBuffer == nullptr ? 0 : static_cast<std::int64_t>(w->lineBound) * w->lineCount;
}

void FreeBuffers(QRC_Writer* w) {
  ZothRelease(w->callbacks, w->multiBuffer);
  ZothRelease(w->callbacks, w->oneLineBuffer);
}

QRC_EncodeFunc EncoderFor(int threshold) {
  // A positive threshold selects the plus encoder, zero and negative thresholds the minus one,
  // though a zero threshold turns compression off on every raster path here.
  return threshold > 0 ? QRC_RunLengthEncoding_Plus : QRC_RunLengthEncoding_Minus;
}

}  // namespace

std::int32_t QRC_RunLengthBound(std::int32_t n, int threshold) {
  // An empty line still gets room for one two-byte code; with threshold 0 lines go out raw, so n
  // bytes suffice.
  if (n <= 0) return 2;
  if (threshold == 0) return n;
  const std::int64_t t = MinRun(threshold);
  // Example: n = 254 with threshold 3 gives 254 + 2 literal headers + 1 = 257; with threshold 1 or
  // 2 each source byte can cost two bytes, hence 2n + 2.
  const std::int64_t bound =
      t <= 2 ? 2 * static_cast<std::int64_t>(n) + 2 : n + (static_cast<std::int64_t>(n) + 126) / 127 + 1;
  // Clamped rather than wrapped, so an oversized line cannot yield a small bound.
  return bound > INT_MAX ? INT_MAX : static_cast<std::int32_t>(bound);
}

int QRC_RunLengthEncoding_Plus(const ZOTH_CALLBACKS* callbacks, const std::uint8_t* src,
                               std::uint8_t* dst, int n, int threshold) {
  return RunLengthWalk<true, true>(callbacks, src, dst, n, MinRun(threshold));
}

int QRC_RunLengthEncoding_Minus(const ZOTH_CALLBACKS* callbacks, const std::uint8_t* src,
                                std::uint8_t* dst, int n, int threshold) {
  return RunLengthWalk<false, true>(callbacks, src, dst, n, MinRun(threshold));
}

std::int32_t QRC_ClacRunLengthEncodingSize(const QRC_Writer* writer, const std::uint8_t* data,
                                           std::int32_t n) {
  const int threshold = writer->esc->runLengthThreshold;
  // With compression off the answer is INT_MAX, above any encoded size.
  if (threshold == 0) return INT_MAX;
  // The counting walks pass null callbacks and output, which kWrite = false never touches.
  if (threshold > 0) return RunLengthWalk<true, false>(nullptr, data, nullptr, n, MinRun(threshold));
  return RunLengthWalk<false, false>(nullptr, data, nullptr, n, MinRun(threshold));
}

// ---------------------------------------------------------------------------
// Construction.
// ---------------------------------------------------------------------------

int QRC_Constructor(QRC_Writer** out, const ZOTH_CALLBACKS* callbacks, RSC_Reader* reader,
                    std::int32_t bytesPerLine, std::int16_t lines) {
  QRC_Writer* w = nullptr;
  if (ZothCreateModule(&w, callbacks, QRC_ERR_MEMORY) != 0) return QRC_ERR_MEMORY;
  RSC_ESCData* esc = nullptr;
  int rc = RSC_GetESCResourceData(reader, &esc);
  // An ESC record that is missing or whose payload length lies outside 0 to QRC_MAX_PAYLOAD is
  // refused with the ESC ( f header error.
  if (rc == 0 && (esc == nullptr || esc->payloadLength < 0 || esc->payloadLength > QRC_MAX_PAYLOAD))
    rc = QRC_ERR_SEND_F_HEAD;
  if (rc != 0) {
    // No line buffers exist yet, so the writer block alone is freed.
    callbacks->free(w);
    return rc;
  }
  w->esc = esc;
  w->lineWidth = bytesPerLine;
  w->encoder = EncoderFor(esc->runLengthThreshold);
  // Buffers are sized only for a positive line width, and the one-line buffer is taken only while
  // RSC_ESC_LONG_I is clear.
  if (bytesPerLine > 0 &&
      !AllocLineBuffers(w, bytesPerLine, lines, (esc->escFlags & RSC_ESC_LONG_I) == 0)) {
    // The destructor releases whatever AllocLineBuffers took before it failed.
    QRC_Destructor(w);
    return QRC_ERR_LINE_MEMORY;
  }
  w->lineCount = lines;
  *out = w;
  return 0;
}

int QRC_Constructor_for_STM(QRC_Writer** out, const ZOTH_CALLBACKS* callbacks,
                            std::int8_t threshold) {
  QRC_Writer* w = nullptr;
  if (ZothCreateModule(&w, callbacks, QRC_ERR_MEMORY) != 0) return QRC_ERR_MEMORY;
  // The STM writer owns a one-entry ESC record in which only the threshold is set here;
  // QRC_Destructor_for_STM releases it, which QRC_Destructor does not.
  w->ownEsc = ZothAllocArray<RSC_ESCData>(callbacks, 1);
  if (w->ownEsc == nullptr) {
    callbacks->free(w);
    return QRC_ERR_MEMORY;
  }
  w->ownEsc->runLengthThreshold = threshold;
  w->esc = w->ownEsc;
  // Line buffers are left to QRC_StartPage_for_STM.
  w->encoder = EncoderFor(threshold);
  *out = w;
  return 0;
}

void QRC_Destructor(QRC_Writer* writer) {
  if (writer == nullptr) return;
  // Releases the line buffers and the writer, but not an STM writer's own ESC record; that needs
  // QRC_Destructor_for_STM.
  FreeBuffers(writer);
  writer->callbacks->free(writer);
}

void QRC_Destructor_for_STM(QRC_Writer* writer) {
  if (writer == nullptr) return;
  FreeBuffers(writer);
  ZothRelease(writer->callbacks, writer->ownEsc);
  writer->callbacks->free(writer);
}

int QRC_StartPage(QRC_Writer* writer, std::int32_t start) {
  // Records the head position only; nothing is sent.
  writer->currentVPos = start;
  return 0;
}

int QRC_StartPage_for_STM(QRC_Writer* writer, std::int32_t bytesPerLine, std::int16_t lines) {
  writer->currentVPos = 0;
  // A nonzero lineBound marks buffers already taken, so only the first page with a positive width
  // allocates them, always including the one-line buffer.
  if (writer->lineBound != 0 || bytesPerLine <= 0) return 0;
  if (!AllocLineBuffers(writer, bytesPerLine, lines, true)) {
    FreeBuffers(writer);
    // The sizes are cleared so the next page tries the allocation again.
    writer->lineBound = 0;
    writer->lineWidth = 0;
    writer->lineCount = 0;
    return QRC_ERR_MEMORY;
  }
  return 0;
}

int QRC_SendInitializeCommand(QRC_Writer* writer, std::int32_t target, int topFlag) {
  const RSC_ESCData* esc = writer->esc;
  // ESC ( D: a zero divisor has no resolution to announce.
  if (esc->verticalDivisor == 0 || esc->horizontalDivisor == 0) return QRC_ERR_SEND_D;
  std::uint8_t d[9] = {0x1B, 0x28, 0x44, 0x04, 0x00};
  // ESC ( D carries the base resolution and the vertical and horizontal unit ratios, one byte
  // each; example: 1440 with divisors 360 and 720 gives 4 and 2.
  Put16(d + 5, static_cast<std::uint16_t>(esc->baseResolution));
  d[7] = static_cast<std::uint8_t>(esc->baseResolution / esc->verticalDivisor);
  d[8] = static_cast<std::uint8_t>(esc->baseResolution / esc->horizontalDivisor);
  if (!Send(writer, d, sizeof d, 0)) return QRC_ERR_SEND_D;

  std::uint8_t m[9] = {0x1B, 0x28, 0x6D};
  // With the byte flag ESC ( m carries one parameter byte (6 bytes sent); otherwise four,
  // little-endian (9 bytes sent).
  if (esc->escFlags & RSC_ESC_BYTE_METHOD) {
    m[3] = 0x01;
    m[4] = 0x00;
    m[5] = static_cast<std::uint8_t>(esc->printMethod);
    if (!Send(writer, m, 6, 0)) return QRC_ERR_SEND_M;
  } else {
    m[3] = 0x04;
    m[4] = 0x00;
    Put32(m + 5, static_cast<std::uint32_t>(esc->printMethod));
    if (!Send(writer, m, 9, 0)) return QRC_ERR_SEND_M;
  }

  const int n = esc->payloadLength;
  // Checked again here because the constructor's check does not cover an STM writer's own record.
  if (n < 0 || n > QRC_MAX_PAYLOAD) return QRC_ERR_SEND_F_HEAD;
  if (n > 0) {
    std::uint8_t f[6] = {0x1B, 0x28, 0x66};
    // The length counts the leading 01 byte as well as the payload, so a 10-byte payload announces
    // 11; the payload follows in a second send.
    Put16(f + 3, static_cast<std::uint32_t>(n + 1));
    f[5] = 0x01;
    if (!Send(writer, f, sizeof f, 0)) return QRC_ERR_SEND_F_HEAD;
    if (!Send(writer, esc->payload, static_cast<std::uint32_t>(n), 0)) return QRC_ERR_SEND_F_PAYLOAD;
  }

  // ESC ( e with the dot size in its second parameter byte.
  const std::uint8_t e[7] = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, esc->dotSize};
  if (!Send(writer, e, sizeof e, 0)) return QRC_ERR_SEND_DOT_SIZE;
  // Only the low byte of topFlag is tested; when set, the head also moves to target and ESC ( d
  // follows.
  if ((topFlag & 0xFF) != 0) return QRC_SendTCCommand(writer, target);
  return 0;
}

// ---------------------------------------------------------------------------
// Positions.
// ---------------------------------------------------------------------------

namespace {

// The feed to the target: the pending override (consumed) or the distance.
std::int32_t TakeFeed(QRC_Writer* writer, std::int32_t target, bool* overridden) {
  *overridden = writer->feedOverride != 0;
  // A pending override replaces the distance once and is then cleared; example: head at 100 and
  // target 160 give 60, while a pending override of 30 gives 30.
  if (!*overridden) return target - writer->currentVPos;
  const std::int32_t feed = writer->feedOverride;
  writer->feedOverride = 0;
  return feed;
}

}  // namespace

int QRC_SendVPos(QRC_Writer* writer, std::int32_t target) {
  bool overridden = false;
  const std::int32_t feed = TakeFeed(writer, target, &overridden);
  // Nothing is sent for a zero distance; a pending override is always sent, since TakeFeed reports
  // one only when it is nonzero.
  if (!overridden && feed == 0) return 0;
  // currentVPos moves to target only after a successful send, even when an override set the feed.
  if (SendLongCommand(writer, 0x76, feed, QRC_ERR_SEND_VPOS) != 0) return QRC_ERR_SEND_VPOS;
  writer->currentVPos = target;
  return 0;
}

int QRC_SendTCCommand(QRC_Writer* writer, std::int32_t target) {
  const int rc = QRC_SendVPos(writer, target);
  if (rc != 0) return rc;
  static const std::uint8_t d[6] = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};
  // ESC ( d goes out with the flush flag.
  return Send(writer, d, sizeof d, 1) ? 0 : QRC_ERR_SEND_TOP;
}

int QRC_SendVPosZero(QRC_Writer* writer) {
  // Always sends ESC ( v with 0, leaving currentVPos and any pending override unchanged.
  return SendLongCommand(writer, 0x76, 0, QRC_ERR_SEND_VPOS_ZERO);
}

std::int32_t QRC_SetVPos(QRC_Writer* writer, std::int32_t target) {
  bool overridden = false;
  const std::int32_t feed = TakeFeed(writer, target, &overridden);
  // Same feed as QRC_SendVPos, but nothing is sent: the caller gets the feed and the target counts
  // as reached.
  writer->currentVPos = target;
  return feed;
}

// Overrides accumulate until taken; if they sum to zero, the next move uses the distance again.
void QRC_Set_arc_vpos(QRC_Writer* writer, std::int32_t v) { writer->feedOverride += v; }

// Shifts the recorded head position and so the next distance; example: +20 at 100 makes a move to
// 160 send 40.
void QRC_ChangeCurrentHeadPos(QRC_Writer* writer, std::int32_t d) { writer->currentVPos += d; }

int QRC_SendHPos(QRC_Writer* writer, std::int32_t x) {
  // Negative positions are refused, and 0 sends nothing.
  if (x < 0) return QRC_ERR_HPOS_RANGE;
  if (x == 0) return 0;
  return SendLongCommand(writer, 0x24, x, QRC_ERR_SEND_HPOS);
}

// ---------------------------------------------------------------------------
// Raster images.
// ---------------------------------------------------------------------------

int QRC_SendRasterImage_head(QRC_Writer* writer, int color, std::int32_t n, std::int32_t m,
                             int compress, const std::uint8_t* line) {
  // The short form limits width and lines to 0 to 32767.
  if (n > 32767 || m > 32767 || n < 0 || m < 0) return QRC_ERR_HEAD_RANGE;
  std::uint8_t c, bits;
  ResolveColor(writer, color, &c, &bits);
  // Compression needs both a nonzero low byte of compress and a nonzero threshold.
  const bool encode = (compress & 0xFF) != 0 && writer->esc->runLengthThreshold != 0;
  if (encode) {
    // The one-line buffer holds the worst case of the writer's line width.
    if (writer->oneLineBuffer == nullptr || n > writer->lineWidth) return QRC_ERR_HEAD_RANGE;
    // The line is encoded now, at header time, so QRC_SendRasterImage_data can send it with
    // prepared set; the 9-byte header carries no size.
    writer->oneLineSize = EncodeWith(writer, line, n, writer->oneLineBuffer);
  }
  writer->compressed = encode ? 1 : 0;
  writer->lineBytes = n;
  // Mode 1 announces run-length data, 0 raw data.
  return SendImageHeader(writer, c, encode ? 1 : 0, bits, n, m, false, 0, 0, QRC_ERR_SEND_HEAD);
}

int QRC_SendRasterImage_data(QRC_Writer* writer, const std::uint8_t* line, int prepared) {
  // Raw data sends lineBytes straight from the caller's line.
  if (!writer->compressed) {
    return Send(writer, line, static_cast<std::uint32_t>(writer->lineBytes), 0) ? 0
                                                                                : QRC_ERR_SEND_DATA;
  }
  if ((prepared & 0xFF) != 0) {
    return Send(writer, writer->oneLineBuffer, static_cast<std::uint32_t>(writer->oneLineSize), 0)
               ? 0
               : QRC_ERR_SEND_DATA;
  }
  // Without prepared, the line is encoded into the start of the multi-line buffer, which holds at
  // least one bound whenever it exists.
  if (writer->multiBuffer == nullptr || writer->lineBytes > writer->lineWidth)
    return QRC_ERR_SEND_DATA;
  const std::int32_t size = EncodeWith(writer, line, writer->lineBytes, writer->multiBuffer);
  return Send(writer, writer->multiBuffer, static_cast<std::uint32_t>(size), 0) ? 0
                                                                                : QRC_ERR_SEND_DATA;
}

int QRC_SendRasterImage_head_multi(QRC_Writer* writer, int x, int color, std::int32_t n,
                                   std::int32_t s, std::int32_t m, int compress) {
  // The long form widens the limits to 0 to 65535.
  if (n > 65535 || m > 65535 || n < 0 || m < 0) return QRC_ERR_MULTI_RANGE;
  std::uint8_t c, bits;
  ResolveColor(writer, color, &c, &bits);
  const bool packed = compress != 0 && writer->esc->runLengthThreshold != 0;
  // The compressed data comes from the multi-line buffer: never announce more.
  if (packed && (s < 0 || s > MultiCapacity(writer))) return QRC_ERR_MULTI_RANGE;
  writer->compressed = packed ? 1 : 0;
  writer->lineBytes = n;
  writer->multiSize = s;
  // Mode 5 is run-length and 4 raw; s is the count QRC_SendRasterImage_data_multi later sends from
  // the multi-line buffer.
  return SendImageHeader(writer, c, packed ? 5 : 4, bits, n, m, true, x, s,
                         QRC_ERR_SEND_HEAD_MULTI);
}

std::int32_t QRC_EncodeRastergraphics(QRC_Writer* writer, const std::uint8_t* line,
                                      std::int32_t n) {
  // -1 for compression off, a negative width or one wider than the buffers were sized for.
  if (writer->esc->runLengthThreshold == 0 || n < 0 || n > writer->lineWidth) return -1;
  // Room for a whole bound is demanded before encoding, since the encoded size is known only
  // afterwards.
  if (writer->fillOffset + static_cast<std::int64_t>(writer->lineBound) > MultiCapacity(writer))
    return -1;
  const std::int32_t size = EncodeWith(writer, line, n, writer->multiBuffer + writer->fillOffset);
  // Lines are appended, so the running total is the size to pass as s to
  // QRC_SendRasterImage_head_multi.
  writer->fillOffset += size;
  return size;
}

std::int32_t QRC_EncodeNullRastergraphics(QRC_Writer* writer, std::int32_t n) {
  const int threshold = writer->esc->runLengthThreshold;
  if (threshold == 0 || n < 0 || n > writer->lineWidth) return -1;
  if (writer->fillOffset + static_cast<std::int64_t>(writer->lineBound) > MultiCapacity(writer))
    return -1;
  const int t = MinRun(threshold);
  std::uint8_t* dst = writer->multiBuffer + writer->fillOffset;
  std::int32_t out = 0;
  // Each full 128 bytes of zeros becomes the run 81 00.
  for (std::int32_t i = 0; i < n / 128; ++i) {
    dst[out++] = 0x81;
    dst[out++] = 0x00;
  }
  const int r = n % 128;
  // Example: n = 130 with t = 3 gives 81 00, then r = 2 is below t and becomes the literal 01 00
  // 00, five bytes in all.
  if (r >= t) {
    dst[out++] = static_cast<std::uint8_t>(257 - r);  // r = 1 gives 00 00
    dst[out++] = 0x00;
  } else if (r > 0) {
    dst[out++] = static_cast<std::uint8_t>(r - 1);
    writer->callbacks->set(dst + out, 0, static_cast<unsigned int>(r));
    out += r;
  }
  writer->fillOffset += out;
  return out;
}

int QRC_SendRasterImage_data_multi(QRC_Writer* writer, const std::uint8_t* raw) {
  // The fill offset restarts for the next band before sending.
  writer->fillOffset = 0;
  if (writer->compressed) {
    // Sends the multiSize bytes announced by the head, from the buffer's start.
    return Send(writer, writer->multiBuffer, static_cast<std::uint32_t>(writer->multiSize), 0)
               ? 0
               : QRC_ERR_SEND_DATA_MULTI;
  }
  return Send(writer, raw, static_cast<std::uint32_t>(writer->lineBytes), 0)
             ? 0
             : QRC_ERR_SEND_DATA_MULTI;
}

int QRC_SendRasterImage_head_stm(QRC_Writer* writer, int x, int color, std::int32_t n,
                                 std::int32_t s, std::int32_t m, int compress, int bits,
                                 int longForm) {
  if (n > 32767 || m > 32767 || n < 0 || m < 0) return QRC_ERR_MULTI_RANGE;
  const bool packed = compress != 0 && writer->esc->runLengthThreshold != 0;
  // The capacity test applies only to the long form, the one that announces s.
  if (packed && longForm != 0 && (s < 0 || s > MultiCapacity(writer))) return QRC_ERR_MULTI_RANGE;
  writer->compressed = packed ? 1 : 0;
  // When packed, lineBytes is width times lines.
  writer->lineBytes = packed ? n * m : n;
  writer->multiSize = s;
  // Mode 1 or 0, plus 4 for the long form, as in the multi-line header; colour and bits go out as
  // given, without the remap.
  std::uint8_t k = packed ? 1 : 0;
  if (longForm != 0) k = static_cast<std::uint8_t>(k + 4);
  return SendImageHeader(writer, static_cast<std::uint8_t>(color), k, static_cast<std::uint8_t>(bits),
                         n, m, longForm != 0, x, s, QRC_ERR_SEND_HEAD_MULTI);
}

int QRC_SendCR(QRC_Writer* writer) {
  static const std::uint8_t cr[1] = {0x0D};
  // CR goes out with the flush flag.
  return Send(writer, cr, 1, 1) ? 0 : QRC_ERR_SEND_CR;
}

int QRC_SendColorMonoSelection(QRC_Writer* writer, int v) {
  // ESC ( K with the value in its second parameter byte.
  const std::uint8_t k[7] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, static_cast<std::uint8_t>(v)};
  return Send(writer, k, sizeof k, 0) ? 0 : QRC_ERR_SEND_COLOR_MONO;
}

int QRC_SendDirection(QRC_Writer* writer, int v) {
  // ESC U with a one-byte direction.
  const std::uint8_t u[3] = {0x1B, 0x55, static_cast<std::uint8_t>(v)};
  return Send(writer, u, sizeof u, 0) ? 0 : QRC_ERR_SEND_DIRECTION;
}

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------

bool QRC_CheckCompress(const QRC_Writer* writer) { return writer->esc->runLengthThreshold != 0; }

std::uint8_t QRC_GetDotSize(const QRC_Writer* writer) { return writer->esc->dotSize; }

std::uint8_t* QRC_GetNozzleType(QRC_Writer* writer) { return writer->nozzleType; }

std::int64_t QRC_SumAllocateMemorySize(const QRC_Writer* writer) {
  // Adds the multi-line buffer, and the one-line buffer while RSC_ESC_LONG_I is clear, matching
  // what QRC_Constructor allocates.
  std::int64_t size = static_cast<std::int64_t>(sizeof(QRC_Writer)) +
                      static_cast<std::int64_t>(writer->lineBound) * writer->lineCount;
  if ((writer->esc->escFlags & RSC_ESC_LONG_I) == 0) size += writer->lineBound;
  return size;
}

// These nozzle calls do nothing; the area call always answers 0.
int QRC_SetNozzleAreaInfo(QRC_Writer*) { return 0; }
void QRC_SetNozzlePitch(QRC_Writer*, int) {}
void QRC_SetNozzleAreaNum(QRC_Writer*, int) {}
