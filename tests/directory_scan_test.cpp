// Reading a directory into the entry table, against small trees under a
// storage root: order, kinds, limits, the parent entry and unreadable parts.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "app/context.h"
#include "filer/directory_scan.h"
#include "harness.h"
#include "platform/platform.h"

namespace {

// Root reads every folder whatever its mode (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH): for as long as this lives, the process works without
// them, as the console's user does, and gets them back after.
class WithoutReadOverride {
 public:
  // Reads the current capability sets into saved_; if capget fails, ok_ stays false and nothing is
  // changed.
  WithoutReadOverride() {
    if (syscall(SYS_capget, &head_, saved_) != 0) return;
    __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
    // Both capability numbers are below 32, so clearing them in the first data word's effective
    // set is enough; the permitted set is kept, which lets the destructor raise them again.
    less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &head_, less) == 0;
  }
  // Restores the saved sets only when the drop actually took place.
  ~WithoutReadOverride() {
    if (ok_) syscall(SYS_capset, &head_, saved_);
  }
  bool ok() const { return ok_; }

 private:
  // Version 3 of the header goes with a two-word data array; pid 0 names the calling thread.
  __user_cap_header_struct head_ = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool ok_ = false;
};

// Every test gets a fresh tree from harness::Make, and plat::Init is pointed at it with --root, so
// console paths such as "/mnt/sd" resolve inside that tree; TearDown points the root back at "/"
// before removing it.
class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    SetRoot(run_.root);
  }
  void TearDown() override {
    SetRoot("/");
    harness::Remove(run_);
  }
  static void SetRoot(const std::string& root) {
    // argv needs mutable char pointers, so the root is copied into a local string whose buffer is
    // passed.
    std::string r = root;
    char a0[] = "zentora", a1[] = "--root";
    char* argv[] = {a0, a1, &r[0], nullptr};
    // ASSERT_EQ here returns only from SetRoot, not from the calling test.
    ASSERT_EQ(plat::Init(3, argv), -1);
  }
  // Builds the table of a console directory; returns the entries as "D path" / "F path".
  std::vector<std::string> List(const std::string& dir) {
    snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", dir.c_str());
    BuildEntryTable();
    std::vector<std::string> out;
    // A kind of 0 is shown as a directory; any other value is shown as a file.
    for (int i = 0; i < App.EntryCount; ++i) {
      out.push_back(std::string(App.EntryKinds[i] == 0 ? "D " : "F ") + App.EntryTable[i]);
    }
    return out;
  }
  void File(const std::string& path) { harness::WriteFile(run_.root + path, "x"); }
  void Dir(const std::string& path) { harness::MakeDirs(run_.root + path); }
  harness::Run run_;
};

TEST_F(Scan, ParentThenDirectoriesThenFiles) {
  Dir("/mnt/sd/games");
  File("/mnt/sd/readme.txt");
  Dir("/mnt/sd/music");
  File("/mnt/sd/.profile");
  std::vector<std::string> got = List("/mnt/sd");
  // Five entries: the parent, two directories and two files, including the dot-file.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "D /mnt");
  // DirPrefix is the current path with one '/' appended.
  EXPECT_EQ(std::string(App.DirPrefix), "/mnt/sd/");
  // Scan order is the file system's: compare kinds by position, names as sets.
  std::set<std::string> dirs{got[1], got[2]}, files{got[3], got[4]};
  EXPECT_EQ(dirs, (std::set<std::string>{"D /mnt/sd/games", "D /mnt/sd/music"}));
  EXPECT_EQ(files, (std::set<std::string>{"F /mnt/sd/readme.txt", "F /mnt/sd/.profile"}));
}

