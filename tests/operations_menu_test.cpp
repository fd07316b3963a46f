// The operations menu end to end: which items it shows in each context, where
// it stands, how the arrow moves, R inside it, and what closing it re-reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/messages.h"
#include "display/sjis.h"
#include "filer/operations_menu.h"
#include "filer_replay.h"
#include "harness.h"

namespace {

using filer_replay::Page;
using filer_replay::Pages;
using filer_replay::Split;

// The menu's arrow as the trace shows it: UTF-8 from a real renderer, the raw
// Shift-JIS bytes from a stand-in.
bool IsArrow(const std::string& t) { return t == "\xE2\x86\x92" || t == "\x81\xA8"; }

// A catalogue text as the trace shows it.
std::string Utf8(int language, int id) {
  InitMessages();
  char out[256];
  SjisToUtf8(Message(language, id), out, sizeof out);
  return out;
}

// The block rows (0..5) of one menu opening: items drawn at x 50, and the
// arrow's rows in order (the start row, then one per move).
struct MenuSeen {
  std::vector<int> items;
  std::vector<int> arrow;
  bool keys = false;  // [OK:B] and [CANCEL:A] on rows 1 and 2
};

MenuSeen Seen(const std::vector<std::string>& lines, int anchor) {
  MenuSeen s;
  auto row = [&](int y) { return (y - 48) / 12 - anchor; };
  bool ok = false, cancel = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> f = Split(lines[i]);
    if (f[0] != "text" || f.size() < 4) continue;
    int x = std::stoi(f[1]), y = std::stoi(f[2]);
    if (x == 50) {
      int r = row(y);
      if (std::find(s.items.begin(), s.items.end(), r) == s.items.end()) s.items.push_back(r);
    } else if (x == 30 && IsArrow(f[3])) {
      if (s.arrow.empty() || (i + 1 < lines.size() && lines[i + 1] == "flip")) s.arrow.push_back(row(y));
    } else if (x == 170) {
      if (row(y) == 1) ok = true;
      if (row(y) == 2) cancel = true;
    }
  }
  std::sort(s.items.begin(), s.items.end());
  s.keys = ok && cancel;
  return s;
}

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    // The root lists: parent (row 0), /dir (row 1), file.txt (row 2).
    harness::MakeDirs(run_.root + "/dir");
    harness::WriteFile(run_.root + "/file.txt", "data");
    InitMessages();
  }
  void TearDown() override { harness::Remove(run_); }
  std::vector<std::string> Play(const std::string& script) {
    std::vector<std::string> lines = harness::Start(run_, script);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    return lines;
  }
  harness::Run run_;
};

// Puts file.txt on the clipboard with COPY (the first item on a file); the
// re-read leaves the cursor on row 0. The menu draws nothing: B is read in
// its first pass.
const char kCopyFirst[] = "-\nDown\n-\nDown\n-\nA\nB 2\n- 2\n";

std::string Down(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Down\n-\n";
  return s;
}

TEST_F(Menu, ItemsAndStartItemPerContext) {
  struct Case {
    const char* name;
    bool source;
    int row;
    std::vector<int> items;
    int start;
  };
  const Case cases[] = {
      {"file, source", true, 2, {0, 1, 2, 3, 4, 5}, 0},
      {"file, empty", false, 2, {0, 1, 3, 4, 5}, 0},
      {"directory, source", true, 1, {2, 3, 4, 5}, 2},
      {"directory, empty", false, 1, {3, 4, 5}, 3},
      {"parent, source", true, 0, {2, 5}, 2},
      {"parent, empty", false, 0, {5}, 5},
  };
  for (const Case& c : cases) {
    std::string script = std::string(c.source ? kCopyFirst : "-\n") + Down(c.row) + "A\n- 3\nA\n- 2\n";
    std::vector<std::string> lines = Play(script);
    MenuSeen s = Seen(lines, MenuAnchor(c.row));
    EXPECT_EQ(s.items, c.items) << c.name;
    ASSERT_FALSE(s.arrow.empty()) << c.name;
    EXPECT_EQ(s.arrow.front(), c.start) << c.name;
    EXPECT_TRUE(s.keys) << c.name;
  }
}

TEST_F(Menu, ArrowVisitsTheShownItemsInOrderBothWays) {
  struct Case {
    const char* name;
    bool source;
    int row;
    std::vector<int> down;  // arrow rows: start, then after each Down
    std::vector<int> up;    // after each Up, continuing from there
  };
  const Case cases[] = {
      {"file, source", true, 2, {0, 1, 2, 3, 4, 5, 0}, {5, 4, 3, 2, 1, 0}},
      {"file, empty", false, 2, {0, 1, 3, 4, 5, 0}, {5, 4, 3, 1, 0}},
      {"directory, source", true, 1, {2, 3, 4, 5, 2}, {5, 4, 3, 2}},
      {"directory, empty", false, 1, {3, 4, 5, 3}, {5, 4, 3}},
      {"parent, source", true, 0, {2, 5, 2}, {5, 2}},
      {"parent, empty", false, 0, {5, 5, 5}, {5, 5}},
  };
  for (const Case& c : cases) {
    int downs = static_cast<int>(c.down.size()) - 1, ups = static_cast<int>(c.up.size());
    std::string script = std::string(c.source ? kCopyFirst : "-\n") + Down(c.row) + "A\n- 2\n";
    for (int i = 0; i < downs; ++i) script += "Down\n- 2\n";
    for (int i = 0; i < ups; ++i) script += "Up\n- 2\n";
    script += "A\n- 2\n";
    MenuSeen s = Seen(Play(script), MenuAnchor(c.row));
    std::vector<int> want = c.down;
    want.insert(want.end(), c.up.begin(), c.up.end());
    EXPECT_EQ(s.arrow, want) << c.name;
  }
}

