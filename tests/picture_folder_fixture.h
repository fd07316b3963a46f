// A suite's test pictures, written once into a scratch folder by
// tests/picture_files.py (Suite::Names() lists them, each after a space);
// every test of the suite is skipped without Debian's /usr/bin/python3.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

template <typename Suite>
class PictureFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/python3", X_OK) != 0) return;
    char tmpl[] = "/tmp/picture-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::string cmd = "/usr/bin/python3 " ZENTORA_SOURCE_DIR "/tests/picture_files.py " + dir_ + Suite::Names();
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) {
      EXPECT_EQ(system(("rm -rf " + dir_).c_str()), 0);
    }
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "no /usr/bin/python3 to write the pictures";
  }
  static std::string dir_;
};
template <typename Suite>
std::string PictureFolderTest<Suite>::dir_;
