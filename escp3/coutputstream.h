// Byte and bit sink of the JPEG writer.
//
// Every byte of a JPEG stream leaves through one COutputStream: marker
// segments as raw bytes, entropy-coded data as a bit stream with 0xFF byte
// stuffing (a coded 0xFF byte is followed by 0x00), and the final flush with
// the end-of-image marker. The stream writes into an output window that the
// caller lends it and never allocates while writing: bytes produced while
// the window is full go to a fixed spill buffer inside the object, and the
// next window lent by InitStream starts with those bytes. The stream never
// reports a full window; its user compares WindowPosition() with
// WindowSize() after each unit of work.
#pragma once

#include <cstdint>

// Errors of the JPEG stream writer.
enum JpegWriterError {
    ERR_PARAMETER = 1,        // an argument or a mode the writer cannot take
    ERR_SPILL_FULL = 2,       // a byte found the window and the spill buffer full
    ERR_IMAGE_UNFINISHED = 3, // the image was closed before its last strip
    ERR_STRIP_PENDING = 4,    // a new strip while the previous one is not coded
};

// What the writer throws: the error value, by value. A class rather than the
// bare enumeration because the compiler gives an enumeration's type
// information default visibility, which would export it from the library.
struct ERR {
    JpegWriterError value;
    constexpr ERR(JpegWriterError v) : value(v) {}
    constexpr operator JpegWriterError() const { return value; }
};

class COutputStream {
public:
    static constexpr int kSpillSize = 9216;

    COutputStream() = default;
    virtual ~COutputStream() = default;

    COutputStream(const COutputStream&) = delete;
    COutputStream& operator=(const COutputStream&) = delete;

    // Lends a new window of `size` bytes; the spilled bytes are emitted at
    // its start (those that still do not fit stay in the spill buffer).
    void InitStream(unsigned char* window, int size);

    // Raw bytes, never stuffed. n <= 0 emits nothing.
    void CopyByte(const char* bytes, int n);
    void SetByte(std::uint8_t byte) { Emit(byte); }

    // Appends the low `count` bits of `bits` (no bit set at or above count,
    // count <= 25) to the bit stream and emits every completed byte, with a
    // stuffing 0x00 after each coded 0xFF.
    void SetData(std::uint32_t bits, int count)
    {
        acc_ = (acc_ << count) | bits;
        pending_ += count;
        while (pending_ > 7) {
            pending_ -= 8;
            const std::uint8_t byte = static_cast<std::uint8_t>(acc_ >> pending_);
            Emit(byte);
            if (byte == 0xFF) Emit(0x00);
        }
    }

    // Ends the bit stream: the last partial byte is filled with one bits,
    // then the end-of-image marker FF D9 follows. Nothing may be written to
    // the bit stream afterwards.
    void SetDataAll();

    // Moves the last t bytes of the window to the front of the spill buffer,
    // so they start the next window (used to keep every chunk a multiple of
    // 16 bytes long). 0 <= t <= WindowPosition().
    void HoldBack(int t);

    int WindowPosition() const { return pos_; }
    int WindowSize() const { return size_; }
    int SpillCount() const { return spill_count_; }
    const unsigned char* Spill() const { return spill_; }
    // Pending bits of the bit stream (0 to 7 between calls).
    int PendingBits() const { return pending_; }

private:
    void Emit(std::uint8_t byte)
    {
        if (pos_ < size_) {
            window_[pos_++] = byte;
        } else {
            if (spill_count_ == kSpillSize) throw ERR(ERR_SPILL_FULL);
            spill_[spill_count_++] = byte;
        }
    }

    unsigned char* window_ = nullptr;  // the caller's window, not owned
    int pos_ = 0;                      // bytes written into the window
    std::uint32_t acc_ = 0;            // bit accumulator, newest bits lowest
    int pending_ = 0;                  // valid low bits of acc_ not yet emitted
    int size_ = 0;                     // window capacity
    int spill_count_ = 0;
    unsigned char spill_[kSpillSize] = {};
};
