// Transform and entropy-coding core of the JPEG writer.
//
// CJpegCoder holds the Huffman code tables (the standard tables of ITU-T
// T.81 Annex K for 8-bit data and tables of its own for the 12-bit alphabet
// of the JPEG+ mode), quantises 8x8 blocks after a forward DCT, codes one
// block at a time with DC prediction, zig-zag order and run/size coding,
// and codes single-color blocks (DC and end-of-block only) without any
// transform. Every byte leaves through its COutputStream. The stream writer
// CJpegAPI derives from it and drives it block by block.
//
// It also carries a small stand-alone writer of a plain JFIF header with
// fixed test parameters (Open, WriteHeader, Close).
#pragma once

#include <array>
#include <cstdint>

#include "escp3/coutputstream.h"

// One Huffman code ready for coding: the code length and the right-aligned
// code of every symbol. Symbol order: DC tables list the categories 0, 1,
// 2, ...; AC tables list end-of-block first, then runs 0 to 14 with sizes 1
// to S, then ZRL, then run 15 with sizes 1 to S (S = 10 for the 8-bit
// alphabet of 162 symbols, 15 for the 12-bit one of 242), so (run r, size
// s) is at r * S + s, plus 1 when r is 15.
struct SHuffmanCodeTable {
    int nSymbols;
    const int* pnLength;
    const int* pnCode;
};

// Errors of the coder, thrown by value (wrapped in a class for the reason
// given at ERR).
enum JpegCoderError {
    COMP_ERR_NO_CODE = 2,  // a value the code tables cannot express
};
struct COMP_ERR {
    JpegCoderError value;
    constexpr COMP_ERR(JpegCoderError v) : value(v) {}
    constexpr operator JpegCoderError() const { return value; }
};

// Precision asked of the integer transforms for the DC coefficient.
enum JPEG_DC_ACCURACY {
    JPEG_DC_ACCURACY_8BIT = 0,
    JPEG_DC_ACCURACY_12BIT = 1,  // DC 16 times finer
};

// The code tables and the complete DHT marker segments they come from.
extern const SHuffmanCodeTable kYDcHuffmanT, kCDcHuffmanT, kYAcHuffmanT, kCAcHuffmanT;
extern const SHuffmanCodeTable kYDcHuffmanT16, kCDcHuffmanT16, kYAcHuffmanT16, kCAcHuffmanT16;
extern const std::array<std::uint8_t, 33> kYDcDht, kCDcDht;
extern const std::array<std::uint8_t, 183> kYAcDht, kCAcDht;
extern const std::array<std::uint8_t, 37> kYDcDht16, kCDcDht16;
extern const std::array<std::uint8_t, 263> kYAcDht16, kCAcDht16;

// Natural (row-major) index of the k-th coefficient in zig-zag order, then
// 64: the last entry points at the sentinel of the coefficient block.
extern const int kZigzag[65];

// AAN scale factors a[0] = 1, a[k] = sqrt(2) cos(k pi / 16), and the
// integer divisors round(16384 a[row] a[column]) of the integer transforms.
extern const double aanscalefactor[8];
extern const std::int16_t aanscales[64];

// Quantisation tables, natural order. K.1 / K.2 are the coder's defaults;
// the writer replaces them by one of its own sets.
extern const std::int16_t kYQuantumT[64], kCQuantumT[64];
extern const std::int16_t kYQuantumT8[64], kCQuantumT8[64];
extern const std::int16_t kYQuantumT10[64], kCQuantumT10[64];
extern const std::int16_t kYQuantumT12[64], kCQuantumT12[64];
extern const std::int16_t kYQuantumT10_16[64], kCQuantumT10_16[64];

// Precombined AC code words: for run r (0..15) and value v (-256..255) the
// word at table * 8192 + r * 512 + v + 256 holds (code << s | value bits) *
// 32 + (code length + s). Group 0 is the 8-bit alphabet, group 1 the 12-bit
// one; each group holds the luminance table, then the chrominance table.
constexpr int kPrecombinedRunStride = 512;
constexpr int kPrecombinedTableSize = 16 * kPrecombinedRunStride;

class CJpegCoder {
public:
    using DctRoutine = void (*)(int* out, std::int16_t* block, const std::int16_t* triples,
                                JPEG_DC_ACCURACY accuracy);

    CJpegCoder();
    virtual ~CJpegCoder();

    CJpegCoder(const CJpegCoder&) = delete;
    CJpegCoder& operator=(const CJpegCoder&) = delete;

    void InitCoder();
    void DeleteCoder();
    // Points the coder at the precombined AC tables (built once per
    // process); throws COMP_ERR_NO_CODE when a table lacks a symbol.
    void HuffmanInit();

