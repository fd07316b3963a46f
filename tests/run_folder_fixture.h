// A test that runs inside a fresh run folder, as the program runs in its own
// (zentora.sav, zentora.pos and the rest are found in the working directory).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"

class InRunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(run_.run.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    harness::Remove(run_);
  }
  harness::Run run_;
  char old_[4096];
};
