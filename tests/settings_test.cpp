// The three-byte settings file, loaded and saved in a scratch working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/settings.h"
#include "harness.h"

namespace {

class SettingsFile : public ::testing::Test {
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
  void Put(const std::string& bytes) { harness::WriteFile(run_.run + "/zentora.sav", bytes); }
  std::string Get() { return harness::ReadFile(run_.run + "/zentora.sav"); }
  harness::Run run_;
  char old_[4096];
};

struct LoadCase {
  const char* name;
  std::string bytes;
  bool present;
  int language, mode, skin;
};

TEST_F(SettingsFile, LoadValidatesEveryByte) {
  const LoadCase cases[] = {
      {"missing", "", false, 0, 0, 0},
      {"valid", std::string("\x01\x01\x03", 3), true, 1, 1, 3},
      {"out of range", std::string("\x02\x05\x32", 3), true, 0, 0, 0},
      {"skin 49 is the last valid", std::string("\x00\x00\x31", 3), true, 0, 0, 49},
      {"short file", std::string("\x01", 1), true, 1, 0, 0},
      {"empty file", "", true, 0, 0, 0},
      {"longer file", std::string("\x01\x00\x02\x07\x07", 5), true, 1, 0, 2},
  };
  for (const LoadCase& c : cases) {
    unlink("zentora.sav");
    if (c.present) Put(c.bytes);
    int l = -5, m = -5, s = -5;
    LoadSettings(&l, &m, &s);
    EXPECT_EQ(l, c.language) << c.name;
    EXPECT_EQ(m, c.mode) << c.name;
    EXPECT_EQ(s, c.skin) << c.name;
  }
}

TEST_F(SettingsFile, SaveWithSkinAnyKeepsTheStoredByte) {
  Put(std::string("\x00\x00\x07", 3));
  SaveSettings(1, 0, SkinAny);
  EXPECT_EQ(Get(), std::string("\x01\x00\x07", 3));

  // A stored byte is copied unchanged, valid or not.
  Put(std::string("\x00\x00\xC8", 3));
  SaveSettings(0, 1, SkinAny);
  EXPECT_EQ(Get(), std::string("\x00\x01\xC8", 3));
}

TEST_F(SettingsFile, SaveWithSkinAnyOverShortOrMissingFile) {
  Put(std::string("\x01", 1));
  SaveSettings(1, 1, SkinAny);
  EXPECT_EQ(Get(), std::string("\x01\x01\xFF", 3));  // the short read's -1
  unlink("zentora.sav");
  SaveSettings(0, 0, SkinAny);
  EXPECT_EQ(Get(), std::string("\x00\x00\x63", 3));  // 99 itself
}

TEST_F(SettingsFile, SaveDropsExtraBytesAndWritesLowBits) {
  Put(std::string("\x01\x00\x02\x07\x07", 5));
  SaveSettings(256 + 1, 0, 3);
  EXPECT_EQ(Get(), std::string("\x01\x00\x03", 3));
}

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
  Put(std::string("\x01\x01\x01", 3));
  // The new file cannot be created (its name is taken by a folder): nothing
  // is written and the old settings stay as they were.
  ASSERT_EQ(mkdir("zentora.sav.new", 0755), 0);
  SaveSettings(0, 0, 5);
  EXPECT_EQ(Get(), std::string("\x01\x01\x01", 3));
  rmdir("zentora.sav.new");
  SaveSettings(0, 0, 5);
  EXPECT_EQ(Get(), std::string("\x00\x00\x05", 3));
}

// Every start saves. A file that already holds the three bytes is left as it
// is (no new file renamed over it); any difference, a longer or a shorter
// file, is written anew.
TEST_F(SettingsFile, SaveOfTheSameBytesLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::string before;
    int language, mode, skin;
    bool kept;
    std::string after;
  };
  const Case cases[] = {
      {"same", std::string("\x01\x00\x02", 3), 1, 0, 2, true, std::string("\x01\x00\x02", 3)},
      {"same, skin kept", std::string("\x00\x01\x07", 3), 0, 1, 99, true, std::string("\x00\x01\x07", 3)},
      {"other skin", std::string("\x01\x00\x02", 3), 1, 0, 3, false, std::string("\x01\x00\x03", 3)},
      {"longer file", std::string("\x01\x00\x02\x02", 4), 1, 0, 2, false, std::string("\x01\x00\x02", 3)},
      {"shorter file", std::string("\x01\x00", 2), 1, 0, 0, false, std::string("\x01\x00\x00", 3)},
  };
  for (const Case& c : cases) {
    Put(c.before);
    struct stat before;
    ASSERT_EQ(stat("zentora.sav", &before), 0);
    SaveSettings(c.language, c.mode, c.skin);
    struct stat after;
    ASSERT_EQ(stat("zentora.sav", &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.name;
    EXPECT_EQ(Get(), c.after) << c.name;
    EXPECT_NE(access("zentora.sav.new", F_OK), 0) << c.name;
  }
}

}  // namespace
