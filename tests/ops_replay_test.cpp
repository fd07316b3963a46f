// The file operations end to end: the real program, driven by pad scripts
// through the browse loop and the operations menu, on generated trees.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/messages.h"
#include "filer_replay.h"
#include "harness.h"
#include "ops_fixture.h"
#include "shot_test.h"

namespace {

using opsfix::kCharset;
using opsfix::Press;
using opsfix::Type;

using opsfix::Msg;

// The root lists the parent (row 0), /dir (row 1) and a.txt (row 2).
const std::string kOnFile = "-\n" + Press("Down", 2);
// Opens the menu and moves its arrow down n items; B runs the item.
std::string Menu(int downs) { return "A\n-\n" + Press("Down", downs) + "B\n- 2\n"; }

class OpsReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    harness::MakeDirs(run_.root + "/dir");
    std::mt19937 gen(5);
    bytes_.resize(100000);
    for (char& c : bytes_) c = static_cast<char>(gen());
    harness::WriteFile(run_.root + "/a.txt", bytes_);
    InitMessages();
  }
  void TearDown() override { harness::Remove(run_); }
  std::vector<std::string> Play(const std::string& script, int language = 1) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string(1, static_cast<char>(language)) + std::string("\0\0", 2));
    std::vector<std::string> lines = harness::Start(run_, script);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    return lines;
  }
  std::string Get(const std::string& p) { return harness::ReadFile(run_.root + p); }
  bool Exists(const std::string& p) {
    struct stat st;
    return lstat((run_.root + p).c_str(), &st) == 0;
  }
  // The MODE field of the last page drawn.
  std::string LastStatus(const std::vector<std::string>& lines) {
    std::vector<filer_replay::Page> pages = filer_replay::Pages(lines);
    return pages.empty() ? "" : pages.back().status;
  }
  static int BlockY(int anchor, int row) { return 48 + 12 * (anchor + row); }
  // How often text was drawn at (x, y). Block rows share their y with list
  // rows, so the list's names show up there too.
  static int Count(const std::vector<std::string>& t, int x, int y, const std::string& text) {
    int n = 0;
    for (const std::string& s : harness::TextsAt(t, x, y)) n += s == text;
    return n;
  }

  harness::Run run_;
  std::string bytes_;
};

TEST_F(OpsReplay, CopyPastedTwiceGetsNumberedNames) {
  std::vector<std::string> t = Play(kOnFile + Menu(0) + Menu(0) + Menu(0));
  EXPECT_TRUE(Get("/a[0].txt") == bytes_);
  EXPECT_TRUE(Get("/a[1].txt") == bytes_);
  EXPECT_TRUE(Get("/a.txt") == bytes_);
  EXPECT_FALSE(Exists("/a[2].txt"));
  // The size line and the names, on the block below the parent row.
  EXPECT_EQ(Count(t, 30, BlockY(0, 1), "/a.txt 100KB"), 2);
  EXPECT_EQ(Count(t, 30, BlockY(0, 4), "/a[0].txt"), 1);
  EXPECT_EQ(Count(t, 30, BlockY(0, 4), "/a[1].txt"), 1);
  EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, MsgCopy)), std::string::npos) << LastStatus(t);
}

TEST_F(OpsReplay, NumberedNamesKeepTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"archive.tar.gz", "archive.tar[0].gz"},
      {".profile", ".profile[0]"},
      {"README", "README[0]"},
  };
  // /w holds the one file: row 1 there. Enter /w, COPY it, PASTE from the parent row.
  const std::string script = "-\n" + Press("Down") + Press("B") + Press("Down") + Menu(0) + Menu(0);
  harness::Remove(run_);
  run_ = harness::Make();
  harness::SetModel(run_, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    harness::WriteFile(run_.root + "/w/" + c.first, c.first);
    Play(script);
    EXPECT_EQ(Get(std::string("/w/") + c.second), c.first);
    EXPECT_EQ(Get(std::string("/w/") + c.first), c.first);
    harness::Remove(run_);
    run_ = harness::Make();
    harness::SetModel(run_, 0);
  }
}

