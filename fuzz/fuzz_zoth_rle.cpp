// Fuzz target of the raster command writer's run-length encoders: the first
// byte is the threshold (as a signed byte; 0 is taken as 1), the rest one
// line. The code must fit the worst-case bound exactly sized, decode back to
// the line, and the size prediction must equal the bytes written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_resource.h"

namespace {

void* Copy(void* d, void* s, int n) { return std::memcpy(d, s, static_cast<std::size_t>(n)); }

bool Unpack(const std::uint8_t* code, std::size_t size, std::vector<std::uint8_t>* out) {
  out->clear();
  std::size_t i = 0;
  while (i < size) {
    const int c = code[i++];
    if (c < 128) {
      if (i + static_cast<std::size_t>(c) + 1 > size) return false;
      out->insert(out->end(), code + i, code + i + c + 1);
      i += static_cast<std::size_t>(c) + 1;
    } else {
      if (i >= size) return false;
      out->insert(out->end(), static_cast<std::size_t>(257 - c), code[i++]);
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  int threshold = static_cast<std::int8_t>(data[0]);
  if (threshold == 0) threshold = 1;
  const std::uint8_t* line = data + 1;
  const int n = static_cast<int>(size - 1);
  ZOTH_CALLBACKS cb{};
  cb.copy = Copy;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(QRC_RunLengthBound(n, threshold)));
  const int written = threshold > 0 ? QRC_RunLengthEncoding_Plus(&cb, line, out.data(), n, threshold)
                                    : QRC_RunLengthEncoding_Minus(&cb, line, out.data(), n, threshold);
  if (written < 0 || static_cast<std::size_t>(written) > out.size()) std::abort();
  std::vector<std::uint8_t> back;
  if (!Unpack(out.data(), static_cast<std::size_t>(written), &back)) std::abort();
  if (back.size() != static_cast<std::size_t>(n) || (n > 0 && std::memcmp(back.data(), line, back.size()) != 0))
    std::abort();
  RSC_ESCData esc{};
  esc.runLengthThreshold = static_cast<std::int8_t>(threshold);
  QRC_Writer probe{};
  probe.esc = &esc;
  if (QRC_ClacRunLengthEncodingSize(&probe, line, n) != written) std::abort();
  return 0;
}
