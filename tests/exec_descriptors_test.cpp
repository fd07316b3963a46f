// What a started program inherits: standard input, output and error only.
// The descriptors a library opened without close-on-exec (SDL's framebuffer,
// sound and button devices on the console) would otherwise pass into every
// program ZENTORA or its viewer starts, and from there back into the next
// ZENTORA, more at each round trip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "platform/companion.h"
#include "platform/platform.h"

namespace {

// Numbers a library might hold: the first after the standard three (the one
// SDL is likeliest to leave), a low one and one past the usual 255.
const int kLeaked[] = {3, 7, 40, 300};

struct Case {
  const char* name;
  bool companion;  // the viewer going back to ZENTORA, else ZENTORA starting a program
};

TEST(ExecDescriptors, OnlyTheStandardThreePassIntoTheStartedProgram) {
  const Case cases[] = {{"ZENTORA starting a program", false}, {"a companion starting ZENTORA", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Run run = harness::Make();
    const std::string record = run.dir + "/record";
    // Writes every number of kLeaked that it holds, then "done".
    const std::string prog = run.root + "/mnt/sd/fds.gpe";
    harness::WriteFile(prog,
                       "#!/bin/sh\n"
                       "for n in 0 1 2 3 7 40 300; do [ -e /proc/$$/fd/$n ] && echo \"$n\"; done > '" + record +
                           "'\necho done >> '" + record + "'\n");
    ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(run.run.c_str()) != 0) _exit(120);
      // As SDL opens its devices: no close-on-exec.
      int dev = open("/dev/null", O_RDWR);
      for (int n : kLeaked) {
        if (dev < 0 || dup2(dev, n) != n) _exit(121);
      }
      unsetenv("ZENTORA_PAD");
      unsetenv("ZENTORA_TRACE");
      std::string a0 = "zentora", a1 = "--root", a2 = run.root;
      char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
      if (plat::Init(3, argv) != -1) _exit(122);
      if (c.companion) {
        setenv("ZENTORA_PROGRAM", prog.c_str(), 1);
        plat::StartZentora();
      } else {
        std::string p0 = "fds.gpe";
        char* pargv[] = {p0.data(), nullptr};
        plat::Exec("/mnt/sd/fds.gpe", pargv);
      }
      _exit(123);  // nothing started
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    EXPECT_EQ(harness::ReadFile(record), "0\n1\n2\ndone\n");
    harness::Remove(run);
  }
}

}  // namespace
