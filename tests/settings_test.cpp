// The three-byte settings file, loaded and saved in a scratch working folder.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/settings.h"
#include "harness.h"
#include "run_folder_fixture.h"

namespace {

const uid_t kNobody = 65534;

// The exit status of fn run in a child process, as the ordinary user nobody
// when asNobody (3 when the user cannot be taken), else as this process's
// user; -1 when the child did not exit.
template <typename F>
int RunAs(bool asNobody, F fn) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    _exit(fn());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// 0 when the ordinary user can run the program: a build under a folder only
// root may enter (mktemp -d makes them 0700) cannot show what these tests
// look for.
int NobodyReachesTheProgram() {
  return RunAs(true, [] { return access(ZENTORA_BINARY, X_OK) == 0 ? 0 : 5; });
}

class SettingsFile : public InRunFolder {
 protected:
  void Put(const std::string& bytes) { harness::WriteFile(run_.run + "/zentora.sav", bytes); }
  // Into the working folder, whichever it is now.
  void Put(const std::string& bytes, const char* name) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
  }
  static bool Exists(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
  }
  std::string Get() { return harness::ReadFile(run_.run + "/zentora.sav"); }
};

struct LoadCase {
  const char* name;
  std::string bytes;
  bool present;
  int language, mode, skin;
};

TEST_F(SettingsFile, LoadValidatesEveryByte) {
  const LoadCase cases[] = {
      {"missing", "", false, 0, 0, 0},
      {"valid", std::string("\x01\x01\x03", 3), true, 1, 1, 3},
      {"out of range", std::string("\x02\x05\x32", 3), true, 0, 0, 0},
      {"skin 49 is the last valid", std::string("\x00\x00\x31", 3), true, 0, 0, 49},
      {"short file", std::string("\x01", 1), true, 1, 0, 0},
      {"empty file", "", true, 0, 0, 0},
      {"longer file", std::string("\x01\x00\x02\x07\x07", 5), true, 1, 0, 2},
  };
  for (const LoadCase& c : cases) {
    unlink("zentora.sav");
    if (c.present) Put(c.bytes);
    int l = -5, m = -5, s = -5;
    LoadSettings(&l, &m, &s);
    EXPECT_EQ(l, c.language) << c.name;
    EXPECT_EQ(m, c.mode) << c.name;
    EXPECT_EQ(s, c.skin) << c.name;
  }
}

TEST_F(SettingsFile, SaveWithSkinAnyKeepsTheStoredByte) {
  Put(std::string("\x00\x00\x07", 3));
  SaveSettings(1, 0, SkinAny);
  EXPECT_EQ(Get(), std::string("\x01\x00\x07", 3));

  // A stored byte is copied unchanged, valid or not.
  Put(std::string("\x00\x00\xC8", 3));
  SaveSettings(0, 1, SkinAny);
  EXPECT_EQ(Get(), std::string("\x00\x01\xC8", 3));
}

TEST_F(SettingsFile, SaveWithSkinAnyOverShortOrMissingFile) {
  Put(std::string("\x01", 1));
  SaveSettings(1, 1, SkinAny);
  EXPECT_EQ(Get(), std::string("\x01\x01\xFF", 3));  // the short read's -1
  unlink("zentora.sav");
  SaveSettings(0, 0, SkinAny);
  EXPECT_EQ(Get(), std::string("\x00\x00\x63", 3));  // 99 itself
}

TEST_F(SettingsFile, SaveDropsExtraBytesAndWritesLowBits) {
  Put(std::string("\x01\x00\x02\x07\x07", 5));
  SaveSettings(256 + 1, 0, 3);
  EXPECT_EQ(Get(), std::string("\x01\x00\x03", 3));
}

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
  Put(std::string("\x01\x01\x01", 3));
  // No byte can be written anywhere (a file size limit of 0): neither the new
  // file nor the old one in place. The old settings stay as they were.
  struct rlimit old, none = {0, 0};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  none.rlim_max = old.rlim_max;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  SaveSettings(0, 0, 5);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Get(), std::string("\x01\x01\x01", 3));
  EXPECT_FALSE(Exists("zentora.sav.new"));
  SaveSettings(0, 0, 5);
  EXPECT_EQ(Get(), std::string("\x00\x00\x05", 3));
}

