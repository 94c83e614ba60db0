// Fuzz target of the ESC/P3 band encoders' strip regrouping: the input is a
// script of band hand-overs with arbitrary rectangles, strides, positions
// and accumulate flags, flushes, end-of-page fillers and page resets, run
// against the RHV2 encoder (and, when the first byte is odd, the 8-bit JPEG
// encoder on small bands). Every row buffer is exactly as large as its
// nBufferSize says; the encoder must never read outside it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/tvspool.h"
#include "escp3/encodebuffer.h"
#include "escp3/encodejpegbuffer.h"
#include "escp3/encoderhv2buffer.h"
#include "escp3/escp3v1_1.h"

namespace {

BOOL Discard(HANDLE, LPBYTE, DWORD) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    CTolvaSpooler spool(0, &Discard, nullptr);
    CESCP3V1_1 cmds(tagPOINT{360, 360}, tagPOINT{720, 720}, tagPOINT{64, 64}, tagPOINT{64, 64}, tagPOINT{0, 0});
    const bool jpeg = (data[0] & 1) != 0;
    std::unique_ptr<CEncodeBuffer> enc;
    if (jpeg) {
        enc = std::make_unique<CEncodeJpegBuffer>(&spool, &cmds, 64);
    } else {
        enc = std::make_unique<CEncodeRhv2Buffer>(&spool, &cmds, 64);
    }
    const int types[4] = {0, 4, 7, 8};
    enc->bInitEncodeBuffa(360, types[(data[0] >> 1) & 3], (data[0] >> 3) & 1, tagPOINT{720, 720});
    std::size_t i = 1;
    while (i + 8 <= size) {
        const std::uint8_t* op = data + i;
        i += 8;
        switch (op[0] & 7) {
        case 0:
            enc->bFlushENCODEBuff();
            break;
        case 1:
            enc->bOutBunnerObject();
            break;
        case 2:
            enc->vResetPage();
            break;
        case 3:
            enc->ResetPageHeight(op[1]);
            break;
        default: {
            const int rows = op[1] % 24;
            const int stride = 4 + op[2] % 96;
            std::vector<std::uint8_t> buf(static_cast<std::size_t>(rows) * stride + 1, op[3]);
            ESCP3_tagBitmapParam p{buf.data(), static_cast<std::int32_t>(buf.size()),
                                   static_cast<std::int8_t>(op[4]) / 8, 0, op[5] % 32, rows};
            ESCP3_tagTargetPositionForBitmap t{op[4], op[6], op[5], static_cast<std::uint32_t>(rows), op[6],
                                               static_cast<std::uint32_t>(op[7] % 24)};
            enc->bWriteENCODEBuff(&p, stride, &t, (op[0] & 8) == 0);
        }
        }
    }
    return 0;
}
