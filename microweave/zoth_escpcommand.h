// ESC/P2 raster command writer of the microweave engine.
//
// The only part of the engine that produces printer bytes. It writes the
// page-initialising commands, vertical feeds (relative to the head's current
// vertical position, which it tracks), horizontal positions, raster image
// headers with their data (raw or PackBits run-length coded), CR and the two
// one-value mode commands, each through the send slot of the engine's
// callback record with the send context. A send whose result has low byte 0
// fails the command with its code; nothing is retried.
//
// Command bytes (multi-byte values little-endian):
//   ESC ( D  1B 28 44 04 00 rL rH v h   r base resolution, v = r / vertical
//            divisor, h = r / horizontal divisor (low bytes)
//   ESC ( m  1B 28 6D 04 00 m0 m1 m2 m3 (or 1B 28 6D 01 00 m0, ESC flag bit 3)
//   ESC ( f  1B 28 66 (n+1)L (n+1)H 01, then the n payload bytes (n > 0 only)
//   ESC ( e  1B 28 65 02 00 00 d
//   ESC ( v  1B 28 76 04 00 + signed 32-bit relative feed
//   ESC ( d  1B 28 64 01 00 00            (flush 1)
//   ESC ( $  1B 28 24 04 00 + 32-bit absolute horizontal position
//   ESC i    1B 69 c k b nL nH mL mH      9-byte form, k 0 raw / 1 run-length
//   ESC i    1B 69 c k b nL nH mL mH x s0 s1 s2 s3
//                                         14-byte form, k 4 raw / 5 run-length,
//                                         x count byte, s data size
//   CR       0D                           (flush 1)
//   ESC ( K  1B 28 4B 02 00 00 v
//   ESC U    1B 55 v
//
// Run-length code (PackBits): a count byte 0..126 is followed by count + 1
// literal bytes; a count byte 257 - k (k = 2..128) by one byte standing for k
// copies. With a minimum run T of 1 a single byte may also come out as
// 00 b (count byte 256 truncated), which decodes as a one-byte literal.
//
// Worst case of one encoded line of n bytes (the buffers are sized for it):
//   n + ceil(n / 127) + 1   when |threshold| >= 3,
//   2n + 2                  when |threshold| <= 2
// (a minimum run of 1 or 2 can double or add a third to the data).
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"

struct RSC_Reader;
struct RSC_ESCData;

// ---------------------------------------------------------------------------
// Result codes of the writer.
// ---------------------------------------------------------------------------
enum : int {
  QRC_ERR_MEMORY = 301,           // writer record (or a transform buffer)
  QRC_ERR_LINE_MEMORY = 302,      // the core writer's line buffers
  QRC_ERR_HPOS_RANGE = 317,       // negative horizontal position
  QRC_ERR_HEAD_RANGE = 318,       // 9-byte ESC i: n or m above 32767 (or a
                                  // line wider than the writer's buffers)
  QRC_ERR_MULTI_RANGE = 319,      // 14-byte / transform ESC i out of range
  QRC_ERR_SEND_D = 331,           // ESC ( D (also a zero divisor)
  QRC_ERR_SEND_M = 332,           // ESC ( m
  QRC_ERR_SEND_F_HEAD = 333,      // ESC ( f header (also a payload above 256)
  QRC_ERR_SEND_F_PAYLOAD = 334,   // ESC ( f payload
  QRC_ERR_SEND_VPOS = 335,        // ESC ( v
  QRC_ERR_SEND_HPOS = 336,        // ESC ( $
  QRC_ERR_SEND_HEAD = 337,        // 9-byte ESC i header
  QRC_ERR_SEND_DATA = 338,        // data after the 9-byte header
  QRC_ERR_SEND_CR = 339,          // CR
  QRC_ERR_SEND_DIRECTION = 340,   // ESC U
  QRC_ERR_SEND_DOT_SIZE = 341,    // ESC ( e
  QRC_ERR_SEND_TOP = 342,         // ESC ( d
  QRC_ERR_SEND_COLOR_MONO = 343,  // ESC ( K
  QRC_ERR_SEND_HEAD_MULTI = 344,  // 14-byte (or transform) ESC i header
  QRC_ERR_SEND_DATA_MULTI = 345,  // data after the 14-byte header
  QRC_ERR_SEND_VPOS_ZERO = 346,   // zero ESC ( v
};

