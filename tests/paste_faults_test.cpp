// Pastes that cannot succeed: each must say CAN'T COPY, change no byte of any
// existing file, leave no partial or temporary file, and keep the source and
// the clipboard as they were.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

#include "filer/paste.h"
#include "ops_fixture.h"

namespace {

using opsfix::BlockY;
using opsfix::Msg;

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() % 255 + 1);
  return s;
}

// A small file system mounted for one test, gone again afterwards.
struct Mount {
  std::string dir;
  bool ok = false;
  Mount(const std::string& d, unsigned long flags, const char* options) : dir(d) {
    harness::MakeDirs(dir);
    ok = mount("tmpfs", dir.c_str(), "tmpfs", flags, options) == 0;
  }
  ~Mount() {
    if (ok) umount2(dir.c_str(), MNT_DETACH);
  }
};

constexpr int kAnchor = 2;

class PasteFaults : public opsfix::OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    Put("/mnt/sd/src/data.bin", RandomBytes(300000, 3));
    Put("/mnt/sd/src/other.txt", "unrelated");
    Put("/mnt/nand/dst/data.bin", "an older file of the same name");
    SetDir("/mnt/nand/dst");
  }

  // Pastes with the clipboard given; limit > 0 runs it in a child whose
  // files cannot grow beyond limit bytes.
  std::vector<std::string> TryPaste(const std::string& source, int mode, long limit = 0) {
    SetClipboard(source.c_str(), mode);
    Pad("");
    ClearTrace();
    if (limit == 0) {
      opsfix::Guarded([] { Paste(kAnchor); });
    } else {
      pid_t pid = fork();
      if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(100);
        Paste(kAnchor);
        _exit(App.ClipboardMode);
      }
      int st = 0;
      EXPECT_EQ(waitpid(pid, &st, 0), pid);
      EXPECT_TRUE(WIFEXITED(st));
      EXPECT_EQ(WEXITSTATUS(st), mode) << "the clipboard changed in the child";
    }
    return Trace();
  }

  // Everything the failure must leave as it was, and what it must show.
  void ExpectCantCopy(const std::vector<std::string>& t, const opsfix::Tree& before, const std::string& source,
                      int mode, int message = MsgCantCopy) {
    EXPECT_EQ(opsfix::Snapshot(root_), before);
    EXPECT_EQ(App.ClipboardMode, mode);
    EXPECT_EQ(App.ClipboardPath, source);
    std::vector<std::string> row3 = harness::TextsAt(t, 30, BlockY(kAnchor, 3));
    ASSERT_FALSE(row3.empty());
    EXPECT_EQ(row3.back(), Msg(1, message));
    EXPECT_EQ(harness::Grep(t, "delay\t"), std::vector<std::string>{"delay\t2500"});
    // The message is presented before the wait.
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == "delay\t2500") {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(t[i - 1], "flip");
      }
    }
  }
};

TEST_F(PasteFaults, SourceGoneOrNotAFile) {
  harness::MakeDirs(Host("/mnt/sd/src/folder.bin"));
  ASSERT_EQ(mkfifo(Host("/mnt/sd/src/fifo.bin").c_str(), 0644), 0);
  // Opens, then every read fails.
  ASSERT_EQ(symlink("/proc/self/mem", Host("/mnt/sd/src/mem.bin").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("/mnt/sd/src/dangling.bin").c_str()), 0);
  const char* sources[] = {
      "/mnt/sd/src/removed.bin",   // removed after COPY
      "/mnt/sd/src/folder.bin",    // a folder put in its place
      "/mnt/sd/src/fifo.bin",      // a FIFO: never waited on
      "/mnt/sd/src/mem.bin",       // unreadable: read fails with EIO
      "/mnt/sd/src/dangling.bin",  // a link to nothing
  };
  for (const char* source : sources) {
    for (int mode : {kClipCopy, kClipMove}) {
      SCOPED_TRACE(std::string(source) + (mode == kClipCopy ? " copy" : " move"));
      opsfix::Tree before = opsfix::Snapshot(root_);
      ExpectCantCopy(TryPaste(source, mode), before, source, mode);
    }
  }
}

