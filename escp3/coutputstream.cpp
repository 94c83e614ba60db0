#include "escp3/coutputstream.h"

#include <cstring>

namespace {

// Entry i has the low i + 1 bits set: the one bits that fill the last byte
// of the bit stream.
constexpr std::uint8_t kBitFullMaskT[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

}  // namespace

void COutputStream::InitStream(unsigned char* window, int size)
{
    window_ = window;
    pos_ = 0;
    size_ = size;
    const int n = spill_count_;
    spill_count_ = 0;
    // Re-emitting from the spill buffer into itself is safe: every byte is
    // written at an index not above the one it is read from.
    if (n != 0) CopyByte(reinterpret_cast<const char*>(spill_), n);
}

void COutputStream::CopyByte(const char* bytes, int n)
{
    for (int i = 0; i < n; ++i) Emit(static_cast<std::uint8_t>(bytes[i]));
}

void COutputStream::SetDataAll()
{
    if (pending_ != 0) {
        const std::uint8_t byte = static_cast<std::uint8_t>(
            static_cast<std::uint8_t>(acc_ << (8 - pending_)) | kBitFullMaskT[7 - pending_]);
        Emit(byte);
        if (byte == 0xFF) Emit(0x00);
    }
    Emit(0xFF);
    Emit(0xD9);
}

void COutputStream::HoldBack(int t)
{
    if (t <= 0) return;
    if (spill_count_ + t > kSpillSize) throw ERR(ERR_SPILL_FULL);
    // The held bytes come before whatever already waits in the spill buffer.
    std::memmove(spill_ + t, spill_, static_cast<std::size_t>(spill_count_));
    std::memcpy(spill_, window_ + pos_ - t, static_cast<std::size_t>(t));
    spill_count_ += t;
    pos_ -= t;
}