// Largest ESC ( f payload the ESC block can hold.
inline constexpr int QRC_MAX_PAYLOAD = 256;

// A run-length encoder: codes n source bytes into dst (which holds at least
// QRC_RunLengthBound(n, threshold) bytes) and answers the bytes written.
using QRC_EncodeFunc = int (*)(const ZOTH_CALLBACKS* callbacks, const std::uint8_t* src,
                               std::uint8_t* dst, int n, int threshold);

// The writer, one per job (core) or per transform instance.
struct QRC_Writer {
  const ZOTH_CALLBACKS* callbacks;
  std::int32_t currentVPos;    // head position in vertical units
  std::int32_t lineBytes;      // n of the current raster header (n x m for a
                               // compressed transform header)
  QRC_EncodeFunc encoder;      // Plus (threshold > 0) or Minus
  std::uint8_t* multiBuffer;   // lineBound x lineCount bytes
  std::int32_t lineBound;      // worst-case encoded size of one line
  std::int16_t lineCount;      // lines the multi-line buffer holds
  std::int32_t fillOffset;     // bytes encoded into the multi-line buffer
  std::int32_t multiSize;      // data size announced by the 14-byte header
  std::uint8_t compressed;     // the current header announced run-length data
  std::uint8_t* oneLineBuffer; // lineBound bytes (absent with ESC flag bit 2)
  std::int32_t oneLineSize;    // encoded bytes in the one-line buffer
  std::uint8_t nozzleType[32]; // answered by address by QRC_GetNozzleType
  const RSC_ESCData* esc;      // the print mode's ESC block (read-only)
  std::int32_t feedOverride;   // pending arc-corrected feed; 0 none
  // Writer's own state beyond the command bookkeeping.
  std::int32_t lineWidth;      // bytes per line the buffers were sized for
  RSC_ESCData* ownEsc;         // transform writer: its own ESC block
};

// Worst-case encoded size of one n-byte line at this threshold (0: n).
std::int32_t QRC_RunLengthBound(std::int32_t n, int threshold);

// ---------------------------------------------------------------------------
// Construction and page set-up.
// ---------------------------------------------------------------------------

// Core writer: `bytesPerLine` is the widest line it will encode, `lines` the
// lines of one 14-byte command. Takes the ESC block from the reader. 301,
// 302 (buffers), 333 (ESC payload longer than 256 bytes); nothing is left
// allocated on failure.
int QRC_Constructor(QRC_Writer** out, const ZOTH_CALLBACKS* callbacks, RSC_Reader* reader,
                    std::int32_t bytesPerLine, std::int16_t lines);
// Transform writer: its own zero-filled ESC block with only the threshold.
int QRC_Constructor_for_STM(QRC_Writer** out, const ZOTH_CALLBACKS* callbacks,
                            std::int8_t threshold);
void QRC_Destructor(QRC_Writer* writer);
void QRC_Destructor_for_STM(QRC_Writer* writer);

// Current vertical position := start (the schedule's first position).
int QRC_StartPage(QRC_Writer* writer, std::int32_t start);
// Transform page: position 0; the first call sizes the buffers for n-byte
// lines, `lines` per command (301).
int QRC_StartPage_for_STM(QRC_Writer* writer, std::int32_t bytesPerLine, std::int16_t lines);

// ESC ( D, ESC ( m, ESC ( f header and payload (payload length > 0), ESC ( e;
// then, when topFlag's low byte is set, QRC_SendTCCommand(target). The first
// failing command ends the sequence with its code.
int QRC_SendInitializeCommand(QRC_Writer* writer, std::int32_t target, int topFlag);

// ---------------------------------------------------------------------------
// Vertical and horizontal position.
// ---------------------------------------------------------------------------

// Sends the pending feed override (consuming it) or target - current (nothing
// when 0); current := target after a successful send. 335.
int QRC_SendVPos(QRC_Writer* writer, std::int32_t target);
// QRC_SendVPos(target), then ESC ( d with flush. 335, 342.
int QRC_SendTCCommand(QRC_Writer* writer, std::int32_t target);
// The zero feed; current unchanged. 346.
int QRC_SendVPosZero(QRC_Writer* writer);
// QRC_SendVPos's bookkeeping without sending: answers the feed it would send.
std::int32_t QRC_SetVPos(QRC_Writer* writer, std::int32_t target);
// Adds v to the feed override.
void QRC_Set_arc_vpos(QRC_Writer* writer, std::int32_t v);
// Adds d to the current vertical position without sending.
void QRC_ChangeCurrentHeadPos(QRC_Writer* writer, std::int32_t d);
// ESC ( $ x: 317 for x < 0, nothing sent for x = 0, 336 when the send fails.
int QRC_SendHPos(QRC_Writer* writer, std::int32_t x);

