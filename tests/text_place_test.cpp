// The viewer's memory of where each text was left (zentora.pos): the last
// texts first, a bounded number of them, and a file that is damaged in any
// way remembering nothing rather than something wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "run_folder_fixture.h"
#include "viewer/text_place.h"

namespace {

class PlaceFile : public InRunFolder {
 protected:
  static TextPlace At(long long top) {
    TextPlace p;
    p.size = 1000;
    p.mtime = 77;
    p.top = top;
    p.encoding = 1;
    p.lineKnown = 1;
    p.line = static_cast<unsigned long>(top / 10);
    return p;
  }
  // The top kept for path, or -1.
  static long long Top(const std::string& path) {
    TextPlace p;
    return FindPlace(path.c_str(), 1000, 77, &p) ? p.top : -1;
  }
  std::string Bytes() { return harness::ReadFile(run_.run + "/zentora.pos"); }
};

TEST_F(PlaceFile, KeepsTheLastTextsFirst) {
  // One more text than records: the one read longest ago is forgotten.
  for (int i = 0; i <= kPlaceRecords; ++i) {
    TextPlace p = At(10 * (i + 1));
    KeepPlace(("/mnt/sd/t" + std::to_string(i)).c_str(), &p);
  }
  EXPECT_EQ(Top("/mnt/sd/t0"), -1);
  EXPECT_EQ(Top("/mnt/sd/t1"), 20);
  EXPECT_EQ(Top("/mnt/sd/t32"), 330);
  // Reading t1 again moves it first; then the next text forgets t2, not t1.
  TextPlace p = At(500);
  KeepPlace("/mnt/sd/t1", &p);
  KeepPlace("/mnt/sd/new", &p);
  EXPECT_EQ(Top("/mnt/sd/t1"), 500);
  EXPECT_EQ(Top("/mnt/sd/t2"), -1);
  EXPECT_EQ(Top("/mnt/sd/t3"), 40);
  // A record is found only for the same size and time, and within the file.
  TextPlace got;
  EXPECT_FALSE(FindPlace("/mnt/sd/t3", 1001, 77, &got));
  EXPECT_FALSE(FindPlace("/mnt/sd/t3", 1000, 78, &got));
  EXPECT_FALSE(FindPlace("/mnt/sd/t3", 40, 77, &got));
  ASSERT_TRUE(FindPlace("/mnt/sd/t3", 1000, 77, &got));
  EXPECT_EQ(got.line, 4u);
  EXPECT_EQ(got.encoding, 1);
  // A path too long for a record is not kept, and costs nothing else.
  std::string before = Bytes();
  KeepPlace(("/mnt/sd/" + std::string(kPlacePathMax, 'x')).c_str(), &p);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(PlaceFile, DamagedFilesRememberNothing) {
  TextPlace p = At(120);
  KeepPlace("/mnt/sd/a", &p);
  KeepPlace("/mnt/sd/b", &p);
  const std::string good = Bytes();
  ASSERT_EQ(Top("/mnt/sd/a"), 120);
  std::string noNul = good;
  for (size_t i = 8; i < 8 + kPlacePathMax + 1; ++i) noNul[i] = 'y';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"the magic line alone, cut", good.substr(0, 5)},
      {"another magic", "XPLACE1\n" + good.substr(8)},
      {"a record cut short", good.substr(0, good.size() - 1)},
      {"a byte too many", good + "x"},
      {"larger than any the viewer writes", good + std::string(40 * good.size(), '\0')},
  };
  for (const Case& c : cases) {
    harness::WriteFile(run_.run + "/zentora.pos", c.bytes);
    EXPECT_EQ(Top("/mnt/sd/a"), -1) << c.name;
    // And the next save writes a whole file again.
    KeepPlace("/mnt/sd/a", &p);
    EXPECT_EQ(Top("/mnt/sd/a"), 120) << c.name;
  }
  // A record whose path has no end is passed over; the others are read.
  harness::WriteFile(run_.run + "/zentora.pos", noNul);
  EXPECT_EQ(Top("/mnt/sd/a"), 120);
  EXPECT_EQ(Top("/mnt/sd/b"), -1);
}

TEST_F(PlaceFile, WhatIsNotOursIsLeftAlone) {
  TextPlace p = At(30);
  // A link, to a file or to nothing: neither read nor written through.
  harness::WriteFile(run_.run + "/mine", "mine");
  for (const char* target : {"mine", "nothing"}) {
    ASSERT_EQ(symlink(target, "zentora.pos"), 0);
    KeepPlace("/mnt/sd/a", &p);
    EXPECT_EQ(Top("/mnt/sd/a"), -1) << target;
    struct stat st;
    EXPECT_EQ(lstat("zentora.pos", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << target;
    ASSERT_EQ(unlink("zentora.pos"), 0);
  }
  EXPECT_EQ(harness::ReadFile(run_.run + "/mine"), "mine");
  struct stat st;
  EXPECT_NE(lstat("nothing", &st), 0);
  // A folder under the name.
  ASSERT_EQ(mkdir("zentora.pos", 0755), 0);
  KeepPlace("/mnt/sd/a", &p);
  EXPECT_EQ(Top("/mnt/sd/a"), -1);
  ASSERT_EQ(rmdir("zentora.pos"), 0);
  // A file its owner made read-only keeps its bytes, whoever runs (root too).
  KeepPlace("/mnt/sd/a", &p);
  const std::string kept = Bytes();
  ASSERT_EQ(chmod("zentora.pos", 0444), 0);
  TextPlace q = At(90);
  KeepPlace("/mnt/sd/a", &q);
  EXPECT_EQ(Bytes(), kept);
  // The leftover of a save cut short is replaced, not a reason to fail.
  ASSERT_EQ(chmod("zentora.pos", 0644), 0);
  harness::WriteFile(run_.run + "/zentora.pos.new", "half");
  TextPlace r = At(150);
  KeepPlace("/mnt/sd/a", &r);
  EXPECT_EQ(Top("/mnt/sd/a"), 150);
  EXPECT_NE(lstat("zentora.pos.new", &st), 0);
}

// A place file rewritten keeps its permission bits and owner, as the
// settings file does: a file its owner kept private stays private.
TEST_F(PlaceFile, ARewrittenFileKeepsItsModeAndOwner) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0, or an ordinary user when run as root
  };
  const uid_t kNobody = 65534;
  const Case cases[] = {
      {"private to its owner", 0600, 0},
      {"group may read", 0640, 0},
      {"everyone may write", 0666, 0},
      {"another user's, root saving", 0640, kNobody},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && geteuid() != 0) continue;
    unlink("zentora.pos");
    TextPlace first = At(30);
    KeepPlace("/mnt/sd/a", &first);
    ASSERT_EQ(chmod("zentora.pos", c.mode), 0) << c.name;
    if (geteuid() == 0) {
      ASSERT_EQ(chown("zentora.pos", c.owner, c.owner), 0) << c.name;
    }
    struct stat before;
    ASSERT_EQ(stat("zentora.pos", &before), 0);
    TextPlace next = At(60);
    KeepPlace("/mnt/sd/b", &next);
    EXPECT_EQ(Top("/mnt/sd/b"), 60) << c.name;
    struct stat after;
    ASSERT_EQ(stat("zentora.pos", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << c.name << ": written beside and renamed";
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
  }
}

}  // namespace
