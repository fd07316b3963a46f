// What the benchmarks share: a clock, a fatal error, and timing a peer tool
// (find, ...) whose output lines are counted, as any caller of it must read them.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace bench {

inline double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

[[noreturn]] inline void Die(const char* what, const std::string& path) {
  fprintf(stderr, "%s %s: %s\n", what, path.c_str(), strerror(errno));
  exit(1);
}

// Runs argv (NULL-terminated) and counts the lines it prints; returns seconds.
inline double TimePeer(char* const argv[], int* lines) {
  int fds[2];
  if (pipe(fds) != 0) Die("pipe", "");
  double t = Now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);
  int count = 0;
  char chunk[65536];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) {
    for (ssize_t i = 0; i < n; ++i) count += chunk[i] == '\n';
  }
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  t = Now() - t;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) Die(argv[0], "failed");
  *lines = count;
  return t;
}

}  // namespace bench
