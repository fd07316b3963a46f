// What the console's card and kernel do to the file operations, end to end:
// files ending in zeros, files too large for FAT, names FAT refuses or takes
// for another, descriptors a started program must not inherit. Plainly these
// run on this machine's file system; as "console_fs." tests the program runs
// under the console personality (console_personality.c) and must give the
// same bytes.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "display/messages.h"
#include "filer/card_names.h"
#include "harness.h"
#include "ops_fixture.h"

namespace {

using opsfix::Msg;
using opsfix::Press;
using opsfix::Type;

// Whether the program sees the console's storage (FAT, Linux 2.4).
bool OnConsoleStorage() {
  const char* p = getenv("ZENTORA_TEST_PRELOAD");
  return p != nullptr && *p != '\0';
}

// The root lists the parent (row 0), /dir (row 1) and the one file (row 2).
const std::string kOnFile = "-\n" + Press("Down", 2);
// Opens the menu and moves its arrow down n items; B runs the item.
std::string Menu(int downs) { return "A\n-\n" + Press("Down", downs) + "B\n- 2\n"; }
// COPY (0) or MOVE (1) of the file, then PASTE in /dir from its parent row.
std::string PasteIntoDir(int item) { return kOnFile + Menu(item) + Press("Down") + Press("B") + Menu(0); }

int BlockY(int anchor, int row) { return 48 + 12 * (anchor + row); }

int Count(const std::vector<std::string>& t, int x, int y, const std::string& text) {
  int n = 0;
  for (const std::string& s : harness::TextsAt(t, x, y)) n += s == text;
  return n;
}

class ConsoleStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    harness::MakeDirs(run_.root + "/dir");
    InitMessages();
  }
  void TearDown() override { harness::Remove(run_); }
  void Fresh() {
    harness::Remove(run_);
    SetUp();
  }
  std::vector<std::string> Play(const std::string& script) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string("\1\0\0", 3));
    std::vector<std::string> lines = harness::Start(run_, script);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    return lines;
  }
  std::string Get(const std::string& p) { return harness::ReadFile(run_.root + p); }
  bool Exists(const std::string& p) {
    struct stat st;
    return lstat((run_.root + p).c_str(), &st) == 0;
  }
  // The names in a folder, sorted.
  std::string Names(const std::string& dir) {
    opsfix::Tree t = opsfix::Snapshot(run_.root + dir);
    std::string out;
    for (const auto& e : t) out += e.first + " ";
    return out;
  }
  harness::Run run_;
};

std::string Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() | 1);
  return s;
}

TEST_F(ConsoleStorage, FilesEndingInZerosArriveWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"8 KB of zeros", std::string(8192, '\0')},
      {"20 KB of zeros after data", Random(3000, 1) + std::string(20480, '\0')},
      {"zeros longer than a copy block at the end", Random(10, 2) + std::string(3 << 20, '\0')},
      {"zeros in the middle", Random(1000, 3) + std::string(2 << 20, '\0') + Random(10, 4)},
  };
  for (const Case& c : cases) {
    for (int item = 0; item <= 1; ++item) {
      SCOPED_TRACE(std::string(c.name) + (item == 0 ? ", copied" : ", moved"));
      Fresh();
      harness::WriteFile(run_.root + "/a.bin", c.bytes);
      std::vector<std::string> t = Play(PasteIntoDir(item));
      EXPECT_EQ(Count(t, 30, BlockY(0, 3), Msg(1, MsgCantCopy)), 0);
      EXPECT_TRUE(Get("/dir/a.bin") == c.bytes);
      EXPECT_EQ(Names("/dir"), "/a.bin ");
      EXPECT_EQ(Exists("/a.bin"), item == 0);
    }
  }
}

TEST_F(ConsoleStorage, FileTooLargeForFatIsRefusedBeforeCopying) {
  if (!OnConsoleStorage()) GTEST_SKIP() << "only the console's card is FAT";
  for (int item = 0; item <= 1; ++item) {
    SCOPED_TRACE(item == 0 ? "copied" : "moved");
    Fresh();
    // 4 GiB: one byte more than FAT32 can hold (a sparse file here).
    const std::string big = run_.root + "/big.bin";
    harness::WriteFile(big, "head");
    ASSERT_EQ(truncate(big.c_str(), 4LL << 30), 0);
    std::vector<std::string> t = Play(PasteIntoDir(item));
    EXPECT_EQ(Count(t, 30, BlockY(0, 3), Msg(1, MsgCantCopy)), 1);
    // Refused before the first byte: no progress at all, nothing left behind.
    EXPECT_EQ(harness::TextsAt(t, 0, BlockY(0, 7)).size(), 0u);
    EXPECT_EQ(harness::TextsAt(t, 10, BlockY(0, 7)).size(), 0u);
    EXPECT_EQ(Names("/dir"), "");
    struct stat st;
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4LL << 30);
  }
}

