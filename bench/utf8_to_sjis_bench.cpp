// Utf8ToSjis against glibc's iconv (UTF-8 to CP932) on the same names, in
// the same run. Prints one line per figure: throughput of both and the ratio.
//
//   utf8_to_sjis_bench [ROUNDS]
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "display/sjis.h"

namespace {

// Keeps the conversions from being optimised away.
volatile size_t sink = 0;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// File names as a card holds them: Japanese folders and titles with ASCII
// numbers and extensions, and plain ASCII names.
std::vector<std::string> Names(bool japanese) {
  const char* ja[] = {"音楽", "アーティスト", "夜明けの歌", "写真", "旅行_京都", "ゲーム", "ファイル", "設定", "新しいフォルダ", "東京タワー"};
  const char* en[] = {"music", "artist", "dawn", "photos", "trip_kyoto", "games", "file", "config", "new folder", "tower"};
  const char* ext[] = {".ogg", ".jpg", ".gpe", ".txt", ".png"};
  std::vector<std::string> out;
  for (int i = 0; i < 2000; ++i) {
    const char** w = japanese ? ja : en;
    char num[16];
    snprintf(num, sizeof num, "%02d", i % 97);
    out.push_back(std::string("/mnt/sd/") + w[i % 10] + "/" + w[(i / 10) % 10] + " " + num + " " + w[(i * 7) % 10] +
                  ext[i % 5]);
  }
  return out;
}

void Measure(const char* label, const std::vector<std::string>& names, int rounds) {
  size_t bytes = 0;
  for (const std::string& n : names) bytes += n.size();
  char out[1024];

  double t0 = Now();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& n : names) {
      Utf8ToSjis(n.c_str(), out);
      sink = sink + static_cast<unsigned char>(out[0]);
    }
  }
  double ours = Now() - t0;

  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    perror("iconv_open CP932");
    exit(1);
  }
  t0 = Now();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& n : names) {
      char* ip = const_cast<char*>(n.c_str());
      char* op = out;
      size_t il = n.size(), ol = sizeof out - 1;
      iconv(cd, &ip, &il, &op, &ol);
      *op = 0;
      sink = sink + static_cast<unsigned char>(out[0]);
    }
  }
  double theirs = Now() - t0;
  iconv_close(cd);

  double mb = static_cast<double>(bytes) * rounds / 1e6;
  printf("utf8_to_sjis %s: Utf8ToSjis %.1f MB/s, iconv %.1f MB/s, ratio %.2f (above 1: faster than iconv)\n", label,
         mb / ours, mb / theirs, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 200;
  if (rounds < 1) rounds = 1;
  Measure("japanese names", Names(true), rounds);
  Measure("ascii names", Names(false), rounds);
  return 0;
}
