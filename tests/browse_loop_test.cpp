// The browse loop end to end: the real program replays a pad script against a
// small generated tree and the trace shows what it drew.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "filer_replay.h"
#include "harness.h"

namespace {

using filer_replay::CursorY;
using filer_replay::Page;
using filer_replay::Pages;
using filer_replay::RowY;

class Browse : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    harness::SetModel(run_, 0);
  }
  void TearDown() override { harness::Remove(run_); }
  std::vector<std::string> Play(const std::string& script) {
    std::vector<std::string> lines = harness::Start(run_, script);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    return lines;
  }
  // n files named f0, f1, ... in a console directory.
  void Files(const std::string& dir, int n) {
    harness::MakeDirs(run_.root + dir);
    for (int i = 0; i < n; ++i) std::ofstream(run_.root + dir + "/f" + std::to_string(i)) << "x";
  }
  harness::Run run_;
};

TEST_F(Browse, FirstPageOfTheRoot) {
  harness::MakeDirs(run_.root + "/mnt");
  harness::WriteFile(run_.root + "/boot.txt", std::string(1500, 'b'));
  std::vector<Page> pages = Pages(Play("-\n"));
  ASSERT_FALSE(pages.empty());
  const Page& p = pages.front();
  EXPECT_EQ(p.path, "/");
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.rows.at(36).mark, "D");
  EXPECT_EQ(p.rows.at(36).size, "");  // the parent entry has no size
  EXPECT_EQ(p.rows.at(48).mark, "D");
  EXPECT_EQ(p.rows.at(48).name, "/mnt");  // directories keep their '/'
  EXPECT_EQ(p.rows.at(60).mark, "F");
  EXPECT_EQ(p.rows.at(60).name, "boot.txt");
  EXPECT_EQ(p.rows.at(60).size, "    1KB");
  EXPECT_EQ(p.cursorY, 36);
}

TEST_F(Browse, SixteenEntriesAreOnePage) {
  Files("", 15);
  std::vector<Page> pages = Pages(Play("-\nRight\n-\nLeft\n-\n"));
  ASSERT_EQ(pages.size(), 3u);
  for (const Page& p : pages) {
    EXPECT_EQ(p.rows.size(), 16u);
    EXPECT_EQ(p.rows.begin()->second.name, pages[0].rows.begin()->second.name);  // always page 1
  }
}

TEST_F(Browse, SeventeenEntriesAreTwoPagesAndRightWraps) {
  Files("", 16);
  std::vector<Page> pages = Pages(Play("-\nRight\n-\nRight\n-\n"));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].rows.size(), 16u);
  ASSERT_EQ(pages[1].rows.size(), 1u);  // page 2: the 17th entry alone
  EXPECT_EQ(pages[1].rows.begin()->first, 36);
  EXPECT_EQ(pages[1].cursorY, 36);
  EXPECT_EQ(pages[2].rows.size(), 16u);  // back to page 1
  std::set<std::string> names;
  for (int p = 0; p < 2; ++p) {
    for (const auto& row : pages[p].rows) names.insert(row.second.name);
  }
  EXPECT_EQ(names.size(), 17u);  // every entry once, none twice
}

TEST_F(Browse, LeftOnTheFirstPageGoesToTheLastPage) {
  Files("", 40);  // 41 entries: pages of 16, 16 and 9
  std::vector<std::string> lines = Play("-\nDown 3\n-\nLeft\n-\n");
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].rows.size(), 9u);
  EXPECT_EQ(pages[1].cursorY, 36);
  EXPECT_EQ(CursorY(lines), 36);
}

