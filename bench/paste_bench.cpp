// PASTE of a large file from the page cache against `cp` followed by `sync`
// of the copy (the paste flushes its copy to the medium, so the peer must
// too), in the same run and the same folder, with the old byte-at-a-time
// loop (fgetc/fputc, then two syncs) as a third figure.
//
//   paste_bench [MIB] [FOLDER] [RUNS]
//
// MIB: size of the file (1024); FOLDER: where to work (a fresh folder below
// /var/tmp, which must not be a tmpfs to measure a real medium); RUNS: pairs
// of one paste and one peer run (5). Single runs on one disk swing by a fifth
// and whichever tool goes second meets the other's dirty pages, so the order
// alternates from pair to pair and the figures are medians, with the lowest
// and highest in brackets; the ratio is taken within each pair. The byte loop
// runs once.
//
// Then a MOVE to another file system (a tmpfs mounted on the destination;
// needs root, else skipped with a note) against cp + sync + rm of the
// source, in pairs as above: the move's read lease, its syncs and its
// checks of the source against the same work done by the tools.
#include <fcntl.h>
#include <sys/mount.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/context.h"
#include "filer/paste.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

[[noreturn]] void Die(const char* what, const std::string& path) {
  fprintf(stderr, "paste_bench: %s %s: %s\n", what, path.c_str(), strerror(errno));
  exit(1);
}

// Bytes without long zero runs, so nothing of the copy becomes a hole.
void MakeSource(const std::string& path, long long bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("create", path);
  static unsigned char block[1 << 20];
  unsigned long long x = 88172645463325252ull;
  for (long long done = 0; done < bytes;) {
    for (size_t i = 0; i < sizeof block; i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      memcpy(block + i, &x, 8);
    }
    long long n = bytes - done < static_cast<long long>(sizeof block) ? bytes - done : sizeof block;
    if (write(fd, block, static_cast<size_t>(n)) != n) Die("write", path);
    done += n;
  }
  if (fsync(fd) != 0 || close(fd) != 0) Die("flush", path);
}

// Reads the file once so every run starts from the page cache.
void Warm(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Die("open", path);
  static char buf[1 << 20];
  while (read(fd, buf, sizeof buf) > 0) {
  }
  close(fd);
}

int Run(const char* cmd) {
  int rc = system(cmd);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 1;
}

double TimePaste(const std::string& dest) {
  double t = Now();
  Paste(0);
  t = Now() - t;
  struct stat st;
  if (stat(dest.c_str(), &st) != 0) Die("paste made no", dest);
  unlink(dest.c_str());
  return t;
}

double TimeCp(const std::string& src, const std::string& dest) {
  std::string cmd = "cp '" + src + "' '" + dest + "' && sync '" + dest + "'";
  double t = Now();
  if (Run(cmd.c_str()) != 0) Die("cp", dest);
  t = Now() - t;
  unlink(dest.c_str());
  return t;
}

double TimeMove(const std::string& src, const std::string& dest) {
  SetClipboard("/src/big.bin", kClipMove);
  double t = Now();
  Paste(0);
  t = Now() - t;
  struct stat st;
  if (stat(dest.c_str(), &st) != 0) Die("move made no", dest);
  if (stat(src.c_str(), &st) == 0) Die("move kept its source", src);
  unlink(dest.c_str());
  return t;
}

double TimeCpRm(const std::string& src, const std::string& dest) {
  std::string cmd = "cp '" + src + "' '" + dest + "' && sync '" + dest + "' && rm '" + src + "'";
  double t = Now();
  if (Run(cmd.c_str()) != 0) Die("cp + rm", dest);
  t = Now() - t;
  unlink(dest.c_str());
  return t;
}

// The paste as it was first written: one byte at a time through stdio.
double TimeByteLoop(const std::string& src, const std::string& dest) {
  double t = Now();
  FILE* in = fopen(src.c_str(), "rb");
  FILE* out = fopen(dest.c_str(), "wb");
  if (in == nullptr || out == nullptr) Die("open", dest);
  int c;
  while ((c = fgetc(in)) != EOF) fputc(c, out);
  fclose(out);
  fclose(in);
  chmod(dest.c_str(), 0744);
  sync();
  sync();
  t = Now() - t;
  unlink(dest.c_str());
  return t;
}

