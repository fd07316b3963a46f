// COPY, MOVE and PASTE on generated trees: the names chosen, what the screen
// shows, the bytes and permissions of the result, and the clipboard after.
#include <stdint.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

#include "filer/paste.h"
#include "ops_fixture.h"
#include "shot_test.h"

namespace {

using opsfix::BlockY;
using opsfix::Msg;
using opsfix::Shown;
using opsfix::Traced;

// Seeded, so each case's bytes are the same on every run. `gen() % 255 + 1` keeps every byte in
// 1..255, so random data never holds a zero run, and only the runs a test adds on purpose can
// become holes.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() % 255 + 1);
  return s;
}

// Adds two helpers to the ops fixture: one runs a single paste and returns only its trace, the
// other picks the progress cells out of that trace.
class PasteTest : public opsfix::OpsTest {
 protected:
  // The trace is cleared first, so the returned lines belong to this paste alone. `anchor` is the
  // row the paste's messages are drawn from.
  std::vector<std::string> PasteHere(int anchor = 2) {
    Pad("");
    ClearTrace();
    opsfix::Guarded([&] { Paste(anchor); });
    return Trace();
  }
  // Keeps the trace lines ending in "\t<y>\t*", with y the progress row `BlockY(anchor, 7)`. The
  // "[" and "]" drawn on that row end differently and are left out.
  std::vector<std::string> Cells(const std::vector<std::string>& t, int anchor) {
    std::vector<std::string> out;
    std::string suffix = "\t" + std::to_string(BlockY(anchor, 7)) + "\t*";
    for (const std::string& l : harness::Grep(t, "text\t")) {
      if (l.size() > suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(l);
    }
    return out;
  }
};

struct NameCase {
  const char* source;            // in /mnt/sd/src
  std::vector<const char*> got;  // names of three pastes in the same folder
};

// Three pastes of one source into its own folder must take `[0]`, `[1]` and `[2]` in turn, put
// before the last dot or at the end when there is no dot. The source and the clipboard must come
// through unchanged.
TEST_F(PasteTest, NumberedNamesNeverReplaceAnything) {
  const NameCase cases[] = {
      {"a.txt", {"a[0].txt", "a[1].txt", "a[2].txt"}},
      {"archive.tar.gz", {"archive.tar[0].gz", "archive.tar[1].gz", "archive.tar[2].gz"}},
      {".profile", {".profile[0]", ".profile[1]", ".profile[2]"}},
      {"README", {"README[0]", "README[1]", "README[2]"}},
      {"dot.", {"dot[0].", "dot[1].", "dot[2]."}},
      {"x.abcdefgh", {"x[0].abcdefgh", "x[1].abcdefgh", "x[2].abcdefgh"}},
      // An extension too long for its field stays in the stem.
      {"notes.longerthan9", {"notes.longerthan9[0]", "notes.longerthan9[1]", "notes.longerthan9[2]"}},
  };
  SetDir("/mnt/sd/src");
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::string src = std::string("/mnt/sd/src/") + c.source;
    Put(src, std::string("bytes of ") + c.source);
    // Set once per source: each of the three pastes must find the clipboard as the last one left
    // it.
    SetClipboard(src.c_str(), kClipCopy);
    for (const char* name : c.got) {
      std::string dest = std::string("/mnt/sd/src/") + name;
      // Each paste finds the earlier copies on their names, so it has to take the next free
      // number.
      std::vector<std::string> t = PasteHere();
      EXPECT_EQ(Get(dest), std::string("bytes of ") + c.source) << name;
      // The destination line shows the full path the paste chose.
      EXPECT_EQ(harness::TextsAt(t, 30, BlockY(2, 4)), std::vector<std::string>{dest});
      // A copy keeps its source on the clipboard.
      EXPECT_EQ(App.ClipboardMode, kClipCopy);
      EXPECT_STREQ(App.ClipboardPath, src.c_str());
    }
    EXPECT_EQ(Get(src), std::string("bytes of ") + c.source);
  }
}