TEST_F(Browse, CursorWrapsWithinThePageAndFlipsAtOnce) {
  Files("", 20);  // 21 entries: page 1 of 16, page 2 of 5
  std::vector<std::string> lines = Play("-\nUp\n-\n");
  EXPECT_EQ(CursorY(lines), RowY(15));
  lines = Play("-\nUp\n-\nDown\n-\n");
  EXPECT_EQ(CursorY(lines), RowY(0));
  // On the short last page Up from row 0 goes to its row 4; Down from there to 0.
  lines = Play("-\nRight\n-\nUp\n-\n");
  EXPECT_EQ(CursorY(lines), RowY(4));
  lines = Play("-\nRight\n-\nUp\n-\nDown\n-\n");
  EXPECT_EQ(CursorY(lines), RowY(0));
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);  // cursor moves never redraw the page

  // A move draws the mark and presents before the button is released.
  lines = Play("-\nDown 5\n-\n");
  size_t i = 0;
  while (i < lines.size() && lines[i] != "text\t0\t48\t>") ++i;
  ASSERT_LT(i + 1, lines.size());
  EXPECT_EQ(lines[i + 1], "flip");
  EXPECT_EQ(CursorY(lines), RowY(1));  // held five refreshes: one row
}

TEST_F(Browse, LeftReleasedWhileUpIsHeld) {
  Files("", 20);  // page 2 has 5 rows
  std::vector<std::string> lines = Play("-\nUp+Left\nUp\n-\n");
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  // The page turned, the cursor went up from row 0 to the last row of the
  // new page, and the new page was drawn in full in the same pass.
  EXPECT_EQ(pages[1].rows.size(), 5u);
  EXPECT_EQ(pages[1].cursorY, RowY(4));
  EXPECT_EQ(CursorY(lines), RowY(4));
}

TEST_F(Browse, StartCyclesTheStorageRootsByModel) {
  struct Case {
    int model;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {3, {"/", "/mnt/sd/", "/mnt/nand/", "/", "/mnt/sd/"}},
      {0, {"/", "/mnt/sd/", "/mnt/nand/", "/", "/mnt/sd/"}},
      {12, {"/", "/mnt/sd/", "/usr/games/", "/", "/mnt/sd/"}},
      {15, {"/", "/mnt/sd/", "/mnt/nand/", "/", "/mnt/sd/"}},  // only 12 is the F200
  };
  for (const Case& c : cases) {
    harness::SetModel(run_, c.model);
    std::vector<Page> pages = Pages(Play("-\nStart\n- 2\nStart\n- 2\nStart\n- 2\nStart\n- 2\n"));
    std::vector<std::string> paths;
    for (const Page& p : pages) paths.push_back(p.path);
    EXPECT_EQ(paths, c.paths) << "model " << c.model;
  }
}