TEST_F(Scan, ParentEntries) {
  struct Case {
    const char* current;
    const char* parent;
    const char* prefix;
  };
  const Case cases[] = {
      {"/mnt/sd/games", "/mnt/sd", "/mnt/sd/games/"},
      {"/mnt", "/", "/mnt/"},
      {"/", "/", "/"},
      {"/a/b/", "/a", "/a/b//"},  // a trailing '/' is not the parent's cut
  };
  for (const Case& c : cases) {
    List(c.current);  // none of these exist: only the parent entry
    EXPECT_EQ(App.EntryCount, 1) << c.current;
    EXPECT_STREQ(App.EntryTable[0], c.parent) << c.current;
    EXPECT_STREQ(App.DirPrefix, c.prefix) << c.current;
    EXPECT_EQ(App.EntryKinds[0], 0);
  }
}

// At the root each child is "/" plus its name, with no doubled slash, and the parent of "/" is "/"
// itself.
TEST_F(Scan, RootEntriesHaveOneSlash) {
  Dir("/mnt");
  File("/boot.txt");
  std::vector<std::string> got = List("/");
  EXPECT_EQ(got, (std::vector<std::string>{"D /", "D /mnt", "F /boot.txt"}));
}

TEST_F(Scan, EmptyAndMissingDirectoriesListOnlyTheParent) {
  Dir("/mnt/sd/empty");
  EXPECT_EQ(List("/mnt/sd/empty"), (std::vector<std::string>{"D /mnt/sd"}));
  EXPECT_EQ(List("/mnt/nand"), (std::vector<std::string>{"D /mnt"}));
}

TEST_F(Scan, NotADirectoryListsOnlyTheParent) {
  File("/mnt/sd/game.gpe");
  EXPECT_EQ(List("/mnt/sd/game.gpe"), (std::vector<std::string>{"D /mnt/sd"}));
}

// The parent of "/locked" is "/", so an unreadable folder yields only "D /".
TEST_F(Scan, UnreadableDirectoryListsOnlyTheParent) {
  Dir("/locked/inner");
  File("/locked/f");
  Dir("/open/inner");
  // Root would read a mode-0 folder anyway, so the listing happens only while WithoutReadOverride
  // is in effect.
  chmod((run_.root + "/locked").c_str(), 0);
  std::vector<std::string> locked, open;
  {
    WithoutReadOverride plain;
    if (!plain.ok()) {
      // The mode is put back before skipping so that TearDown can still remove the folder's
      // contents.
      chmod((run_.root + "/locked").c_str(), 0755);
      GTEST_SKIP() << "cannot set aside root's right to read every folder (capset failed)";
    }
    locked = List("/locked");
    open = List("/open");  // the fixture can list a folder it may read
  }
  // The mode is restored only after the scope ends, once the capabilities are back, and before
  // TearDown removes the tree.
  chmod((run_.root + "/locked").c_str(), 0755);
  EXPECT_EQ(locked, (std::vector<std::string>{"D /"}));
  EXPECT_EQ(open, (std::vector<std::string>{"D /", "D /open/inner"}));
}

