// The default resource file's colour-engine set: every print mode of its
// index starts an engine job, for the colour and the monochrome ink sets.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HVN8Api.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/engine_resources.h"
#include "tools/lib/resfile_builder.h"

namespace {

using Resources = std::map<int, qrtools::Bytes>;

void* GetResource(void* user, unsigned int* size, int id, int) {
  const auto& res = *static_cast<const Resources*>(user);
  auto it = res.find(id);
  if (it == res.end()) return nullptr;
  *size = static_cast<unsigned int>(it->second.size());
  return const_cast<std::uint8_t*>(it->second.data());
}
void FreeResource(void*, void*) {}

TEST(EngineResources, EveryIndexedPrintModeStartsAJob) {
  qrtools::ResFileBuilder builder;
  qrtools::addEngineResources(builder);
  // Engine resource n is stored under type 2000, name n + 100.
  Resources res;
  for (const auto& e : builder.entries()) {
    ASSERT_EQ(e.type, qrtools::kResTypeEngine);
    res[e.name - 100] = e.data;
  }
  _HVN_CALLBACK_FUNC cb{qrtools::engine_host::Calloc, qrtools::engine_host::Free, GetResource,
                        FreeResource, &res, std::memcpy, std::memset, std::memcmp, std::strcpy,
                        std::strcmp, std::strncmp, std::strlen, std::atoi};
  const _HVN_IMAGE_INFO image{3, 1, 3, 0, 16};
  for (int inkSet : {1, 0}) {
    for (int media = 100; media <= 104; ++media) {
      for (int bits : {1, 2}) {
        for (int res2 : {300, 720, 1440}) {
          // Colour rows carry "Text" (colour list 0), monochrome rows
          // "MonoText" (monochrome list 0).
          const _HVN_HALFTONE_INFO ht{inkSet, media, 0, 0, 3, res2, res2, bits, 0, 2, 0};
          void* inst = nullptr;
          EXPECT_EQ(HVN_CreateInstance(&inst, &image, &ht, nullptr, &cb, 1), 0)
              << inkSet << " " << media << " " << bits << " " << res2 << " "
              << HVN_GetErrorInfo(nullptr);
          HVN_DeleteInstance(inst);
        }
      }
    }
  }
}

}  // namespace