TEST_F(Browse, StartFromASubdirectoryGoesToTheCard) {
  harness::MakeDirs(run_.root + "/mnt/sd/games/x");
  // / -> /mnt/sd, enter games (its only entry after the parent), Start.
  std::vector<Page> pages = Pages(Play("-\nStart\n- 2\nDown\n-\nB\n- 2\nStart\n- 2\n"));
  std::vector<std::string> paths;
  for (const Page& p : pages) paths.push_back(p.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/", "/mnt/sd/", "/mnt/sd/games/", "/mnt/sd/"}));
}

TEST_F(Browse, BEntersDirectoriesAndTheParentEntry) {
  harness::MakeDirs(run_.root + "/top/sub");
  Files("/top", 40);
  std::vector<std::string> lines = Play("-\nB\n- 2\nDown\n-\nB\n- 2\nB\n- 2\nB\n- 2\n");
  std::vector<Page> pages = Pages(lines);
  std::vector<std::string> paths;
  for (const Page& p : pages) paths.push_back(p.path);
  // B on the parent at "/" lists "/" again; then top, then up, up again.
  EXPECT_EQ(paths, (std::vector<std::string>{"/", "/", "/top/", "/", "/"}));
  for (const Page& p : pages) EXPECT_EQ(p.cursorY, 36);
}

TEST_F(Browse, BOnADirectoryOnPageThreeShowsItsFirstPage) {
  // 40 directories: page 3 of the root holds nine of them.
  for (int i = 0; i < 40; ++i) Files("/d" + std::to_string(i), 17);
  std::vector<Page> pages = Pages(Play("-\nLeft\n- 2\nDown\n-\nB\n- 2\n"));
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(pages[1].rows.size(), 9u);
  const std::string chosen = pages[1].rows.at(48).name;  // "/dN"
  EXPECT_EQ(pages[2].path, chosen + "/");
  EXPECT_EQ(pages[2].rows.size(), 16u);  // its first page of two
  EXPECT_EQ(pages[2].rows.at(36).mark, "D");
  EXPECT_EQ(pages[2].cursorY, 36);
}

TEST_F(Browse, StatusLineOfFortyEntriesOnPageTwoInEnglish) {
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x00\x00", 3));
  Files("", 40);
  std::vector<Page> pages = Pages(Play("-\nRight\n-\n"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].status, "PAGE:2/3 FILE:40 MODE:FILE");
  EXPECT_EQ(pages[0].status, "PAGE:1/3 FILE:40 MODE:FILE");
}

TEST_F(Browse, RSwitchesTheLanguageAndSavesAtOnce) {
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x00\x00\x00", 3));
  std::vector<std::string> lines = Play("-\nR 3\n-\nR\n-\n");
  std::vector<std::string> saves = harness::Grep(lines, "save\t");
  ASSERT_EQ(saves.size(), 3u);  // start-up, then one per press
  EXPECT_EQ(saves[1], "save\t1\t0\t0");
  EXPECT_EQ(saves[2], "save\t0\t0\t0");
  EXPECT_EQ(harness::ReadFile(run_.run + "/zentora.sav"), std::string("\x00\x00\x00", 3));
  // Each press redraws the page in the same pass, before the next flip.
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 3u);
  size_t save1 = 0;
  while (lines[save1] != saves[1]) ++save1;
  EXPECT_GT(pages[1].line, save1);
  for (size_t i = save1; i < pages[1].line; ++i) EXPECT_NE(lines[i], "flip");
  if (!pages[0].status.empty()) {
    EXPECT_NE(pages[0].status, pages[1].status);
    EXPECT_NE(pages[1].status.find("MODE:FILE"), std::string::npos);
    EXPECT_EQ(pages[0].status, pages[2].status);
  }
}

// The filer pages drawn, without the launcher's (its header is at the same place).
std::vector<Page> FilerPages(const std::vector<std::string>& lines) {
  std::vector<Page> pages;
  for (const Page& p : Pages(lines)) {
    if (p.path.compare(0, 4, "RUN:") != 0) pages.push_back(p);
  }
  return pages;
}

TEST_F(Browse, HelpVolUpAndSelectKeepPageCursorAndList) {
  // 22 entries at "/": page 2 holds 6 rows. The launcher's program counts
  // differ from that on purpose: its paging must not become the filer's.
  struct Case {
    const char* name;
    int programs;
    std::string inLauncher;  // keys between entering and leaving the launcher
  };
  const Case cases[] = {
      {"no programs on either root", 0, "-\n-\n"},
      {"one program", 1, "-\nA\n-\n"},
      {"21 programs, left on their page 2", 21, "-\nRight\n-\nDown\n-\nA\n-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Remove(run_);
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x00\x00", 3));
    harness::MakeDirs(run_.root + "/mnt/sd/games");
    for (int i = 0; i < c.programs; ++i) {
      harness::WriteFile(run_.root + "/mnt/sd/games/p" + std::to_string(i) + ".gpe", "x");
    }
    Files("", 20);
    std::vector<std::string> lines =
        Play("-\nRight\n-\nDown 2\n-\nDown\n-\nHelp 3\n-\nVolUp\n-\nSelect\n" + c.inLauncher + "-\nDown\n-\n");
    std::vector<Page> pages = FilerPages(lines);
    // First page, page 2, after Help, after VolUp, after the launcher.
    ASSERT_EQ(pages.size(), 5u);
    for (size_t i = 2; i < pages.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pages[i].path, "/");
      ASSERT_EQ(pages[i].rows.size(), 6u);
      EXPECT_EQ(pages[i].rows.begin()->first, RowY(0));
      for (const auto& row : pages[1].rows) EXPECT_EQ(pages[i].rows.at(row.first).name, row.second.name);
      EXPECT_EQ(pages[i].cursorY, RowY(2));
      EXPECT_EQ(pages[i].status, "PAGE:2/2 FILE:21 MODE:FILE");
    }
    // The cursor goes on within the filer's page: row 2 -> row 3.
    EXPECT_EQ(CursorY(lines), RowY(3));
    // Help holds its box two seconds.
    EXPECT_EQ(harness::Grep(lines, "delay\t2000").size(), 1u);
    std::vector<std::string> saves = harness::Grep(lines, "save\t");
    ASSERT_EQ(saves.size(), 4u);
    EXPECT_EQ(saves[1].substr(0, 9), "save\t1\t0\t");  // VolUp: the skin it chose
    EXPECT_EQ(saves[2].substr(0, 9), "save\t1\t1\t");  // Select: launcher mode first
    EXPECT_EQ(saves[3].substr(0, 9), "save\t1\t0\t");  // and filer mode after
  }
}

