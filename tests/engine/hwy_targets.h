// Runs kernel tests once per instruction set: every target the library has
// vector code for and this processor supports, with the run-time dispatcher
// forced to it, so each code path meets the same expectations.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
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

// Fixture of a test run per kernel case and dispatch target: the target is
// forced for the test's duration.
template <class Case>
class PerTargetTest : public ::testing::TestWithParam<std::tuple<Case, std::int64_t>> {
 protected:
  void SetUp() override { forced_.emplace(std::get<1>(this->GetParam())); }
  void TearDown() override { forced_.reset(); }
  const Case& Kernel() const { return std::get<0>(this->GetParam()); }

 private:
  std::optional<ForcedTarget> forced_;
};

// Every case of `cases` on every dispatch target.
template <class Container>
auto EveryTarget(const Container& cases) {
  return ::testing::Combine(::testing::ValuesIn(cases), ::testing::ValuesIn(DispatchTargets()));
}

// Test name: the case's name and the target's.
struct CaseAndTargetName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + "_" +
           TargetLabel(std::get<1>(info.param));
  }
};

}  // namespace qr_test
