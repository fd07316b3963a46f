// Pastes that cannot succeed: each must say CAN'T COPY, change no byte of any
// existing file, leave no partial or temporary file, and keep the source and
// the clipboard as they were.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filer/paste.h"
#include "filer_replay.h"
#include "ops_fixture.h"

namespace {
// What another program (or a failing file system) does at the destination's
// fsync: the moment between the last byte copied and the rename and the
// delete that follow. Runs once, then the real fsync.
std::function<void(int)> g_atFsync;
}  // namespace

// Every fsync of this test program comes here; the paste's own among them.
extern "C" int fsync(int fd) {
  typedef int (*Fsync)(int);
  static Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (g_atFsync) {
    std::function<void(int)> act;
    act.swap(g_atFsync);
    act(fd);
  }
  return real(fd);
}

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

// The paste's last moves and what the screen says, from the trace.
struct Ending {
  std::string message;   // the last text on block row 3
  bool unlinked;         // the source was deleted
  bool heldAfterFlip;    // the result was presented before the wait
};

Ending EndingOf(const std::vector<std::string>& t, const std::string& source) {
  Ending e;
  std::vector<std::string> row3 = harness::TextsAt(t, 30, BlockY(kAnchor, 3));
  e.message = row3.empty() ? "" : row3.back();
  e.unlinked = filer_replay::Deleted(t, source);
  e.heldAfterFlip = false;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] == "delay\t2500") e.heldAfterFlip = t[i - 1] == "flip";
  }
  return e;
}

TEST_F(PasteFaults, MoveKeepsASourceThatChangedWhileItWasCopied) {
  const std::string source = "/mnt/sd/src/data.bin";
  const std::string copied = "/mnt/nand/dst/data[0].bin";
  struct Case {
    const char* name;
    std::function<void(const std::string& host)> change;
    const char* after;  // the source's bytes afterwards, nullptr when gone
  };
  const Case cases[] = {
      {"saved over: a new file renamed onto its name",
       [](const std::string& host) {
         harness::WriteFile(host + ".new", "new version");
         ASSERT_EQ(rename((host + ".new").c_str(), host.c_str()), 0);
       },
       "new version"},
      {"appended to",
       [](const std::string& host) {
         int fd = open(host.c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(write(fd, "tail", 4), 4);
         close(fd);
       },
       nullptr},
      {"rewritten in place, same size, later time",
       [](const std::string& host) {
         int fd = open(host.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, "NEW", 3, 0), 3);
         struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
         ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &times[1]), 0);
         times[1].tv_sec += 100;
         ASSERT_EQ(futimens(fd, times), 0);
         close(fd);
       },
       nullptr},
      {"removed", [](const std::string& host) { ASSERT_EQ(unlink(host.c_str()), 0); }, nullptr},
  };
  const std::string bytes = Get(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(source, bytes);
    harness::MakeDirs(Host("/mnt/nand/dst"));
    opsfix::Tree before = opsfix::Snapshot(root_);
    const std::string host = Host(source);
    g_atFsync = [&](int) { c.change(host); };
    std::vector<std::string> t = TryPaste(source, kClipMove);
    EXPECT_FALSE(g_atFsync) << "no fsync of the copy";
    Ending e = EndingOf(t, source);
    EXPECT_EQ(e.message, Msg(1, MsgCantMove));
    EXPECT_TRUE(e.heldAfterFlip);
    EXPECT_FALSE(e.unlinked);
    // No copy is left (it may hold neither version), and the clipboard still
    // holds the move.
    EXPECT_FALSE(Exists(copied));
    EXPECT_EQ(App.ClipboardMode, kClipMove);
    EXPECT_EQ(App.ClipboardPath, source);
    opsfix::Tree after = opsfix::Snapshot(root_);
    if (c.after != nullptr) {
      EXPECT_EQ(Get(source), c.after);
    } else if (Exists(source)) {
      EXPECT_FALSE(Get(source) == bytes);
    }
    after.erase(source);
    before.erase(source);
    EXPECT_EQ(after, before) << "nothing else changed, no temporary file left";
  }
  // Left alone, the same move deletes the source.
  Put(source, bytes);
  std::vector<std::string> t = TryPaste(source, kClipMove);
  EXPECT_TRUE(EndingOf(t, source).unlinked);
  EXPECT_FALSE(Exists(source));
  EXPECT_TRUE(Get(copied) == bytes);
  EXPECT_EQ(App.ClipboardMode, kClipEmpty);
}

TEST_F(PasteFaults, CopyShorterThanTheSourceAfterTheFsyncIsUndone) {
  // A file system that drops bytes without an error: after the fsync the
  // file is shorter than what was written to it.
  for (int mode : {kClipCopy, kClipMove}) {
    SCOPED_TRACE(mode == kClipCopy ? "copy" : "move");
    opsfix::Tree before = opsfix::Snapshot(root_);
    g_atFsync = [](int fd) { ASSERT_EQ(ftruncate(fd, 65536), 0); };
    std::vector<std::string> t = TryPaste("/mnt/sd/src/data.bin", mode);
    EXPECT_FALSE(g_atFsync) << "no fsync of the copy";
    ExpectCantCopy(t, before, "/mnt/sd/src/data.bin", mode);
  }
  // And one that adds bytes.
  opsfix::Tree before = opsfix::Snapshot(root_);
  g_atFsync = [](int fd) { ASSERT_EQ(ftruncate(fd, 300001), 0); };
  ExpectCantCopy(TryPaste("/mnt/sd/src/data.bin", kClipMove), before, "/mnt/sd/src/data.bin", kClipMove);
}

// A file bound over itself: a mount point, which unlink refuses (EBUSY).
struct BusyFile {
  std::string path;
  bool ok;
  explicit BusyFile(const std::string& p) : path(p) { ok = mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0; }
  ~BusyFile() {
    if (ok) umount2(path.c_str(), MNT_DETACH);
  }
};

TEST_F(PasteFaults, MoveWhoseSourceCannotBeDeleted) {
  const std::string bytes = Get("/mnt/sd/src/data.bin");
  Mount ro(Host("/mnt/sd/ro"), 0, "size=1m");
  if (!ro.ok) GTEST_SKIP() << "cannot mount a tmpfs here";
  Put("/mnt/sd/ro/data.bin", bytes);
  ASSERT_EQ(mount("tmpfs", ro.dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  Put("/mnt/sd/src/busy.bin", bytes);
  BusyFile busy(Host("/mnt/sd/src/busy.bin"));
  ASSERT_TRUE(busy.ok);
  struct Case {
    const char* name;
    const char* source;
    const char* copied;  // beside the older data.bin in the destination
  };
  const Case cases[] = {
      {"read-only medium", "/mnt/sd/ro/data.bin", "/mnt/nand/dst/data[0].bin"},
      {"busy", "/mnt/sd/src/busy.bin", "/mnt/nand/dst/busy.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = TryPaste(c.source, kClipMove);
    Ending e = EndingOf(t, c.source);
    EXPECT_EQ(e.message, Msg(1, MsgCantMove));
    EXPECT_TRUE(e.heldAfterFlip);
    EXPECT_TRUE(Get(c.source) == bytes);
    // The copy stays, and the clipboard still holds the move.
    EXPECT_TRUE(Get(c.copied) == bytes);
    EXPECT_EQ(App.ClipboardMode, kClipMove);
    EXPECT_EQ(App.ClipboardPath, std::string(c.source));
    opsfix::Tree after = opsfix::Snapshot(root_);
    after.erase(c.copied);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