    // Copies both tables (natural order) into the quantisation storage.
    void SetJpegQuality(const std::int16_t* luminance, const std::int16_t* chrominance);
    // Derives the float quantiser and the DC quantisers; rewrites the
    // storage as divisor triples for the integer transforms. Runs after the
    // DQT segments were written.
    void ConvTable();

    // Codes the coefficient block with the current tables and updates the
    // component's DC predictor.
    void FirstCodeHuffman(int component);
    // Codes a block whose only nonzero coefficient is its DC. The last
    // argument is not used (callers pass the ZRL index).
    void CodeHuffmanUniColor(int dc, int component, const SHuffmanCodeTable& dcTable,
                             const SHuffmanCodeTable& acTable, int eobIndex, int unused);

    // Forward DCT (floating-point AAN) in place and quantisation into out.
    static void DctAndQtiz_Chen_Float(int* out, float* block, const float* multipliers,
                                      const float* rounding);
    // Integer AAN DCT in place; rounding and truncating quantisation.
    static void DctAndQtiz_Chen(int* out, std::int16_t* block, const std::int16_t* triples,
                                JPEG_DC_ACCURACY accuracy);
    static void DctAndQtiz_Chen_Quick(int* out, std::int16_t* block, const std::int16_t* triples,
                                      JPEG_DC_ACCURACY accuracy);
    // Integer DCT with 12-bit fixed-point rotations, 8 times the
    // orthonormal DCT, divided in place by the divisors (truncating).
    static void DctAndQtiz_ESD2(std::int16_t* block, const std::int16_t* divisors,
                                JPEG_DC_ACCURACY accuracy);

    // Plain JFIF writer with fixed test parameters.
    int Open(unsigned char* window, int* outLength, int width, int height);
    void WriteHeader();
    void Close(unsigned char* window, int* outLength);

    COutputStream* Stream() { return m_pStream; }
    const std::int16_t* LuminanceStorage() const { return m_YQuant; }
    const std::int16_t* ChrominanceStorage() const { return m_CQuant; }
    const float* Multipliers(int tableSet) const { return m_Mult[tableSet]; }
    const float* Rounding(int tableSet) const { return m_Round[tableSet]; }
    int* CoefficientBlock() { return m_Coeff; }
    void SelectTables(const SHuffmanCodeTable* dc, const SHuffmanCodeTable* ac, int tableSet)
    {
        m_pDcTable = dc;
        m_pAcTable = ac;
        m_nTableSet = tableSet;
    }
    void SetFlags(int dc16, int ac16)
    {
        m_bDc16 = dc16;
        m_bAc16 = ac16;
    }

protected:
    // Emits DC category code and value bits for the difference to the
    // component's predictor.
    void CodeDc(int dc, int component, const SHuffmanCodeTable& table);
    void EmitAc(int run, int value, const std::uint32_t* precombined, int columns);
    void WriteDqt(int tq, const std::int16_t* table, int scale);
    void WriteDht(const std::uint8_t* segment, int size);
    // Marker segments written alike by the plain writer and the stream
    // writer: a big-endian 16-bit value, the COM segment (when a comment is
    // set), the DHT segments (DC then AC, luminance then chrominance; the
    // 12-bit variants by the DC16 / AC16 flags), the SOS segment.
    void WriteWordBE(int value);
    void WriteComment();
    void WriteHuffmanTables(bool color);
    void WriteScanHeader(int components);

    DctRoutine m_pfnDct = nullptr;
    const SHuffmanCodeTable* m_pDcTable = nullptr;
    const SHuffmanCodeTable* m_pAcTable = nullptr;
    int m_nTableSet = 0;
    std::int16_t m_YQuant[192] = {};
    std::int16_t m_CQuant[192] = {};
    std::int16_t m_YQuantSaved[64] = {};
    std::int16_t m_CQuantSaved[64] = {};
    float m_Mult[2][64] = {};
    float m_Round[2][64] = {};
    std::int16_t m_YDcQuant = 0;
    std::int16_t m_CDcQuant = 0;
    int m_Coeff[65] = {};
    int m_DcPred[3] = {};
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nComponents = 0;
    int m_nPrecision = 0;
    const char* m_pszComment = nullptr;
    int m_nDensityUnit = 0;
    int m_nXDensity = 0;
    int m_nYDensity = 0;
    int m_bDc16 = 0;
    int m_bAc16 = 0;
    COutputStream* m_pStream = nullptr;
    // Process-wide precombined tables, group 0 (8-bit) and 1 (12-bit).
    const std::uint32_t* m_pPrecombined[2] = {nullptr, nullptr};
    int m_nMcuPerRow = 0;
};
