// The filer's directory scan against find(1) on one folder of 100,000
// entries, in the same run.
//
//   directory_scan_bench [ENTRIES]
//
// The folder holds 1% subfolders, 1% symbolic links (to a file and to a
// folder, which must be followed) and files for the rest. Timed, best of
// several alternating warm runs: BuildEntryTable on it; `find DIR -maxdepth 1`
// with its output counted; and, for reference, the same listing with a stat
// of every entry (what the scan costs when the kernel does not give the kind).
#include <dirent.h>
#include <errno.h>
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
#include "filer/directory_scan.h"
#include "platform/platform.h"
#include "peer_timing.h"

namespace {

using bench::Die;
using bench::Now;
using bench::TimePeer;

void MakeFolder(const std::string& dir, int entries) {
  if (mkdir(dir.c_str(), 0755) != 0) Die("mkdir", dir);
  if (mkdir((dir + "/target").c_str(), 0755) != 0) Die("mkdir", dir);
  for (int i = 1; i < entries; ++i) {
    std::string p = dir + "/entry" + std::to_string(i);
    if (i % 100 == 0) {
      if (mkdir(p.c_str(), 0755) != 0) Die("mkdir", p);
    } else if (i % 100 == 50) {
      if (symlink(i % 200 == 50 ? "target" : "entry1", p.c_str()) != 0) Die("symlink", p);
    } else {
      int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || close(fd) != 0) Die("create", p);
    }
  }
}

double TimeScan() {
  snprintf(App.CurrentPath, sizeof App.CurrentPath, "/big");
  double t = Now();
  BuildEntryTable();
  return Now() - t;
}

// The listing with one stat per entry, through the same platform layer.
double TimeStatEach(int* dirs) {
  double t = Now();
  DIR* d = plat::OpenDir("/big");
  if (d == nullptr) Die("opendir", "/big");
  char path[kPathBuf];
  int n = 0;
  struct dirent* e;
  while ((e = readdir(d)) != nullptr) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    snprintf(path, sizeof path, "/big/%s", e->d_name);
    struct stat st;
    if (plat::Stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ++n;
  }
  closedir(d);
  *dirs = n;
  return Now() - t;
}

double TimeFind(const std::string& dir, int* found) {
  std::string d = dir;
  char find[] = "find", depth[] = "-maxdepth", one[] = "1";
  char* argv[] = {find, d.data(), depth, one, nullptr};
  return TimePeer(argv, found);
}

}  // namespace

int main(int argc, char** argv) {
  int entries = argc > 1 ? atoi(argv[1]) : 100000;
  if (entries < 1000) {
    fprintf(stderr, "usage: directory_scan_bench [ENTRIES >= 1000]\n");
    return 2;
  }
  char tmpl[] = "/tmp/zentora-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Die("mkdtemp", tmpl);
  std::string base = tmpl;
  MakeFolder(base + "/big", entries);

  std::string a0 = "bench", a1 = "--root", a2 = base;
  char* pargv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  if (plat::Init(3, pargv) != -1) return 1;

  int found = 0, statDirs = 0;
  TimeScan();  // warm the cache for all three
  TimeFind(base + "/big", &found);
  double bestScan = 1e9, bestFind = 1e9, bestStat = 1e9;
  for (int i = 0; i < 7; ++i) {
    double s = TimeScan();
    double f = TimeFind(base + "/big", &found);
    double a = TimeStatEach(&statDirs);
    if (s < bestScan) bestScan = s;
    if (f < bestFind) bestFind = f;
    if (a < bestStat) bestStat = a;
  }
  int listed = App.EntryCount;
  std::string rm = "rm -rf '" + base + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "directory_scan_bench: could not remove %s\n", base.c_str());
  // find prints the folder itself too; the scan keeps 64 folders and 512 files.
  if (found != entries + 1 || listed != 1 + 64 + 512) {
    fprintf(stderr, "directory_scan_bench: find saw %d lines, the scan listed %d\n", found, listed);
    return 1;
  }
  printf("directory scan, %d entries: BuildEntryTable %.1f ms, find -maxdepth 1 %.1f ms, ratio %.2f (find's time / the scan's; above 1 is faster than find)\n",
         entries, bestScan * 1e3, bestFind * 1e3, bestFind / bestScan);
  printf("directory scan, %d entries: with a stat of every entry %.1f ms, ratio %.2f against find (what d_type saves)\n",
         entries, bestStat * 1e3, bestFind / bestStat);
  return 0;
}