// ---------------------------------------------------------------------------
// Raster images.
// ---------------------------------------------------------------------------

// 9-byte ESC i for colour, n bytes per line, m lines. With compress (low
// byte) and a non-zero threshold the line is encoded now into the one-line
// buffer (k = 1), else k = 0. 318 (range, or a line to encode wider than the
// writer was built for, or no one-line buffer), 337.
int QRC_SendRasterImage_head(QRC_Writer* writer, int color, std::int32_t n, std::int32_t m,
                             int compress, const std::uint8_t* line);
// Data after the 9-byte header: raw n bytes of `line`; the one-line buffer's
// code when compressed and `prepared`; else the line encoded now. 338.
int QRC_SendRasterImage_data(QRC_Writer* writer, const std::uint8_t* line, int prepared);
// 14-byte ESC i with count byte x and data size s (k = 5 with compress and a
// non-zero threshold, else 4). 319 (n or m above 65535, or a compressed size
// beyond the multi-line buffer), 344.
int QRC_SendRasterImage_head_multi(QRC_Writer* writer, int x, int color, std::int32_t n,
                                   std::int32_t s, std::int32_t m, int compress);
// Encodes an n-byte line into the multi-line buffer at the fill offset and
// answers its encoded size; -1 with threshold 0, or when the line is wider
// than the writer was built for or the buffer would overflow.
std::int32_t QRC_EncodeRastergraphics(QRC_Writer* writer, const std::uint8_t* line,
                                      std::int32_t n);
// Encodes n zero bytes at the fill offset without a source; -1 as above.
std::int32_t QRC_EncodeNullRastergraphics(QRC_Writer* writer, std::int32_t n);
// Resets the fill offset; sends the multi-line buffer (size s) when the
// header was compressed, else n bytes of `raw`. 345.
int QRC_SendRasterImage_data_multi(QRC_Writer* writer, const std::uint8_t* raw);
// Transform ESC i: 9-byte (k 0/1) or 14-byte (k 4/5, longForm) with the
// caller's bits and no colour remap. 319 (n or m above 32767), 344.
int QRC_SendRasterImage_head_stm(QRC_Writer* writer, int x, int color, std::int32_t n,
                                 std::int32_t s, std::int32_t m, int compress, int bits,
                                 int longForm);
// CR with flush. 339.
int QRC_SendCR(QRC_Writer* writer);
// ESC ( K v (343) and ESC U v (340).
int QRC_SendColorMonoSelection(QRC_Writer* writer, int v);
int QRC_SendDirection(QRC_Writer* writer, int v);

// ---------------------------------------------------------------------------
// Run-length coding.
// ---------------------------------------------------------------------------

// Plus (threshold 1..127: a literal opens with T bytes) and Minus (threshold
// 0..-128, T = -threshold: a literal opens with the short run just measured).
int QRC_RunLengthEncoding_Plus(const ZOTH_CALLBACKS* callbacks, const std::uint8_t* src,
                               std::uint8_t* dst, int n, int threshold);
int QRC_RunLengthEncoding_Minus(const ZOTH_CALLBACKS* callbacks, const std::uint8_t* src,
                                std::uint8_t* dst, int n, int threshold);
// Bytes the writer's encoder would write for the n bytes; INT_MAX with
// threshold 0.
std::int32_t QRC_ClacRunLengthEncodingSize(const QRC_Writer* writer, const std::uint8_t* data,
                                           std::int32_t n);

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------
bool QRC_CheckCompress(const QRC_Writer* writer);  // threshold non-zero
std::uint8_t QRC_GetDotSize(const QRC_Writer* writer);
std::uint8_t* QRC_GetNozzleType(QRC_Writer* writer);
std::int64_t QRC_SumAllocateMemorySize(const QRC_Writer* writer);
int QRC_SetNozzleAreaInfo(QRC_Writer* writer);  // 0, nothing to record
void QRC_SetNozzlePitch(QRC_Writer* writer, int pitch);
void QRC_SetNozzleAreaNum(QRC_Writer* writer, int count);
