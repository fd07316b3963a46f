// Files that are not regular (FIFO, socket, device) where the program reads
// (or writes) a file of its own: a FIFO would stop it for good, a socket
// cannot be opened, a device never ends. Each place treats them as it treats
// a missing file (the touchscreen probe, a device on the console, still
// counts as present), and the real program always comes to the end of its
// replay.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using harness::Grep;

enum Kind { kFifo, kSocket, kDevice };
const Kind kKinds[] = {kFifo, kSocket, kDevice};
const char* Name(Kind k) { return k == kFifo ? "FIFO" : k == kSocket ? "socket" : "device"; }

// A file that is not regular at path (its folders made first); a device is reached
// through a link, as a file of the tree cannot be one where /tmp is nodev.
void MakeNonRegular(Kind kind, const std::string& path) {
  harness::MakeDirs(path.substr(0, path.rfind('/')));
  unlink(path.c_str());
  if (kind == kFifo) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
  } else if (kind == kSocket) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path) << path;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    close(fd);
  } else {
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path;
  }
}

class NonRegularFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    // A replay takes a second or two; one that waits for a writer never ends.
    run_.timeoutMs = 60000;
  }
  void TearDown() override { harness::Remove(run_); }
  std::vector<std::string> Play(const std::string& script, const std::vector<std::string>& env = {}) {
    return harness::Start(run_, script, env);
  }
  harness::Run run_;
};

// The icon beside a program, read when the program is under the cursor.
TEST_F(NonRegularFiles, ProgramIcon) {
  harness::WriteFile(run_.root + "/mnt/sd/game.gpe", "#!/bin/sh\n");
  for (Kind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    MakeNonRegular(kind, run_.root + "/mnt/sd/game.png");
    // The launcher first: its page and icon, then back to the filer.
    harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\x01\x00", 3));
    std::vector<std::string> t = Play("-\nA\n-\n");
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    EXPECT_EQ(harness::TextsAt(t, 12, 36), std::vector<std::string>{"/game.gpe"});
  }
}

// ./extdata.dat, read when B opens a file that is not a program.
TEST_F(NonRegularFiles, AssociationsFile) {
  harness::WriteFile(run_.root + "/doc.txt", "text");
  for (Kind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    MakeNonRegular(kind, run_.run + "/extdata.dat");
    // The root lists the parent and doc.txt: B on row 1.
    std::vector<std::string> t = Play("-\nDown\n-\nB\n-\n");
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    EXPECT_TRUE(Grep(t, "exec\t").empty()) << "something was started";
    EXPECT_FALSE(harness::TextsAt(t, 30, 48).empty()) << "the page was not drawn again";
  }
}

// The F200's probe files with the touchscreen's replaced: a device (as on
// the console) or a FIFO can be opened for reading, without waiting, and
// count; a socket cannot be opened, so the model is unknown.
TEST_F(NonRegularFiles, ModelProbe) {
  const struct {
    Kind kind;
    std::vector<std::string> label;
  } cases[] = {
      {kFifo, {"MODEL:F200"}},
      {kSocket, {}},
      {kDevice, {"MODEL:F200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.kind));
    unlink((run_.root + "/dev/touchscreen/wm97xx").c_str());
    harness::SetModel(run_, 12);
    MakeNonRegular(c.kind, run_.root + "/dev/touchscreen/wm97xx");
    std::vector<std::string> t = Play("-\n");
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    EXPECT_EQ(harness::TextsAt(t, 220, 0), c.label);
  }
}

// ZENTORA_PAD: a script that is not a regular file cannot be checked whole
// before it runs: status 2 and one line saying why.
TEST_F(NonRegularFiles, PadScript) {
  for (Kind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    const std::string script = run_.dir + "/script";
    MakeNonRegular(kind, script);
    std::vector<std::string> t = Play("", {"ZENTORA_PAD=" + script});
    EXPECT_EQ(run_.status, 2) << run_.stderrText;
    EXPECT_NE(run_.stderrText.find("not a regular file"), std::string::npos) << run_.stderrText;
    EXPECT_TRUE(Grep(t, "flip").empty()) << "ran a script";
  }
}

// A shot line naming a file that is not regular: nothing written into it, one line
// saying why, and the replay goes on.
TEST_F(NonRegularFiles, ShotTarget) {
  for (Kind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    const std::string shot = run_.dir + "/frame.bmp";
    MakeNonRegular(kind, shot);
    struct stat before;
    ASSERT_EQ(lstat(shot.c_str(), &before), 0);
    std::vector<std::string> t = Play("-\nshot " + shot + "\n-\nshot " + run_.dir + "/after.bmp\n");
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    EXPECT_NE(run_.stderrText.find("shot " + shot + ": not a regular file"), std::string::npos)
        << run_.stderrText;
    struct stat after;
    ASSERT_EQ(lstat(shot.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // The next shot, into a plain file, is written.
    EXPECT_EQ(harness::ReadFile(run_.dir + "/after.bmp").substr(0, 2), "BM");
  }
}

}  // namespace