TEST_F(PasteFaults, WriteFailsPartWay) {
  // Files may not grow past 100000 bytes: the 300000-byte copy fails after
  // the cells for the bytes written so far. Cell n comes after byte
  // 1 + (n - 1) * 10001, so ten of them.
  for (int mode : {kClipCopy, kClipMove}) {
    SCOPED_TRACE(mode == kClipCopy ? "copy" : "move");
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = TryPaste("/mnt/sd/src/data.bin", mode, 100000);
    ExpectCantCopy(t, before, "/mnt/sd/src/data.bin", mode);
    int cells = 0;
    for (const std::string& l : harness::Grep(t, "text\t")) cells += l.size() > 2 && l.compare(l.size() - 2, 2, "\t*") == 0;
    EXPECT_EQ(cells, 10);
  }
  // The same paste without the limit works, and a move keeps every byte.
  std::string bytes = Get("/mnt/sd/src/data.bin");
  TryPaste("/mnt/sd/src/data.bin", kClipMove);
  EXPECT_TRUE(Get("/mnt/nand/dst/data[0].bin") == bytes);
  EXPECT_FALSE(Exists("/mnt/sd/src/data.bin"));
}

TEST_F(PasteFaults, FullMedium) {
  Mount small(Host("/mnt/nand/small"), 0, "size=64k");
  if (!small.ok) GTEST_SKIP() << "cannot mount a tmpfs here; WriteFailsPartWay covers a failing write";
  Put("/mnt/nand/small/keep.txt", "already on the card");
  SetDir("/mnt/nand/small");
  for (int mode : {kClipCopy, kClipMove}) {
    opsfix::Tree before = opsfix::Snapshot(root_);
    ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", mode), before, "/mnt/sd/src/data.bin", mode);
  }
  // What fits is still pasted.
  TryPaste("/mnt/sd/src/other.txt", kClipCopy);
  EXPECT_EQ(Get("/mnt/nand/small/other.txt"), "unrelated");
}

TEST_F(PasteFaults, ReadOnlyOrMissingDestination) {
  SetDir("/mnt/nand/gone");
  ASSERT_EQ(rmdir(Host("/mnt/nand/gone").c_str()), 0);
  opsfix::Tree before = opsfix::Snapshot(root_);
  ExpectCantCopy(TryPaste("/mnt/sd/src/other.txt", kClipMove), before, "/mnt/sd/src/other.txt", kClipMove);

  Mount ro(Host("/mnt/nand/ro"), MS_RDONLY, "size=1m");
  if (!ro.ok) GTEST_SKIP() << "cannot mount a read-only tmpfs here";
  SetDir("/mnt/nand/ro");
  for (int mode : {kClipCopy, kClipMove}) {
    before = opsfix::Snapshot(root_);
    ExpectCantCopy(TryPaste("/mnt/sd/src/other.txt", mode), before, "/mnt/sd/src/other.txt", mode);
  }
}

TEST_F(PasteFaults, NameTooLongForThePathBuffer) {
  SetDir("/mnt/nand/" + std::string(240, 'd') + "/" + std::string(240, 'e'));
  opsfix::Tree before = opsfix::Snapshot(root_);
  ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", kClipMove), before, "/mnt/sd/src/data.bin", kClipMove,
                 MsgCantMove);
  before = opsfix::Snapshot(root_);
  ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", kClipCopy), before, "/mnt/sd/src/data.bin", kClipCopy);
}

// The listing keeps paths of at most 127 bytes: a paste whose result would
// be longer is refused before anything is written, or it could never be
// listed, copied, moved or deleted again.
TEST_F(PasteFaults, ResultLongerThanTheListingKeeps) {
  const std::string bytes = Get("/mnt/sd/src/data.bin");
  // "/mnt/nand/" + 109 + "/data.bin" is 128 bytes.
  SetDir("/mnt/nand/" + std::string(109, 'd'));
  for (int mode : {kClipCopy, kClipMove}) {
    SCOPED_TRACE(mode == kClipCopy ? "copy, 128 bytes" : "move, 128 bytes");
    opsfix::Tree before = opsfix::Snapshot(root_);
    ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", mode), before, "/mnt/sd/src/data.bin", mode,
                   mode == kClipCopy ? MsgCantCopy : MsgCantMove);
  }
  // 127 bytes: listed, so pasted.
  const std::string dir = "/mnt/nand/" + std::string(108, 'd');
  SetDir(dir);
  TryPaste("/mnt/sd/src/data.bin", kClipCopy);
  EXPECT_TRUE(Get(dir + "/data.bin") == bytes);
  // Again: the numbered name data[0].bin would be 130 bytes.
  for (int mode : {kClipCopy, kClipMove}) {
    SCOPED_TRACE(mode == kClipCopy ? "copy, numbered" : "move, numbered");
    opsfix::Tree before = opsfix::Snapshot(root_);
    ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", mode), before, "/mnt/sd/src/data.bin", mode,
                   mode == kClipCopy ? MsgCantCopy : MsgCantMove);
  }
}

}  // namespace