TEST_F(Menu, StandsBelowTheCursorRowOrAboveIt) {
  for (int i = 0; i < 20; ++i) harness::WriteFile(run_.root + "/dir/f" + std::to_string(i), "x");
  struct Case {
    int row;
    int firstY;
  };
  // Row 7 (y 120): the menu starts on the row below, y 132. Row 8 (y 132):
  // it starts at y 60 and its MAKE DIR row is y 120, right above the cursor.
  const Case cases[] = {{7, 132}, {8, 60}, {0, 48}, {15, 144}};
  for (const Case& c : cases) {
    std::string script = "-\nDown\n-\nB\n- 2\n" + Down(c.row) + "A\n- 2\nA\n- 2\n";
    std::vector<std::string> lines = Play(script);
    std::vector<std::string> copy = harness::TextsAt(lines, 50, c.firstY);
    std::vector<std::string> makeDir = harness::TextsAt(lines, 50, c.firstY + 60);
    EXPECT_EQ(copy.empty(), c.row == 0) << "row " << c.row;  // the parent has no COPY
    EXPECT_FALSE(makeDir.empty()) << "row " << c.row;
    EXPECT_EQ(MenuAnchor(c.row), (c.firstY - 48) / 12);
  }
}

TEST_F(Menu, TextsComeFromTheCatalogue) {
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x00\x00", 3));
  std::vector<std::string> lines = Play("-\nDown\n-\nDown\n-\nA\n- 2\nA\n- 2\n");
  int anchor = MenuAnchor(2);
  auto utf8 = [](int language, int id) {
    char out[256];
    SjisToUtf8(Message(language, id), out, sizeof out);
    return std::string(out);
  };
  for (int item : {ItemCopy, ItemMove, ItemRename, ItemDelete, ItemMakeDir}) {
    std::vector<std::string> t = harness::TextsAt(lines, 50, BlockRowY(anchor, item));
    ASSERT_FALSE(t.empty()) << item;
    EXPECT_EQ(t.back(), utf8(1, item)) << item;
  }
  EXPECT_EQ(harness::TextsAt(lines, 170, BlockRowY(anchor, 1)).back(), utf8(1, MsgOkKey));
  EXPECT_EQ(harness::TextsAt(lines, 170, BlockRowY(anchor, 2)).back(), utf8(1, MsgCancelKey));
}

TEST_F(Menu, RSwitchesTheLanguageWithoutClosing) {
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x00\x00\x02", 3));
  std::vector<std::string> lines = Play("-\nDown\n-\nDown\n-\nA\n- 2\nR\n- 2\nA\n- 2\n");
  std::vector<std::string> saves = harness::Grep(lines, "save\t");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[1], "save\t1\t0\t2");  // the stored skin stays
  EXPECT_EQ(harness::ReadFile(run_.run + "/zentora.sav"), std::string("\x01\x00\x02", 3));
  // The menu is drawn again after the switch, still open, in English.
  size_t save = 0;
  while (lines[save] != saves[1]) ++save;
  int anchor = MenuAnchor(2);
  char want[256];
  InitMessages();
  SjisToUtf8(Message(1, MsgCopy), want, sizeof want);
  bool drawnAfter = false;
  for (size_t i = save; i < lines.size(); ++i) {
    if (lines[i] == "text\t50\t" + std::to_string(BlockRowY(anchor, 0)) + "\t" + want) drawnAfter = true;
  }
  EXPECT_TRUE(drawnAfter);
  // Closing with A redraws the page without a re-read: the cursor stays.
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].cursorY, 60);
  if (!pages[1].status.empty()) {
    EXPECT_NE(pages[1].status.find("MODE:" + Utf8(1, MsgFile)), std::string::npos);
  }
}

TEST_F(Menu, AClosesWithoutReReadingAndAnItemReReads) {
  // A: the page is redrawn with the cursor where it was.
  std::vector<Page> pages = Pages(Play("-\nDown\n-\nDown\n-\nA\n- 2\nA\n- 2\n"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].cursorY, 60);
  // MOVE (one Down from COPY) then B: the directory is read again, the cursor
  // is back on the parent and the mode shows the clipboard.
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x00\x00", 3));
  pages = Pages(Play("-\nDown\n-\nDown\n-\nA\n- 2\nDown\n- 2\nB\n- 3\n"));
  // The pass that ran the menu redraws the old page, then the re-read's page.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].cursorY, 36);
  EXPECT_EQ(pages[2].path, "/");
  if (!pages[2].status.empty()) {
    EXPECT_NE(pages[2].status.find("MODE:" + Utf8(1, MsgMove)), std::string::npos);
  }
}

TEST_F(Menu, AnItemReReadsTheSameDirectoryBelowTheRoot) {
  harness::WriteFile(run_.root + "/dir/inner.txt", "x");
  // Into /dir, COPY inner.txt (row 1): the re-read lists /dir again.
  std::vector<Page> pages = Pages(Play("-\nDown\n-\nB\n- 2\nDown\n-\nA\nB 2\n- 3\n"));
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[2].cursorY, 48);  // the pass that ran COPY
  EXPECT_EQ(pages[3].path, "/dir/");
  EXPECT_EQ(pages[3].cursorY, 36);
}

}  // namespace
