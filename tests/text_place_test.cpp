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
    p.term[0] = '\0';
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

// The search term is kept with the place; a file of the first format (no
// term) is still read, and the next save writes the second.
TEST_F(PlaceFile, TermsKeptAndTheFirstFormatRead) {
  TextPlace p = At(70);
  snprintf(p.term, sizeof p.term, "%s", "fox");
  KeepPlace("/mnt/sd/a", &p);
  TextPlace got;
  ASSERT_TRUE(FindPlace("/mnt/sd/a", 1000, 77, &got));
  EXPECT_STREQ(got.term, "fox");
  // The first format: the magic's 1, each record without the term's bytes.
  std::string first = "ZPLACE1\n";
  std::string record(kPlacePathMax + 1, '\0');
  record.replace(0, 9, "/mnt/sd/b");
  const long long numbers[6] = {1000, 77, 90, 3, 1, 9};
  for (long long v : numbers)
    for (int i = 0; i < 8; ++i) record += static_cast<char>(v >> (8 * i) & 0xFF);
  harness::WriteFile(run_.run + "/zentora.pos", first + record);
  ASSERT_TRUE(FindPlace("/mnt/sd/b", 1000, 77, &got));
  EXPECT_EQ(got.top, 90);
  EXPECT_EQ(got.encoding, 3);
  EXPECT_EQ(got.line, 9u);
  EXPECT_STREQ(got.term, "");
  KeepPlace("/mnt/sd/a", &p);
  EXPECT_EQ(Bytes().substr(0, 8), "ZPLACE2\n");
  EXPECT_EQ(Top("/mnt/sd/b"), 90);
  ASSERT_TRUE(FindPlace("/mnt/sd/a", 1000, 77, &got));
  EXPECT_STREQ(got.term, "fox");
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

}  // namespace
