// SIGTERM and SIGINT end ZENTORA the usual way (killed by the signal, status
// 128 + signal in a shell), in a replay and on a desktop alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "harness.h"

namespace {

void Sleep10ms() {
  struct timespec ts = {0, 10 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

// Starts zentora in the run folder; with a pad script unless it is empty
// (then the desktop's own input loop runs, on the dummy video driver).
pid_t Spawn(const harness::Run& r, const std::string& script) {
  if (!script.empty()) harness::WriteFile(r.pad, script);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(r.run.c_str()) != 0) _exit(126);
    int fd = open((r.dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    // As a shell starts a command: the signals at their default.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    setenv("ZENTORA_ROOT", r.root.c_str(), 1);
    if (!script.empty()) setenv("ZENTORA_PAD", r.pad.c_str(), 1);
    else unsetenv("ZENTORA_PAD");
    setenv("ZENTORA_TRACE", r.trace.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(ZENTORA_BINARY, "zentora", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits until the first frame is in the trace (start-up is over).
bool Started(const harness::Run& r, pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    if (harness::ReadFile(r.trace).find("flip") != std::string::npos) return true;
    int st;
    if (waitpid(pid, &st, WNOHANG) == pid) return false;
    Sleep10ms();
  }
  return false;
}

// The wait status within 10 s, or -1 (then it is killed).
int WaitStatus(pid_t pid) {
  int st = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &st, WNOHANG) == pid) return st;
    Sleep10ms();
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  return -1;
}

TEST(Signals, TermAndIntEndTheProgramByTheSignal) {
  struct Case {
    const char* name;
    std::string script;
    int sig;
  };
  const Case cases[] = {
      {"replay, SIGTERM", "- 2000000000\n", SIGTERM},
      {"replay, SIGINT", "- 2000000000\n", SIGINT},
      {"desktop, SIGTERM", "", SIGTERM},
      {"desktop, SIGINT", "", SIGINT},
  };
  for (const Case& c : cases) {
    harness::Run r = harness::Make();
    pid_t pid = Spawn(r, c.script);
    ASSERT_GT(pid, 0);
    if (!Started(r, pid)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << c.name << ": did not start: " << harness::ReadFile(r.dir + "/stderr");
      harness::Remove(r);
      continue;
    }
    ASSERT_EQ(kill(pid, c.sig), 0);
    int st = WaitStatus(pid);
    if (st == -1) {
      ADD_FAILURE() << c.name << ": still running 10 s after the signal";
    } else if (WIFEXITED(st)) {
      ADD_FAILURE() << c.name << ": exited with status " << WEXITSTATUS(st) << " instead";
    } else {
      EXPECT_TRUE(WIFSIGNALED(st)) << c.name;
      EXPECT_EQ(WTERMSIG(st), c.sig) << c.name;
    }
    harness::Remove(r);
  }
}

}  // namespace
