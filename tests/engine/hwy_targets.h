// Runs kernel tests once per instruction set: every target the library has
// vector code for and this processor supports, with the run-time dispatcher
// forced to it, so each code path meets the same expectations.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qr_test {

inline std::vector<std::int64_t> DispatchTargets() { return hwy::SupportedAndGeneratedTargets(); }

inline std::string TargetLabel(std::int64_t target) { return hwy::TargetName(target); }

// Dispatch goes to `target` while the object lives, to the best target after.
class ForcedTarget {
 public:
  explicit ForcedTarget(std::int64_t target) {
    hwy::SetSupportedTargetsForTest(target);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  }
  ~ForcedTarget() {
    hwy::SetSupportedTargetsForTest(0);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  }
  ForcedTarget(const ForcedTarget&) = delete;
  ForcedTarget& operator=(const ForcedTarget&) = delete;
};

// Runs `body` once per dispatch target.
template <class Body>
void ForEachTarget(Body&& body) {
  for (std::int64_t t : DispatchTargets()) {
    ForcedTarget forced(t);
    SCOPED_TRACE(TargetLabel(t));
    body();
  }
}

}  // namespace qr_test