// The middle of the values (the mean of the two middle ones for an even count).
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median (lowest-highest)" of the values, with printf's format for each.
std::string Spread(const std::vector<double>& v, const char* fmt) {
  char a[32], b[32], c[32], out[120];
  snprintf(a, sizeof a, fmt, Median(v));
  snprintf(b, sizeof b, fmt, *std::min_element(v.begin(), v.end()));
  snprintf(c, sizeof c, fmt, *std::max_element(v.begin(), v.end()));
  snprintf(out, sizeof out, "%s (%s-%s)", a, b, c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long long mib = argc > 1 ? atoll(argv[1]) : 1024;
  int runs = argc > 3 ? atoi(argv[3]) : 5;
  if (mib < 1 || runs < 1) {
    fprintf(stderr, "usage: paste_bench [MIB] [FOLDER] [RUNS]\n");
    return 2;
  }
  std::string top;
  if (argc > 2 && argv[2][0] != '\0') {
    top = argv[2];
  } else {
    char tmpl[] = "/var/tmp/zentora-paste-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) Die("mkdtemp", tmpl);
    top = tmpl;
  }
  // The folder stands in for the console's "/": the paste goes from
  // /src to /dst as it would from one card folder to another.
  std::string src = top + "/src/big.bin", dst = top + "/dst";
  mkdir((top + "/src").c_str(), 0755);
  mkdir(dst.c_str(), 0755);
  const long long bytes = mib << 20;
  MakeSource(src, bytes);
  Warm(src);

  snprintf(plat::g_plat.root, sizeof plat::g_plat.root, "%s", top.c_str());
  plat::g_plat.rootLen = static_cast<int>(top.size());
  plat::g_plat.traceFd = -1;
  plat::g_plat.replay = true;  // the paste's 2.5 s result wait is not timed
  App.ScreenSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
  App.Wallpaper = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
  App.Language = 1;
  App.EntryCount = 2;
  snprintf(App.DirPrefix, kPathBuf, "/dst/");
  snprintf(App.CurrentPath, kPathBuf, "/dst");
  SetClipboard("/src/big.bin", kClipCopy);

  std::vector<double> paste, cp, ratio;
  for (int i = 0; i < runs; ++i) {
    double p = 0, c = 0;
    for (int k = 0; k < 2; ++k) {
      Warm(src);
      if ((k == 0) == (i % 2 == 0)) {
        p = TimePaste(dst + "/big.bin");
      } else {
        c = TimeCp(src, dst + "/big.bin");
      }
    }
    paste.push_back(p);
    cp.push_back(c);
    ratio.push_back(c / p);
  }
  Warm(src);
  double bytewise = TimeByteLoop(src, dst + "/bytes.bin");

  const double mb = bytes / 1e6;
  std::vector<double> pasteRate, cpRate;
  for (int i = 0; i < runs; ++i) {
    pasteRate.push_back(mb / paste[i]);
    cpRate.push_back(mb / cp[i]);
  }
  printf("paste      %lld MiB  %s s  %s MB/s  %s x cp+sync\n", mib, Spread(paste, "%.2f").c_str(),
         Spread(pasteRate, "%.1f").c_str(), Spread(ratio, "%.2f").c_str());
  printf("cp+sync    %lld MiB  %s s  %s MB/s  1.00 x cp+sync\n", mib, Spread(cp, "%.2f").c_str(),
         Spread(cpRate, "%.1f").c_str());
  printf("byte loop  %lld MiB  %.2f s  %.1f MB/s  %.2f x cp+sync (one run, against the median)\n", mib, bytewise,
         mb / bytewise, Median(cp) / bytewise);
  printf("medians of %d pairs, the first tool alternating; (lowest-highest); x cp+sync: cp's time over the paste's in each pair\n",
         runs);

  // A move to another device: the destination a tmpfs of its own.
  const long long moveMib = std::min(mib, 256LL);
  const long long moveBytes = moveMib << 20;
  if (mount("tmpfs", dst.c_str(), "tmpfs", 0, "size=600m") != 0) {
    printf("move       skipped: cannot mount a tmpfs on %s (%s; needs root)\n", dst.c_str(), strerror(errno));
  } else {
    std::vector<double> move, cprm, moveRatio;
    for (int i = 0; i < runs; ++i) {
      double m = 0, c = 0;
      for (int k = 0; k < 2; ++k) {
        MakeSource(src, moveBytes);
        Warm(src);
        if ((k == 0) == (i % 2 == 0)) {
          m = TimeMove(src, dst + "/big.bin");
        } else {
          c = TimeCpRm(src, dst + "/big.bin");
        }
      }
      move.push_back(m);
      cprm.push_back(c);
      moveRatio.push_back(c / m);
    }
    printf("move       %lld MiB  %s s  %s x cp+sync+rm (to a tmpfs)\n", moveMib, Spread(move, "%.2f").c_str(),
           Spread(moveRatio, "%.2f").c_str());
    printf("cp+sync+rm %lld MiB  %s s  1.00 x cp+sync+rm\n", moveMib, Spread(cprm, "%.2f").c_str());
    umount(dst.c_str());
  }

  unlink(src.c_str());
  rmdir((top + "/src").c_str());
  rmdir(dst.c_str());
  if (argc <= 2 || argv[2][0] == '\0') rmdir(top.c_str());
  return 0;
}