// Each of `a.txt`, `a[0].txt`, `a[1].txt` and `a[2].txt` is taken by a different kind of entry: a
// folder, a dangling link, a link to a file and an unreadable file. The paste has to pass over all
// four and write `a[3].txt`.
TEST_F(PasteTest, AnythingAtANameCountsAsTaken) {
  Put("/mnt/sd/src/a.txt", "new");
  SetDir("/mnt/sd/dst");
  harness::MakeDirs(Host("/mnt/sd/dst/a.txt"));                                      // a folder
  ASSERT_EQ(symlink("gone", Host("/mnt/sd/dst/a[0].txt").c_str()), 0);             // a dangling link
  ASSERT_EQ(symlink("../src/a.txt", Host("/mnt/sd/dst/a[1].txt").c_str()), 0);     // a link to a file
  Put("/mnt/sd/dst/a[2].txt", "locked");
  ASSERT_EQ(chmod(Host("/mnt/sd/dst/a[2].txt").c_str(), 0), 0);                    // unreadable
  opsfix::Tree before = opsfix::Snapshot(root_);
  SetClipboard("/mnt/sd/src/a.txt", kClipCopy);
  PasteHere();
  EXPECT_EQ(Get("/mnt/sd/dst/a[3].txt"), "new");
  EXPECT_FALSE(Exists("/mnt/sd/dst/gone"));  // the dangling link was not followed
  opsfix::Tree after = opsfix::Snapshot(root_);
  // Dropping the one new entry makes the comparison prove that nothing else was created, changed
  // or followed.
  after.erase("/mnt/sd/dst/a[3].txt");
  EXPECT_EQ(after, before);
}

TEST_F(PasteTest, ScreenWhileCopyingAndMoving) {
  // The status line is expected to show `PageIndex` + 1 / `LastPage` + 1 and `EntryCount` - 1,
  // here "2/3" and 39.
  App.PageIndex = 1;
  App.LastPage = 2;
  App.EntryCount = 40;
  Put("/mnt/sd/src/a.txt", std::string(1999, 'x'));
  SetDir("/mnt/sd/dst");
  const int anchor = 6;
  for (int language = 0; language <= 1; ++language) {
    App.Language = language;
    // The status line ends with `ModeLabels[2]`, so it is set to the paste label of the language
    // under test.
    snprintf(App.ModeLabels[2], 20, "%s", Message(language, MsgPaste));
    for (int mode : {kClipCopy, kClipMove}) {
      SCOPED_TRACE(std::to_string(language) + " " + std::to_string(mode));
      // After a move the file sits in dst, so it is put back. That way each mode pastes the same
      // source.
      if (!Exists("/mnt/sd/src/a.txt")) {
        ASSERT_EQ(rename(Host("/mnt/sd/dst/a.txt").c_str(), Host("/mnt/sd/src/a.txt").c_str()), 0);
      }
      // A copy's earlier result is removed, so the name `a.txt` is free again and no `[0]` name
      // appears.
      unlink(Host("/mnt/sd/dst/a.txt").c_str());
      SetClipboard("/mnt/sd/src/a.txt", mode);
      std::vector<std::string> t = PasteHere(anchor);
      EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 1)), std::vector<std::string>{"/mnt/sd/src/a.txt 1KB"});
      EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 4)), std::vector<std::string>{"/mnt/sd/dst/a.txt"});
      std::string doing = Traced(Message(language, mode == kClipCopy ? MsgNowCopying : MsgNowMoving));
      EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 3)), std::vector<std::string>{Shown("  ↓  ") + doing + "  "});
      std::string page = language == 0 ? Shown("ページ:2/3 ファイル:39 モード:") : "PAGE:2/3 FILE:39 MODE:";
      EXPECT_EQ(harness::TextsAt(t, 10, 228), std::vector<std::string>{page + Msg(language, MsgPaste)});
      EXPECT_EQ(harness::TextsAt(t, 0, BlockY(anchor, 7)), std::vector<std::string>{"["});
      EXPECT_EQ(harness::TextsAt(t, 310, BlockY(anchor, 7)), std::vector<std::string>{"]"});
      EXPECT_EQ(harness::TextsAt(t, 10, BlockY(anchor, 7)),
                (std::vector<std::string>{"*", Msg(language, MsgPleaseWait)}));
      // A single 2500 ms pause, the same for copy and move.
      EXPECT_EQ(harness::Grep(t, "delay\t"), std::vector<std::string>{"delay\t2500"});
    }
  }
}