// A link to a folder counts as a directory and a link to a file as a file; a dangling link, whose
// target cannot be reached, is listed as a file. The total of 6 is the parent, two directories and
// three files.
TEST_F(Scan, LinksAreFollowedAndDanglingOnesAreFiles) {
  Dir("/d/real");
  ASSERT_EQ(symlink("real", (run_.root + "/d/todir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (run_.root + "/d/dangling").c_str()), 0);
  File("/d/plain");
  ASSERT_EQ(symlink("plain", (run_.root + "/d/tofile").c_str()), 0);
  std::vector<std::string> got = List("/d");
  ASSERT_EQ(got.size(), 6u);
  std::set<std::string> dirs(got.begin() + 1, got.begin() + 3), files(got.begin() + 3, got.end());
  EXPECT_EQ(dirs, (std::set<std::string>{"D /d/real", "D /d/todir"}));
  EXPECT_EQ(files, (std::set<std::string>{"F /d/dangling", "F /d/plain", "F /d/tofile"}));
}

// The 127-byte limit covers the whole joined path, for example 100 + "/" + 26 = 127; folders and
// files are cut alike, and the parent of the folder is "/p".
TEST_F(Scan, PathsOver127BytesAreLeftOut) {
  // A directory path of exactly 100 bytes.
  std::string dir = "/p/" + std::string(97, 'q');
  ASSERT_EQ(dir.size(), 100u);
  Dir(dir);
  File(dir + "/" + std::string(26, 'a'));  // 127 bytes: listed
  File(dir + "/" + std::string(27, 'b'));  // 128: not
  File(dir + "/" + std::string(30, 'c'));  // 131: not
  Dir(dir + "/" + std::string(26, 'd'));   // 127: listed
  Dir(dir + "/" + std::string(27, 'e'));   // 128: not
  std::vector<std::string> got = List(dir);
  EXPECT_EQ(got, (std::vector<std::string>{"D /p", "D " + dir + "/" + std::string(26, 'd'),
                                           "F " + dir + "/" + std::string(26, 'a')}));
}

// Scanning keeps at most 64 directories and 512 files, so the table holds 1 + 64 + 512 = 577
// entries: index 0 is the parent, 1..64 are directories and 65..576 are files.
TEST_F(Scan, SeventyDirectoriesAndSixHundredFilesAreCut) {
  for (int i = 0; i < 70; ++i) Dir("/big/d" + std::to_string(i));
  for (int i = 0; i < 600; ++i) File("/big/f" + std::to_string(i));
  List("/big");
  EXPECT_EQ(App.DirScanCount, 64);
  EXPECT_EQ(App.FileScanCount, 512);
  EXPECT_EQ(App.EntryCount, 577);
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(App.EntryKinds[i], 0) << i;
  for (int i = 65; i < 577; ++i) EXPECT_EQ(App.EntryKinds[i], 1) << i;
  // No entry is listed twice, and every one is real.
  std::set<std::string> seen;
  for (int i = 1; i < 577; ++i) {
    EXPECT_TRUE(seen.insert(App.EntryTable[i]).second) << App.EntryTable[i];
    struct stat st;
    // plat::Stat goes through the same root mapping, so a zero result shows each listed path names
    // something real in the tree.
    EXPECT_EQ(plat::Stat(App.EntryTable[i], &st), 0) << App.EntryTable[i];
  }
}

// With 64 directories and 3 files the count is 1 + 64 + 3 = 68: the directory cap does not cut the
// file count.
TEST_F(Scan, SeventyDirectoriesAndThreeFiles) {
  for (int i = 0; i < 70; ++i) Dir("/many/d" + std::to_string(i));
  for (int i = 0; i < 3; ++i) File("/many/f" + std::to_string(i));
  List("/many");
  EXPECT_EQ(App.EntryCount, 68);
  EXPECT_EQ(App.FileScanCount, 3);
}

// DirectoryScan is called without BuildEntryTable, so the counts are reset by hand; across calls
// it appends to FileScanTable, and buf ends up holding the last joined path it built.
TEST_F(Scan, ScanAppendsAndLeavesTheLastPathInTheBuffer) {
  Dir("/one");
  File("/one/a");
  Dir("/two");
  File("/two/b");
  App.DirScanCount = 0;
  App.FileScanCount = 0;
  char buf[kPathBuf] = "/one";
  DirectoryScan(buf);
  EXPECT_STREQ(buf, "/one/a");
  snprintf(buf, sizeof buf, "/two");
  DirectoryScan(buf);
  EXPECT_EQ(App.FileScanCount, 2);
  EXPECT_STREQ(App.FileScanTable[0], "/one/a");
  EXPECT_STREQ(App.FileScanTable[1], "/two/b");
  // Nothing to examine: the buffer still names the directory.
  Dir("/three");
  snprintf(buf, sizeof buf, "/three");
  DirectoryScan(buf);
  EXPECT_STREQ(buf, "/three");
}

}  // namespace
