/*
 * Buffers the printer stream and hands it to the spool callback in blocks of at most 32767 bytes.
 * SendData fills the buffer; when the data overflows it, SendData sends the full buffer and passes
 * further whole pieces straight from the caller's memory. Flush sends what is left. In packet mode
 * each block starts with a two-byte little-endian length word, and bit 15 of that word marks the
 * flush of a partial buffer. SendEscape sends a record that starts with a zero length word.
 */
#include "core/tvspool.h"

#include <array>
#include <cstring>
#include <new>

namespace {

constexpr int kPacketHeader = 2;
constexpr unsigned short kFlushBit = 0x8000;

// The six bytes of the one-parameter ESC ( d command after which the dummy
// data goes out.
constexpr unsigned char kEscD[6] = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};

// ESC ( d with a parameter length of 32767, followed by 32767 zero bytes.
const std::array<char, CTolvaSpooler::kDummyBlockSize>& dummyBlock()
{
    // Built once, on the first call, and zero-filled apart from the five command bytes, so 5 +
    // 32767 bytes fill kDummyBlockSize exactly.
    static const std::array<char, CTolvaSpooler::kDummyBlockSize> block = [] {
        std::array<char, CTolvaSpooler::kDummyBlockSize> b{};
        const unsigned char head[5] = {0x1B, 0x28, 0x64, 0xFF, 0x7F};
        std::memcpy(b.data(), head, sizeof head);
        return b;
    }();
    return block;
}

}  // namespace

CTolvaSpooler::CTolvaSpooler(int packet, LPSPOOLFUNC fn, void* param)
    : lpfnSpool(fn),
      hParam(param),
      bPacket(packet),
      nHeader(packet ? kPacketHeader : 0),
      nCapacity(kBufSize - (packet ? kPacketHeader : 0))
{
    // The () zero-fills the buffer, and nothrow lets a failed allocation become the text exception
    // that the callers catch.
    lpBuf = new (std::nothrow) char[kBufSize]();
    if (lpBuf == nullptr)
        throw "Memory Allocation Exception";
    lpHeader = lpBuf;
    // In packet mode the data starts two bytes in, after the length word at lpHeader.
    lpData = lpBuf + nHeader;
}

CTolvaSpooler::~CTolvaSpooler()
{
    delete[] lpBuf;
}

void CTolvaSpooler::Spool(const void* data, unsigned int len)
{
    // A missing callback counts as a failed send.
    if (lpfnSpool == nullptr ||
        lpfnSpool(hParam, static_cast<LPBYTE>(const_cast<void*>(data)), static_cast<DWORD>(len)) == 0)
        throw "Spooler Exception";
}

void CTolvaSpooler::PutLengthWord(unsigned short value)
{
    // The low byte comes first.
    lpHeader[0] = static_cast<char>(value & 0xFF);
    lpHeader[1] = static_cast<char>(value >> 8);
}

void CTolvaSpooler::SendData(const char* data, unsigned int len)
{
    if (len == 0)
        return;
    const unsigned int capacity = static_cast<unsigned int>(nCapacity);
    const unsigned int count = static_cast<unsigned int>(nCount);
    // Example in packet mode (capacity 32765): with 32000 bytes buffered and len 40000, 765 bytes
    // fill the buffer and 32767 bytes go out. One 32765-byte piece then goes out directly with its
    // own length word, and 6470 bytes stay buffered.
    if (len <= capacity - count) {
        std::memcpy(lpData + count, data, len);
        nCount += static_cast<int>(len);
        return;
    }

    // Fill the buffer and send it whole.
    const unsigned int head = capacity - count;
    std::memcpy(lpData + count, data, head);
    if (bPacket)
        PutLengthWord(static_cast<unsigned short>(nCapacity));
    // A full buffer is always nBufSize bytes: the length word plus nCapacity data bytes, or
    // nCapacity bytes alone.
    Spool(lpBuf, static_cast<unsigned int>(nBufSize));
    nCount = 0;
    data += head;
    len -= head;

    // Whole capacity-sized pieces go straight from the caller's data.
    while (len > capacity) {
        if (bPacket)
            SendHeader(0, static_cast<unsigned short>(nCapacity));
        Spool(data, capacity);
        data += capacity;
        len -= capacity;
    }

    std::memcpy(lpData, data, len);
    nCount = static_cast<int>(len);
}

void CTolvaSpooler::Flush()
{
    if (lpBuf == nullptr || nCount == 0)
        return;
    // Example: 100 buffered bytes give the word 0x8064, sent as 64 80 before the data.
    if (bPacket)
        PutLengthWord(static_cast<unsigned short>(kFlushBit + nCount));
    Spool(lpBuf, static_cast<unsigned int>(nCount + nHeader));
    nCount = 0;
}

void CTolvaSpooler::SendEscape(unsigned short code)
{
    Flush();
    if (!bPacket)
        return;
    const unsigned char marker[4] = {0, 0, static_cast<unsigned char>(code & 0xFF),
                                     static_cast<unsigned char>(code >> 8)};
    Spool(marker, sizeof marker);
}

void CTolvaSpooler::SendHeader(unsigned short a, unsigned short b)
{
    if (b == 0)
        return;
    const unsigned short word = static_cast<unsigned short>(a + b);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
    Spool(bytes, sizeof bytes);
}

void CTolvaSpooler::SendDummyData(const char* data, unsigned int len)
{
    // Only the exact six-byte command triggers it, and only once per spooler.
    if (bDummySent || data == nullptr || len != sizeof kEscD || std::memcmp(data, kEscD, sizeof kEscD) != 0)
        return;
    const auto& block = dummyBlock();
    SendData(block.data(), kDummyBlockSize);
    SendData(block.data(), kDummyBlockSize);
    bDummySent = 1;
}
