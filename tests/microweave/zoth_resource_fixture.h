// Fixture of the model resource reader tests: a test host whose resource 256
// is a written model, a reader built from it, and the checks that every
// block the reader allocated and every resource it was handed went back.
#pragma once

#include <gtest/gtest.h>

#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace zoth_test {

class ResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override { qrtools::ResetZothAlloc(); }
  void TearDown() override {
    RSC_Destructor(reader_);
    reader_ = nullptr;
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "blocks left allocated";
    EXPECT_EQ(host_.resources.outstanding, 0) << "resource not handed back";
  }

  void Provide(const qrtools::ZothBytes& bytes) { host_.resources.resources[256] = bytes; }

  // Builds the reader for print mode `mode` and paper source `source`.
  int Build(std::uint32_t mode = 0x21, std::uint32_t source = 1) {
    id_ = {mode, source};
    RSC_Destructor(reader_);
    reader_ = nullptr;
    return RSC_Constructor(&reader_, &id_, &host_.callbacks);
  }

  int BuildModel(const qrtools::ZothModelDesc& model, std::uint32_t mode = 0x21,
                 std::uint32_t source = 1) {
    Provide(qrtools::WriteZothModel(model));
    return Build(mode, source);
  }

  qrtools::ZothHost host_;
  RSC_IDENTIFIER id_{};
  RSC_Reader* reader_ = nullptr;
};

}  // namespace zoth_test
