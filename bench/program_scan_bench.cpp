// ScanPrograms against find(1) on the same generated tree, in the same run.
//
//   program_scan_bench [ENTRIES] [PROGRAMS]
//
// Builds a tree of ENTRIES folders and files (100,000 by default) holding
// PROGRAMS .gpe/.gpu files (250; below the launcher's 256 so that both walk
// the whole tree), then times the launcher's scan of it and
// `find ROOT -name '*.gpe' -o -name '*.gpu'`, best of several alternating
// runs each, with a warm cache for both.
//
// A second figure: a chain of 21 folders in which each folder holds two links
// to the next (2^20 paths to the last one), against the same 21 folders
// nested plainly. Searching each folder once, the links add one stat each.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "app/context.h"
#include "launcher/program_scan.h"
#include "platform/platform.h"
#include "peer_timing.h"

namespace {

using bench::Die;
using bench::Now;
using bench::TimePeer;

void MakeDir(const std::string& p) {
  if (mkdir(p.c_str(), 0755) != 0) Die("mkdir", p);
}

void MakeFile(const std::string& p) {
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || close(fd) != 0) Die("create", p);
}

// 10 x 10 x 10 folders; the files spread evenly over the 1000 leaves, every
// k-th of them a program.
void MakeTree(const std::string& top, int entries, int programs) {
  const int dirs = 10 + 100 + 1000;
  int files = entries - dirs;
  int every = programs > 0 ? files / programs : files + 1;
  int made = 0, progs = 0;
  for (int a = 0; a < 10; ++a) {
    std::string pa = top + "/set" + std::to_string(a);
    MakeDir(pa);
    for (int b = 0; b < 10; ++b) {
      std::string pb = pa + "/group" + std::to_string(b);
      MakeDir(pb);
      for (int c = 0; c < 10; ++c) {
        std::string pc = pb + "/title" + std::to_string(c);
        MakeDir(pc);
        int leaf = a * 100 + b * 10 + c;
        int here = files / 1000 + (leaf < files % 1000 ? 1 : 0);
        for (int i = 0; i < here; ++i, ++made) {
          bool prog = progs < programs && made % every == every - 1;
          const char* ext = prog ? (progs % 2 ? ".gpu" : ".gpe") : (i % 3 == 0 ? ".png" : ".txt");
          if (prog) ++progs;
          MakeFile(pc + "/file" + std::to_string(i) + ext);
        }
      }
    }
  }
}

double TimeScan(int* found) {
  char buf[kPathBuf];
  snprintf(buf, sizeof buf, "/mnt/sd");
  double t = Now();
  App.FileScanCount = 0;
  ScanPrograms(buf);
  t = Now() - t;
  *found = App.FileScanCount;
  return t;
}

double TimeFind(const std::string& root, int* found) {
  std::string r = root;
  char find[] = "find", name[] = "-name", gpe[] = "*.gpe", orr[] = "-o", name2[] = "-name", gpu[] = "*.gpu";
  char* argv[] = {find, r.data(), name, gpe, orr, name2, gpu, nullptr};
  return TimePeer(argv, found);
}

void MakeLink(const std::string& target, const std::string& p) {
  if (symlink(target.c_str(), p.c_str()) != 0) Die("symlink", p);
}

double BestScan(const char* dir, int* found) {
  double best = 1e9;
  for (int i = 0; i < 7; ++i) {
    char buf[kPathBuf];
    snprintf(buf, sizeof buf, "%s", dir);
    double t = Now();
    App.FileScanCount = 0;
    ScanPrograms(buf);
    t = Now() - t;
    if (t < best) best = t;
    *found = App.FileScanCount;
  }
  return best;
}

// /mnt/nand/fan: folders 0 to 20 side by side, each with links a and b to the
// next; /mnt/nand/plain: the same 21 folders nested. One program in each.
void FanOutFigure(const std::string& base) {
  const int levels = 20;
  MakeDir(base + "/mnt/nand");
  MakeDir(base + "/mnt/nand/fan");
  std::string plain = base + "/mnt/nand/plain";
  for (int i = 0; i <= levels; ++i) {
    std::string f = base + "/mnt/nand/fan/" + std::to_string(i);
    MakeDir(f);
    MakeFile(f + "/p.gpe");
    if (i < levels) {
      MakeLink("../" + std::to_string(i + 1), f + "/a");
      MakeLink("../" + std::to_string(i + 1), f + "/b");
    }
    MakeDir(plain);
    MakeFile(plain + "/p.gpe");
    plain += "/a";
  }
  int fanFound = 0, plainFound = 0;
  double fan = BestScan("/mnt/nand/fan/0", &fanFound);
  double flat = BestScan("/mnt/nand/plain", &plainFound);
  printf("program scan, %d folders reached by 2^%d link paths: ScanPrograms %.2f ms (%d programs); the same folders nested plainly %.2f ms (%d); ratio %.2f (the cost of one stat per link; without searching each folder once it took over a minute)\n",
         levels + 1, levels, fan * 1e3, fanFound, flat * 1e3, plainFound, fan / flat);
}

}  // namespace

int main(int argc, char** argv) {
  int entries = argc > 1 ? atoi(argv[1]) : 100000;
  int programs = argc > 2 ? atoi(argv[2]) : 250;
  if (entries < 2000 || programs < 0 || programs > kProgramMax) {
    fprintf(stderr, "usage: program_scan_bench [ENTRIES >= 2000] [PROGRAMS <= %d]\n", kProgramMax);
    return 2;
  }
  char tmpl[] = "/tmp/zentora-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Die("mkdtemp", tmpl);
  std::string base = tmpl;
  MakeDir(base + "/mnt");
  MakeDir(base + "/mnt/sd");
  MakeTree(base + "/mnt/sd", entries, programs);

  std::string a0 = "bench", a1 = "--root", a2 = base;
  char* pargv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  if (plat::Init(3, pargv) != -1) return 1;

  int scanFound = 0, findFound = 0;
  TimeScan(&scanFound);  // warm the cache for both
  TimeFind(base + "/mnt/sd", &findFound);
  double bestScan = 1e9, bestFind = 1e9;
  for (int i = 0; i < 7; ++i) {
    double s = TimeScan(&scanFound);
    double f = TimeFind(base + "/mnt/sd", &findFound);
    if (s < bestScan) bestScan = s;
    if (f < bestFind) bestFind = f;
  }
  FanOutFigure(base);
  std::string rm = "rm -rf '" + base + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "program_scan_bench: could not remove %s\n", base.c_str());
  if (scanFound != findFound) {
    fprintf(stderr, "program_scan_bench: ScanPrograms found %d programs, find %d\n", scanFound, findFound);
    return 1;
  }
  printf("program scan, %d entries, %d programs: ScanPrograms %.1f ms, find %.1f ms, ratio %.2f (find's time / ScanPrograms'; above 1 is faster than find)\n",
         entries, scanFound, bestScan * 1e3, bestFind * 1e3, bestFind / bestScan);
  return 0;
}