TEST_F(PasteTest, SizeLineInKilobytesOf1000) {
  const std::pair<long, const char*> cases[] = {
      {0, "0KB"}, {1, "1KB"}, {999, "1KB"}, {1000, "1KB"}, {1999, "1KB"}, {2000, "2KB"}, {123456, "123KB"},
  };
  SetDir("/mnt/sd/dst");
  for (const auto& c : cases) {
    std::string name = "/mnt/sd/s" + std::to_string(c.first);
    Put(name, std::string(static_cast<size_t>(c.first), 'k'));
    SetClipboard(name.c_str(), kClipCopy);
    std::vector<std::string> t = PasteHere(0);
    EXPECT_EQ(harness::TextsAt(t, 30, BlockY(0, 1)), std::vector<std::string>{name + " " + c.second});
    EXPECT_EQ(Get("/mnt/sd/dst/s" + std::to_string(c.first)), std::string(static_cast<size_t>(c.first), 'k'));
  }
}

// The expected counts fit one cell per n/30 + 1 bytes, rounded up. For example, 300 bytes give a
// step of 11 and ceil(300 / 11) = 28 cells, 59 bytes give a step of 2 and 30 cells, and fewer than
// 30 bytes give one cell per byte.
TEST_F(PasteTest, ProgressCellsAsTheByteLoopDrawsThem) {
  const std::pair<size_t, int> cases[] = {
      {0, 0}, {1, 1}, {29, 29}, {30, 15}, {31, 16}, {59, 30}, {60, 20}, {300, 28}, {3000, 30}, {1000000, 30},
      {(1 << 20) + 7, 30},  // more than one copy block
  };
  SetDir("/mnt/sd/dst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string name = "/mnt/sd/f" + std::to_string(c.first);
    std::string bytes = RandomBytes(c.first, static_cast<unsigned>(c.first));
    Put(name, bytes);
    SetClipboard(name.c_str(), kClipCopy);
    const int anchor = 1;
    std::vector<std::string> t = PasteHere(anchor);
    std::vector<std::string> cells = Cells(t, anchor);
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.second));
    for (int n = 1; n <= c.second; ++n) {
      // The n-th cell is drawn at x = 10n, so 30 cells end at x = 300, just before the "]" at 310.
      EXPECT_EQ(cells[n - 1], "text\t" + std::to_string(10 * n) + "\t" + std::to_string(BlockY(anchor, 7)) + "\t*");
    }
    // Every cell is presented at once.
    for (size_t i = 0; i < t.size(); ++i) {
      // Each cell line must be followed directly by a flip.
      if (t[i].size() > 2 && t[i].compare(t[i].size() - 2, 2, "\t*") == 0) {
        ASSERT_LT(i + 1, t.size());
        EXPECT_EQ(t[i + 1], "flip");
      }
    }
    EXPECT_TRUE(Get("/mnt/sd/dst/f" + std::to_string(c.first)) == bytes);
  }
}

TEST_F(PasteTest, ZeroRunsAndHolesCopyExactly) {
  // Zero blocks become holes in the copy; the bytes must still be the same,
  // also when the file ends in zeros.
  std::string bytes = RandomBytes(100, 1) + std::string(3 << 20, '\0') + RandomBytes(5000, 2) + std::string(70000, '\0');
  Put("/mnt/sd/z", bytes);
  // 2 MiB of zeros only, so the copy may hold no data blocks at all.
  Put("/mnt/sd/allzero", std::string(2 << 20, '\0'));
  // Real holes: one in the middle, one at the end.
  std::string holes = Host("/mnt/sd/holes");
  harness::WriteFile(holes, "start");
  // Writing "data" at 5 MiB leaves a hole after "start". `ftruncate` to 9 MiB then adds a hole at
  // the end that no write ever touches.
  int fd = open(holes.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "data", 4, 5 << 20), 4);
  ASSERT_EQ(ftruncate(fd, 9 << 20), 0);
  close(fd);
  SetDir("/mnt/sd/dst");
  for (const char* name : {"z", "allzero", "holes"}) {
    SetClipboard((std::string("/mnt/sd/") + name).c_str(), kClipCopy);
    PasteHere();
    // The whole contents are compared, so a hole copied as anything other than zeros, or a missing
    // zero tail, changes the length or the bytes.
    EXPECT_TRUE(Get(std::string("/mnt/sd/dst/") + name) == Get(std::string("/mnt/sd/") + name)) << name;
  }
}