TEST_F(OpsReplay, MoveIntoItsFolderIsRefusedThenMovesAcross) {
  // MOVE a.txt, PASTE beside it: refused, and the clipboard still holds it.
  std::vector<std::string> t = Play(kOnFile + Menu(1) + Menu(0));
  EXPECT_EQ(Count(t, 30, BlockY(0, 3), Msg(1, MsgCantMove)), 1);
  EXPECT_TRUE(Get("/a.txt") == bytes_);
  EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, MsgMove)), std::string::npos) << LastStatus(t);
  // Into /dir: the file is only there afterwards, byte for byte, and MODE shows FILE.
  t = Play(kOnFile + Menu(1) + Menu(0) + "Down\n-\nB\n-\n" + Menu(0));
  EXPECT_FALSE(Exists("/a.txt"));
  EXPECT_TRUE(Get("/dir/a.txt") == bytes_);
  EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, MsgFile)), std::string::npos) << LastStatus(t);
}

TEST_F(OpsReplay, RenameThroughTheEditor) {
  // 14 presses of Up still give j (it stands twice), one Down from a blank gives 9.
  std::vector<std::string> t = Play(kOnFile + Menu(2) + Press("Up", 14) + Press("Right") + Press("Down") + Press("B"));
  EXPECT_TRUE(Get("/j9") == bytes_);
  EXPECT_FALSE(Exists("/a.txt"));
  EXPECT_EQ(Count(t, 30, BlockY(2, 2), Msg(1, MsgRenamed)), 1);
  // Onto an existing name: refused, nothing changes; a COPY source is forgotten.
  t = Play(kOnFile + Menu(0) + kOnFile + Menu(3) + Type("dir"));
  EXPECT_TRUE(Get("/j9") == bytes_);
  EXPECT_TRUE(Exists("/dir"));
  EXPECT_EQ(Count(t, 30, BlockY(2, 2), Msg(1, MsgCantRename)), 1);
  EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, MsgFile)), std::string::npos) << LastStatus(t);
}

TEST_F(OpsReplay, DeleteAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    bool gone;
    int row;
    int message;
  };
  const Case cases[] = {
      {"B at once: no", "B\n-\n", false, 2, MsgCanceled},
      {"A wins over B", "Up\n-\nA+B\n-\n", false, 2, MsgCanceled},
      {"Up then B: yes", "Up\n-\nB\n-\n", true, 3, MsgDeleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> t = Play(kOnFile + Menu(3) + c.answer);
    EXPECT_EQ(Exists("/a.txt"), !c.gone);
    EXPECT_EQ(Count(t, 30, BlockY(2, 1), Msg(1, MsgDeleteAsk)), 1);
    EXPECT_EQ(Count(t, 30, BlockY(2, c.row), Msg(1, c.message)), 1);
  }
  // A folder with something in it stays.
  harness::WriteFile(run_.root + "/dir/inside", "x");
  std::vector<std::string> t = Play("-\n" + Press("Down") + Menu(1) + "Up\n-\nB\n-\n");
  EXPECT_EQ(Count(t, 30, BlockY(1, 3), Msg(1, MsgDeleteError)), 1);
  EXPECT_EQ(Get("/dir/inside"), "x");
}

TEST_F(OpsReplay, MakeDirectoryFromTheParentRow) {
  std::vector<std::string> t = Play("-\n" + Menu(0) + Type("new"));
  EXPECT_TRUE(Exists("/new"));
  EXPECT_EQ(Count(t, 30, BlockY(0, 2), Msg(1, MsgMakeDirDone)), 1);
  t = Play("-\n" + Menu(0) + Type(".."));
  EXPECT_EQ(Count(t, 30, BlockY(0, 2), Msg(1, MsgMakeDirError)), 1);
}

SHOT_TEST_F(OpsReplay, Screenshots) {
  const char* dir = shots::Dir();
  for (int language = 0; language <= 1; ++language) {
    std::string l = std::to_string(language);
    Play(kOnFile + Menu(2) + Press("Up", 6) + Press("Right") + Press("Up", 15) + "shot " + dir + "/replay-editor-" + l +
             ".bmp\n" + Press("A"),
         language);
    Play(kOnFile + Menu(3) + "Up\n-\nshot " + dir + "/replay-delete-" + l + ".bmp\nA\n-\n", language);
  }
}

}  // namespace