TEST_F(Browse, DeleteAfterTheLauncherRemovesTheEntryUnderTheCursor) {
  // /mnt/sd holds 30 files and 21 programs; /mnt lists only sd and note.txt,
  // so the entry table's slots from 3 on still hold /mnt/sd's paths.
  harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x00\x00", 3));
  for (int i = 0; i < 30; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/mnt/sd/x%02d.txt", i);
    harness::WriteFile(run_.root + name, name);
  }
  for (int i = 0; i < 21; ++i) harness::WriteFile(run_.root + "/mnt/sd/games/p" + std::to_string(i) + ".gpe", "x");
  harness::WriteFile(run_.root + "/mnt/note.txt", "the one to delete");
  std::vector<std::string> lines = Play(
      "-\nStart\n- 2\n"       // "/" -> /mnt/sd
      "B\n- 2\n"               // its parent entry: /mnt
      "Down\n-\nDown\n-\n"     // row 2: note.txt
      "Select\n-\nRight\n-\nA\n-\n-\n"  // the launcher, left on its page 2
      "A\n-\nDown\n-\nDown\n-\nDown\n-\nB\n- 2\n"  // menu: Delete
      "Up\n-\nB\n- 2\n");      // yes
  std::vector<Page> pages = FilerPages(lines);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[2].path, "/mnt/");
  EXPECT_EQ(harness::Grep(lines, "unlink\t"), std::vector<std::string>{"unlink\t/mnt/note.txt"});
  struct stat st;
  EXPECT_NE(lstat((run_.root + "/mnt/note.txt").c_str(), &st), 0);
  for (int i = 0; i < 30; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/mnt/sd/x%02d.txt", i);
    EXPECT_EQ(harness::ReadFile(run_.root + name), name);
  }
  // Every row drawn at /mnt/ is one of its own entries.
  for (size_t i = 2; i < pages.size(); ++i) {
    if (pages[i].path != "/mnt/") continue;
    EXPECT_LE(pages[i].rows.size(), 3u);
    for (const auto& row : pages[i].rows) EXPECT_NE(row.second.name.compare(0, 1, "x"), 0) << row.second.name;
  }
}

TEST_F(Browse, CursorSurvivesHelpAndLanguage) {
  Files("", 20);
  std::vector<std::string> lines = Play("-\nRight\n-\nDown 2\n-\nDown\n-\nHelp\n-\nR\n-\n");
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[3].rows.size(), 5u);  // still page 2
  EXPECT_EQ(pages[3].cursorY, RowY(2));
}

TEST_F(Browse, BOnAFileThatOpensNothingRedraws) {
  harness::WriteFile(run_.root + "/notes.zzq", "x");
  std::vector<std::string> lines = Play("-\nDown\n-\nB\n-\n");
  EXPECT_TRUE(harness::Grep(lines, "exec\t").empty());
  std::vector<Page> pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].path, "/");
  EXPECT_EQ(pages[1].cursorY, RowY(1));  // not a rescan: the cursor stays
}

TEST_F(Browse, EveryIdlePassPresentsOnce) {
  // Every idle pass draws the cursor mark and presents once.
  std::vector<std::string> lines = Play("- 5\n");
  size_t flips = harness::Grep(lines, "flip").size();
  EXPECT_EQ(flips, 5u);
}

}  // namespace