TEST_F(PasteTest, PermissionsAre0744) {
  SetDir("/mnt/sd/dst");
  for (mode_t m : {0600, 0777, 0400}) {
    std::string name = "/mnt/sd/p" + std::to_string(m);
    Put(name, "perm");
    ASSERT_EQ(chmod(Host(name).c_str(), m), 0);
    SetClipboard(name.c_str(), kClipCopy);
    PasteHere();
    struct stat st;
    ASSERT_EQ(stat(Host("/mnt/sd/dst/p" + std::to_string(m)).c_str(), &st), 0);
    // Whether the source was 0600, 0777 or read-only 0400, the copy is 0744. The mask 07777 also
    // catches any set-id or sticky bit.
    EXPECT_EQ(st.st_mode & 07777, 0744u) << m;
  }
}

// A move into the source's own folder must draw the cannot-move message, pause once, change no
// file and keep the move on the clipboard.
TEST_F(PasteTest, MoveIntoItsOwnFolderIsRefusedAndMoveElsewhereWorks) {
  std::string bytes = RandomBytes(300000, 7);
  Put("/mnt/sd/src/m.bin", bytes);
  SetDir("/mnt/sd/src");
  SetClipboard("/mnt/sd/src/m.bin", kClipMove);
  opsfix::Tree before = opsfix::Snapshot(root_);
  std::vector<std::string> t = PasteHere(3);
  EXPECT_EQ(harness::TextsAt(t, 30, BlockY(3, 3)), std::vector<std::string>{Msg(1, MsgCantMove)});
  EXPECT_EQ(harness::Grep(t, "delay\t"), std::vector<std::string>{"delay\t2500"});
  EXPECT_EQ(opsfix::Snapshot(root_), before);
  EXPECT_EQ(App.ClipboardMode, kClipMove);
  EXPECT_STREQ(App.ClipboardPath, "/mnt/sd/src/m.bin");

  // Across folders, also to the other storage: only the destination is left.
  SetDir("/mnt/nand/other");
  // The name is already taken, so the moved file must land on `m[0].bin` and leave the existing
  // file alone.
  Put("/mnt/nand/other/m.bin", "already here");
  PasteHere();
  EXPECT_FALSE(Exists("/mnt/sd/src/m.bin"));
  EXPECT_TRUE(Get("/mnt/nand/other/m[0].bin") == bytes);
  EXPECT_EQ(Get("/mnt/nand/other/m.bin"), "already here");
  // A completed move empties the clipboard, unlike a copy.
  EXPECT_EQ(App.ClipboardMode, kClipEmpty);

  // A copy into its own folder is allowed.
  SetClipboard("/mnt/nand/other/m.bin", kClipCopy);
  // The copy of `m.bin` ("already here") finds `m[0].bin` taken and writes `m[1].bin`.
  PasteHere();
  EXPECT_EQ(Get("/mnt/nand/other/m[1].bin"), "already here");
}

TEST_F(PasteTest, PasteAtTheRoot) {
  Put("/mnt/sd/r.txt", "root");
  SetDir("/");
  SetClipboard("/mnt/sd/r.txt", kClipMove);
  PasteHere();
  EXPECT_EQ(Get("/r.txt"), "root");
  EXPECT_FALSE(Exists("/mnt/sd/r.txt"));
}