TEST_F(ConsoleStorage, NameTakenInAnotherCase) {
  // The card has a.bin; the clipboard's A.BIN is a different file.
  harness::WriteFile(run_.root + "/dir/a.bin", "lower");
  harness::WriteFile(run_.root + "/A.BIN", "upper");
  Play(PasteIntoDir(0));
  EXPECT_EQ(Get("/dir/a.bin"), "lower");
  if (OnConsoleStorage()) {
    EXPECT_EQ(Names("/dir"), "/A[0].BIN /a.bin ");
    EXPECT_EQ(Get("/dir/A[0].BIN"), "upper");
  } else {
    EXPECT_EQ(Get("/dir/A.BIN"), "upper");
  }
}

TEST_F(ConsoleStorage, NamesFatRefusesChangeNothing) {
  harness::WriteFile(run_.root + "/a.bin", "a");
  const std::string before = Names("/");
  // A trailing dot: FAT would keep the name without it, and say so nowhere.
  std::vector<std::string> t = Play(kOnFile + Menu(2) + Type("b."));
  EXPECT_EQ(Count(t, 30, BlockY(2, 2), Msg(1, MsgCantRename)), 1);
  EXPECT_EQ(Names("/"), before);
  t = Play("-\n" + Menu(0) + Type("new."));
  EXPECT_EQ(Count(t, 30, BlockY(0, 2), Msg(1, MsgMakeDirError)), 1);
  EXPECT_EQ(Names("/"), before);
  t = Play("-\n" + Menu(0) + Type("new..."));
  EXPECT_EQ(Count(t, 30, BlockY(0, 2), Msg(1, MsgMakeDirError)), 1);
  EXPECT_EQ(Names("/"), before);
  if (OnConsoleStorage()) {
    // The DOS device names, which the console's vfat refuses.
    t = Play(kOnFile + Menu(2) + Type("aux.txt"));
    EXPECT_EQ(Count(t, 30, BlockY(2, 2), Msg(1, MsgCantRename)), 1);
    t = Play("-\n" + Menu(0) + Type("con"));
    EXPECT_EQ(Count(t, 30, BlockY(0, 2), Msg(1, MsgMakeDirError)), 1);
    EXPECT_EQ(Names("/"), before);
    EXPECT_EQ(Get("/a.bin"), "a");
  }
}

// What the editor cannot type may still come from elsewhere: the rule as a table.
TEST(CardNames, RefusedAreThoseFatRefusesOrChanges) {
  const std::pair<const char*, bool> cases[] = {
      {"ok.txt", false}, {".hidden", false}, {" lead", false}, {"a b", false}, {"a.b.c", false},
      {"a[0].txt", false}, {"\xe6\x97\xa5\xe6\x9c\xac", false},
      {"dot.", true}, {"space ", true}, {"a:b", true}, {"a*b", true}, {"a?b", true}, {"a<b", true},
      {"a>b", true}, {"a|b", true}, {"a\"b", true}, {"a\\b", true}, {"tab\tin", true}, {"del\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CardRefusesName(c.first), c.second) << c.first;
}

TEST_F(ConsoleStorage, StartedProgramInheritsNoDescriptor) {
  // Launcher first; the program lists what it was given.
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\1\1\0", 3));
  const std::string out = run_.dir + "/fds";
  harness::WriteFile(run_.root + "/mnt/sd/go.gpe",
                     "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > '" + out + "'\n");
  ASSERT_EQ(chmod((run_.root + "/mnt/sd/go.gpe").c_str(), 0755), 0);
  std::vector<std::string> t = harness::Start(run_, "-\nB\n-\n");
  ASSERT_EQ(harness::Grep(t, "exec\t").size(), 1u);
  std::string fds = harness::ReadFile(out);
  ASSERT_FALSE(fds.empty());
  char trace[PATH_MAX], run[PATH_MAX];
  ASSERT_NE(realpath(run_.trace.c_str(), trace), nullptr);
  ASSERT_NE(realpath(run_.run.c_str(), run), nullptr);
  std::istringstream in(fds);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_NE(line, trace);
    EXPECT_NE(line, run);
  }
}

}  // namespace