// Every start saves. A file that already holds the three bytes is left as it
// is (no new file renamed over it); any difference, a longer or a shorter
// file, is written anew.
TEST_F(SettingsFile, SaveOfTheSameBytesLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::string before;
    int language, mode, skin;
    bool kept;
    std::string after;
  };
  const Case cases[] = {
      {"same", std::string("\x01\x00\x02", 3), 1, 0, 2, true, std::string("\x01\x00\x02", 3)},
      {"same, skin kept", std::string("\x00\x01\x07", 3), 0, 1, 99, true, std::string("\x00\x01\x07", 3)},
      {"other skin", std::string("\x01\x00\x02", 3), 1, 0, 3, false, std::string("\x01\x00\x03", 3)},
      {"longer file", std::string("\x01\x00\x02\x02", 4), 1, 0, 2, false, std::string("\x01\x00\x02", 3)},
      {"shorter file", std::string("\x01\x00", 2), 1, 0, 0, false, std::string("\x01\x00\x00", 3)},
  };
  for (const Case& c : cases) {
    Put(c.before);
    struct stat before;
    ASSERT_EQ(stat("zentora.sav", &before), 0);
    SaveSettings(c.language, c.mode, c.skin);
    struct stat after;
    ASSERT_EQ(stat("zentora.sav", &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.name;
    EXPECT_EQ(Get(), c.after) << c.name;
    EXPECT_NE(access("zentora.sav.new", F_OK), 0) << c.name;
  }
}

// Whatever lies under the new file's name, the settings are saved, and what
// a planted link points to is never written.
TEST_F(SettingsFile, AnythingNamedLikeTheNewFileDoesNotStopTheSave) {
  struct Case {
    const char* name;
    const char* setup;  // shell, run in the working folder
    bool leftBehind;    // zentora.sav.new is still there afterwards
  };
  const Case cases[] = {
      {"a folder", "mkdir zentora.sav.new && touch zentora.sav.new/inside", true},
      {"a read-only file left by a power cut", "printf 'ab' > zentora.sav.new && chmod 0444 zentora.sav.new", false},
      {"a link to another file", "printf 'victim' > victim && ln -s victim zentora.sav.new", true},
      {"a link to nothing", "ln -s nothing zentora.sav.new", true},
      {"a FIFO", "mkfifo zentora.sav.new", true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(system("rm -rf zentora.sav.new victim nothing"), 0);
    Put(std::string("\x01\x01\x07", 3));
    ASSERT_EQ(system(c.setup), 0) << c.name;
    // A reader on a FIFO, so that writing into it could not wait for ever.
    struct stat st;
    int reader = -1;
    if (lstat("zentora.sav.new", &st) == 0 && S_ISFIFO(st.st_mode)) reader = open("zentora.sav.new", O_RDONLY | O_NONBLOCK);
    SaveSettings(0, 0, SkinAny);
    if (reader >= 0) close(reader);
    EXPECT_EQ(Get(), std::string("\x00\x00\x07", 3)) << c.name;
    EXPECT_EQ(lstat("zentora.sav", &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << ": the settings file is still a plain file";
    EXPECT_EQ(Exists("zentora.sav.new"), c.leftBehind) << c.name;
    if (std::string(c.name).find("link") != std::string::npos) {
      EXPECT_EQ(lstat("zentora.sav.new", &st), 0) << c.name;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
    }
    if (Exists("victim")) {
      EXPECT_EQ(harness::ReadFile(run_.run + "/victim"), "victim") << c.name;
    }
    EXPECT_FALSE(Exists("nothing")) << c.name << ": written through the dangling link";
  }
}

// A settings file that is a link (to keep it on another medium, say) stays a
// link: the file it names is written.
TEST_F(SettingsFile, LinkedSettingsFileIsWrittenThroughTheLink) {
  struct Case {
    const char* name;
    const char* target;  // the link's text
    const char* file;    // the file it names, from the working folder
    bool exists;
  };
  const Case cases[] = {
      {"relative", "keep/real.sav", "keep/real.sav", true},
      {"chain of links", "keep/hop.sav", "keep/real.sav", true},
      {"absolute", nullptr, "keep/real.sav", true},
      {"to a file not yet there", "keep/new.sav", "keep/new.sav", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(system("rm -rf keep zentora.sav && mkdir keep && ln -s real.sav keep/hop.sav"), 0);
    std::string target = c.target != nullptr ? c.target : run_.run + "/keep/real.sav";
    if (c.exists) harness::WriteFile(run_.run + "/" + c.file, std::string("\x01\x00\x04", 3));
    ASSERT_EQ(symlink(target.c_str(), "zentora.sav"), 0);
    SaveSettings(0, 1, c.exists ? SkinAny : 6);
    EXPECT_EQ(harness::ReadFile(run_.run + "/" + c.file), std::string("\x00\x01", 2) + (c.exists ? '\x04' : '\x06'))
        << c.name;
    struct stat st;
    ASSERT_EQ(lstat("zentora.sav", &st), 0) << c.name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link was replaced";
    char text[256] = {};
    ASSERT_GT(readlink("zentora.sav", text, sizeof text - 1), 0);
    EXPECT_EQ(target, text) << c.name;
    int l = -1, m = -1, s = -1;
    LoadSettings(&l, &m, &s);
    EXPECT_EQ(l * 100 + m * 10 + s, 10 + (c.exists ? 4 : 6)) << c.name;
    EXPECT_EQ(system("ls keep | grep -q '\\.new$'"), 256) << c.name << ": a new file was left behind";
  }
}

// A file named <target>.new beside a linked settings file may be a user's
// own: the save never takes it for a leftover of its own.
TEST_F(SettingsFile, LinkedSettingsNeverCostAUsersFile) {
  struct Case {
    const char* name;
    const char* setup;  // shell, run in the working folder: the user's keep/data.bin.new
  };
  const Case cases[] = {
      {"a plain file", "printf 'mine' > keep/data.bin.new"},
      {"a read-only file", "printf 'mine' > keep/data.bin.new && chmod 0444 keep/data.bin.new"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(system("rm -rf keep zentora.sav && mkdir keep"), 0);
    harness::WriteFile(run_.run + "/keep/data.bin", std::string("\x01\x00\x04", 3));
    ASSERT_EQ(system(c.setup), 0) << c.name;
    ASSERT_EQ(symlink("keep/data.bin", "zentora.sav"), 0);
    SaveSettings(0, 1, SkinAny);
    EXPECT_EQ(harness::ReadFile(run_.run + "/keep/data.bin.new"), "mine") << c.name;
    EXPECT_EQ(harness::ReadFile(run_.run + "/keep/data.bin"), std::string("\x00\x01\x04", 3)) << c.name;
    struct stat st;
    ASSERT_EQ(lstat("zentora.sav", &st), 0) << c.name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
  }
}

// A settings file without write permission bits is left exactly as it is,
// whoever saves (root could open it for writing); one it may write keeps its permission bits (and owner) when it is
// replaced by the new file.
TEST_F(SettingsFile, PermissionsOfTheFileAreHonouredAndKept) {
  if (geteuid() != 0) GTEST_SKIP() << "saving as another user needs root";
  const int reach = NobodyReachesTheProgram();
  ASSERT_GE(reach, 0);
  if (reach != 0) GTEST_SKIP() << "an ordinary user cannot reach the program under " << ZENTORA_BINARY;
  struct Case {
    const char* name;
    mode_t mode;
    bool asNobody;     // saved by an ordinary user
    bool nobodyOwns;   // the file is that user's, else root's
    bool written;
  };
  const Case cases[] = {
      {"read-only, an ordinary user", 0444, true, true, false},
      {"owner may write, group read", 0640, true, true, true},
      {"owner only", 0600, true, true, true},
      {"read-only, kept from root too", 0444, false, false, false},
      {"owner may write, saved by root", 0644, false, false, true},
      // The folder lets anyone replace the file; its permissions do not.
      {"root's, others may only read, saved by an ordinary user", 0644, true, false, false},
  };
  ASSERT_EQ(chmod(run_.dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(run_.run.c_str(), 0777), 0);
  for (const Case& c : cases) {
    unlink("zentora.sav");
    Put(std::string("\x01\x00\x00", 3));
    ASSERT_EQ(chown("zentora.sav", c.nobodyOwns ? kNobody : 0, c.nobodyOwns ? kNobody : 0), 0);
    ASSERT_EQ(chmod("zentora.sav", c.mode), 0);
    struct stat before;
    ASSERT_EQ(stat("zentora.sav", &before), 0);
    ASSERT_EQ(RunAs(c.asNobody, [] {
                SaveSettings(0, 0, SkinAny);
                return 0;
              }),
              0)
        << c.name;
    struct stat after;
    ASSERT_EQ(stat("zentora.sav", &after), 0);
    EXPECT_EQ(Get(), c.written ? std::string("\x00\x00\x00", 3) : std::string("\x01\x00\x00", 3)) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    if (!c.written) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    }
    EXPECT_FALSE(Exists("zentora.sav.new")) << c.name;
  }
}

// A FIFO (or a device) named zentora.sav is no settings file: reading it
// would wait for a writer that never comes. Here a writer is held open with
// bytes waiting, so the old reading would take them instead of hanging.
TEST_F(SettingsFile, OnlyARegularFileIsRead) {
  ASSERT_EQ(mkfifo("zentora.sav", 0644), 0);
  int fd = open("zentora.sav", O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x01\x01\x03", 3), 3);
  int l = -1, m = -1, s = -1;
  LoadSettings(&l, &m, &s);
  EXPECT_EQ(l * 100 + m * 10 + s, 0);
  // A save with SkinAny takes no skin byte from it either, and leaves a file.
  char drain[16];
  while (read(fd, drain, sizeof drain) > 0) {
  }
  ASSERT_EQ(write(fd, "\x01\x01\x05", 3), 3);
  SaveSettings(1, 0, SkinAny);
  close(fd);
  EXPECT_EQ(Get(), std::string("\x01\x00\x63", 3));
}

// A card with no free block: the new file cannot get one, but rewriting the
// three bytes in place needs none.
TEST_F(SettingsFile, FullCardStillTakesTheSettings) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  std::string card = run_.dir + "/card";
  ASSERT_EQ(mkdir(card.c_str(), 0755), 0);
  if (mount("tmpfs", card.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{card};
  ASSERT_EQ(chdir(card.c_str()), 0);
  Put(std::string("\x00\x00\x07", 3), "zentora.sav");
  // Fill every free block.
  int fill = open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fill, 0);
  char block[4096] = {};
  while (write(fill, block, sizeof block) > 0) {
  }
  int one = 1;
  while (write(fill, &one, 1) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  close(fill);
  // The card is full: a new three-byte file cannot be written.
  int probe = open("probe", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool full = probe < 0 || write(probe, "abc", 3) != 3;
  if (probe >= 0) close(probe);
  unlink("probe");
  EXPECT_TRUE(full);

  SaveSettings(1, 1, SkinAny);
  EXPECT_EQ(harness::ReadFile(card + "/zentora.sav"), std::string("\x01\x01\x07", 3));
  SaveSettings(0, 0, 9);
  EXPECT_EQ(harness::ReadFile(card + "/zentora.sav"), std::string("\x00\x00\x09", 3));
  EXPECT_FALSE(Exists("zentora.sav.new"));
  // A longer file is cut to three bytes in place too.
  ASSERT_EQ(truncate("filler", 0), 0);
  Put(std::string("\x01\x01\x02\x02\x02", 5), "zentora.sav");
  fill = open("filler", O_WRONLY, 0);
  while (write(fill, block, sizeof block) > 0) {
  }
  while (write(fill, &one, 1) > 0) {
  }
  close(fill);
  SaveSettings(0, 1, 4);
  EXPECT_EQ(harness::ReadFile(card + "/zentora.sav"), std::string("\x00\x01\x04", 3));
  ASSERT_EQ(chdir(run_.run.c_str()), 0);
}

// A zentora.sav linked to something that is not a regular file, through
// the real program: the node is neither read nor replaced (a link to
// /dev/null, run as root, replaced /dev/null); the settings hold for that
// run only. A link to a regular file, or to none yet, is written through.
TEST(SettingsLink, OnlyARegularTargetIsReadOrWritten) {
  harness::Run run = harness::Make();
  struct Case {
    const char* name;
    const char* make;  // shell, in the run's folder: makes ./target
    bool regular;
  };
  const Case cases[] = {
      {"FIFO", "mkfifo target", false},
      {"socket", "/usr/bin/python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"target\")'", false},
      {"char device", "mknod target c 1 3", false},
      {"block device", "mknod target b 7 200", false},
      {"regular file", "printf '\\001\\000\\002' > target", true},
      {"dangling link", "true", true},
  };
  for (const Case& c : cases) {
    // Device nodes are made by root only.
    if (strncmp(c.make, "mknod", 5) == 0 && geteuid() != 0) continue;
    const std::string target = run.dir + "/target";
    ASSERT_EQ(system(("cd '" + run.dir + "' && rm -f target && " + c.make).c_str()), 0) << c.name;
    struct stat before = {};
    const bool made = lstat(target.c_str(), &before) == 0;
    unlink((run.run + "/zentora.sav").c_str());
    ASSERT_EQ(symlink(target.c_str(), (run.run + "/zentora.sav").c_str()), 0);
    std::vector<std::string> lines = harness::Start(run, "-\n");
    struct stat after = {};
    ASSERT_EQ(lstat((run.run + "/zentora.sav").c_str(), &after), 0) << c.name;
    EXPECT_TRUE(S_ISLNK(after.st_mode)) << c.name << ": the link was replaced";
    ASSERT_EQ(lstat(target.c_str(), &after), 0) << c.name << ": the target is gone";
    if (c.regular) {
      EXPECT_TRUE(S_ISREG(after.st_mode)) << c.name;
      EXPECT_EQ(harness::ReadFile(target).size(), 3u) << c.name;
      EXPECT_FALSE(harness::Grep(lines, "save\t").empty()) << c.name;
    } else {
      ASSERT_TRUE(made) << c.name;
      EXPECT_EQ(after.st_mode, before.st_mode) << c.name << ": the node was replaced";
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
      EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
      EXPECT_TRUE(harness::Grep(lines, "save\t").empty()) << c.name;
    }
    EXPECT_EQ(system(("ls '" + run.dir + "' | grep -q '^target\\.new$'").c_str()), 256) << c.name;
  }
  harness::Remove(run);
}

// The read-only file through the real program, run by root (as the console
// and run.sh run it) and by an ordinary user who owns the file.
TEST(SettingsReadOnly, KeptWhoeverRunsTheProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const int reach = NobodyReachesTheProgram();
  ASSERT_GE(reach, 0);
  if (reach != 0) GTEST_SKIP() << "an ordinary user cannot reach the program under " << ZENTORA_BINARY;
  struct Case {
    const char* name;
    mode_t mode;
    bool asNobody;
    bool written;
  };
  const Case cases[] = {
      {"read-only, root", 0444, false, false},
      {"read-only, its owner", 0444, true, false},
      {"writable, root", 0644, false, true},
      {"writable, its owner", 0644, true, true},
  };
  for (const Case& c : cases) {
    harness::Run run = harness::Make();
    ASSERT_EQ(chmod(run.dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(run.run.c_str(), 0777), 0);
    const std::string sav = run.run + "/zentora.sav";
    // Filer mode saved, English: the start saves the launcher's byte 0 back,
    // so any save would change the file (its mode byte 1 -> 0 here).
    harness::WriteFile(sav, std::string("\x01\x01\x00", 3));
    const uid_t owner = c.asNobody ? kNobody : 0;
    ASSERT_EQ(chown(sav.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(sav.c_str(), c.mode), 0);
    struct stat before;
    ASSERT_EQ(stat(sav.c_str(), &before), 0);
    EXPECT_EQ(RunAs(c.asNobody, [&run] {
                harness::Start(run, "-\nA\n-\n");
                return run.status == 0 ? 0 : 4;
              }),
              0)
        << c.name;
    struct stat after;
    ASSERT_EQ(stat(sav.c_str(), &after), 0);
    const std::string now = harness::ReadFile(sav);
    EXPECT_EQ(now != std::string("\x01\x01\x00", 3), c.written) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_uid, owner) << c.name;
    if (!c.written) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    }
    harness::Remove(run);
  }
}

}  // namespace