// 5,000,000,000 bytes, almost all hole, with 4 to 6 bytes written at the start, the middle and the
// end.
TEST_F(PasteTest, FiveGigabyteSparseFile) {
  const long long size = 5000000000LL;
  struct statvfs vfs;
  ASSERT_EQ(statvfs(root_.c_str(), &vfs), 0);
  // The paste refuses unless the free space would hold every byte, though a
  // sparse copy uses next to none.
  if (static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < static_cast<unsigned long long>(size) + (1ull << 30)) {
    GTEST_SKIP() << "less than 6 GB free";
  }
  std::string src = Host("/mnt/sd/big.img");
  harness::WriteFile(src, "head");
  int fd = open(src.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "middle", 6, 2500000000LL), 6);
  ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);
  close(fd);
  SetDir("/mnt/sd/dst");
  SetClipboard("/mnt/sd/big.img", kClipCopy);
  const int anchor = 0;
  std::vector<std::string> t = PasteHere(anchor);
  // 5,000,000,000 / 1000 gives 5000000KB.
  EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 1)), std::vector<std::string>{"/mnt/sd/big.img 5000000KB"});
  // However large the file, the row stops at 30 cells.
  EXPECT_EQ(Cells(t, anchor).size(), 30u);
  struct stat st;
  ASSERT_EQ(stat(Host("/mnt/sd/dst/big.img").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  fd = open(Host("/mnt/sd/dst/big.img").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(pread(fd, buf, 4, 0), 4);
  EXPECT_EQ(std::string(buf, 4), "head");
  // Reading one byte before and one byte after "middle" checks that the holes around it came back
  // as zeros.
  EXPECT_EQ(pread(fd, buf, 8, 2500000000LL - 1), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("\0middle\0", 8));
  EXPECT_EQ(pread(fd, buf, 4, size - 4), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  close(fd);
  // Removes both files, so the 5 GB of apparent size does not outlast the test.
  unlink(Host("/mnt/sd/dst/big.img").c_str());
  unlink(src.c_str());
}

// A paste caught in the middle: a child pastes 64 MB and traces into a pipe;
// once the 12th cell shows, the child is stopped and its screen read from
// its memory.
SHOT_TEST_F(PasteTest, ScreenshotWhileCopying) {
  const char* dir = shots::Dir();
  Put("/mnt/sd/music/album.ogg", RandomBytes(64 << 20, 9));
  SetDir("/mnt/nand/backup");
  for (int language = 0; language <= 1; ++language) {
    App.Language = language;
    snprintf(App.ModeLabels[2], 20, "%s", Message(language, MsgPaste));
    SetClipboard("/mnt/sd/music/album.ogg", kClipCopy);
    const int anchor = 3;
    // What the browse loop leaves on screen: the cursor and the menu's arrow.
    SDL_BlitSurface(App.Wallpaper, nullptr, App.ScreenSurface, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    // The child sends its trace into the pipe, so the parent can follow the paste as it draws.
    if (pid == 0) {
      close(fds[0]);
      plat::g_plat.traceFd = fds[1];
      Paste(anchor);
      // `_exit` keeps the child from returning into the test runner or running its exit handlers.
      _exit(0);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    char line[512];
    int cells = 0;
    // Counts cell lines as they arrive. The child is stopped once the 12th is read, while the 64
    // MB copy is still drawing.
    while (cells < 12 && fgets(line, sizeof line, in) != nullptr) {
      size_t n = strlen(line);
      if (n > 3 && strcmp(line + n - 3, "\t*\n") == 0) ++cells;
    }
    kill(pid, SIGSTOP);
    // `WUNTRACED` waits until the child has actually stopped, so its screen no longer changes
    // during the read.
    waitpid(pid, nullptr, WUNTRACED);
    int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    ASSERT_GE(mem, 0);
    // After `fork` the child's surface sits at the same address as the parent's. Its pixels are
    // read from the child's memory into the parent's surface, which `Shot` then saves.
    size_t bytes = static_cast<size_t>(App.ScreenSurface->pitch) * kScreenH;
    EXPECT_EQ(pread(mem, App.ScreenSurface->pixels, bytes, static_cast<off_t>(reinterpret_cast<uintptr_t>(App.ScreenSurface->pixels))),
              static_cast<ssize_t>(bytes));
    close(mem);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fclose(in);
    EXPECT_EQ(cells, 12);
    Shot(std::string(dir) + "/paste-" + std::to_string(language) + ".bmp");
    harness::Remove(run_);  // the killed child's temporary file
    // The killed paste left files behind, so a fresh tree is made. The platform root is pointed at
    // it before the next language pastes again.
    run_ = harness::Make();
    root_ = run_.root;
    snprintf(plat::g_plat.root, sizeof plat::g_plat.root, "%s", root_.c_str());
    plat::g_plat.rootLen = static_cast<int>(root_.size());
    Put("/mnt/sd/music/album.ogg", RandomBytes(64 << 20, 9));
    SetDir("/mnt/nand/backup");
  }
}

}  // namespace
