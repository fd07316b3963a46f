// Tests that only write screenshots for a person to look at. They exist only
// when ZENTORA_SHOTS names the folder for the pictures, so an ordinary run
// neither lists nor skips them:
//   ZENTORA_SHOTS=/tmp/shots tests/zentora_tests --gtest_filter='*Screenshot*'
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

namespace shots {

// The folder named by ZENTORA_SHOTS (the writers run only when it is set).
inline const char* Dir() { return getenv("ZENTORA_SHOTS"); }

template <class Fixture, class Writer>
bool Register(const char* suite, const char* name, const char* file, int line) {
  if (Dir() == nullptr) return false;
  testing::RegisterTest(suite, name, nullptr, nullptr, file, line, []() -> Fixture* { return new Writer; });
  return true;
}

}  // namespace shots

// Like TEST_F, but the test is registered only when ZENTORA_SHOTS is set.
#define SHOT_TEST_F(Fixture, Name)                                                         \
  class Fixture##_##Name##_Shot : public Fixture {                                         \
   public:                                                                                 \
    void TestBody() override;                                                              \
  };                                                                                       \
  [[maybe_unused]] const bool Fixture##_##Name##_registered =                              \
      shots::Register<Fixture, Fixture##_##Name##_Shot>(#Fixture, #Name, __FILE__, __LINE__); \
  void Fixture##_##Name##_Shot::TestBody()
