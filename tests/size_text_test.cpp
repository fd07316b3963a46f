// The size column: decimal units, right-aligned, the tenth cut not rounded,
// and sizes past 2 GB read from the 64-bit st_size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "filer/size_text.h"

namespace {

std::string Size(long long bytes) {
  char out[32];
  FormatSizeText(bytes, out);
  return out;
}

TEST(SizeText, TableOfCases) {
  struct Case {
    long long bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "    0KB"},
      {1, "    1KB"},
      {999, "    1KB"},
      {1000, "    1KB"},
      {1999, "    1KB"},
      {999999, "  999KB"},
      {1000999, " 1000KB"},          // 1000 is still KB
      {1001000, "  1.0MB"},
      {1999999, "  1.9MB"},          // cut, not rounded to 2.0
      {999999999, "999.9MB"},
      {1000999999, "1000.9MB"},      // 1000 MB is still MB
      {1001000000, "  1.0GB"},
      {2147483647LL, "  2.1GB"},     // the largest 32-bit size
      {2147483648LL, "  2.1GB"},     // and the first that does not fit
      {3000000000LL, "  3.0GB"},
      {4294967296LL, "  4.2GB"},
      {5000000000LL, "  5.0GB"},
      {999999999999LL, "999.9GB"},
      {1000000000000LL, "1000.0GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Size(c.bytes), c.text) << c.bytes;
}

// Written by hand, the column must read as printf writes it: around every
// unit's edges, at every power of two and ten, up to the largest size.
TEST(SizeText, SameTextAsPrintfForEverySizeOfConcern) {
  std::vector<long long> sizes = {-1, -1000000, LLONG_MIN, LLONG_MAX, LLONG_MAX - 1};
  for (long long p = 1; p > 0 && p <= LLONG_MAX / 10; p *= 10) {
    for (long long d : {-1LL, 0LL, 1LL, 99LL, 100LL, 999LL, 1000LL}) sizes.push_back(p + d);
    for (long long m = 2; m <= 9; ++m) sizes.push_back(p * m - 1);
  }
  for (int b = 0; b < 63; ++b) {
    for (long long d : {-1LL, 0LL, 1LL}) sizes.push_back((1LL << b) + d);
  }
  for (long long v = 0; v < 3000000; v += 997) sizes.push_back(v);
  for (long long v : sizes) {
    const long long size = v < 0 ? 0 : v;
    long long kb = size / 1000;
    if (kb == 0 && size != 0) kb = 1;
    const long long mb = kb / 1000;
    char want[64];
    if (kb <= 1000) {
      snprintf(want, sizeof want, "%5lldKB", kb);
    } else if (mb <= 1000) {
      snprintf(want, sizeof want, "%3lld.%1lldMB", mb, (kb % 1000) / 100);
    } else {
      snprintf(want, sizeof want, "%3lld.%1lldGB", mb / 1000, (mb % 1000) / 100);
    }
    ASSERT_EQ(Size(v), want) << v;
  }
}

TEST(SizeText, SparseFilesOfThreeAndFiveGigabytes) {
  char dir[] = "/tmp/zentora-size-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    long long bytes;
    const char* text;
  };
  const Case cases[] = {{3LL * 1000 * 1000 * 1000 + 123456789, "  3.1GB"}, {5LL * 1024 * 1024 * 1024, "  5.3GB"}};
  for (const Case& c : cases) {
    std::string path = std::string(dir) + "/sparse";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.bytes), 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<long long>(st.st_size), c.bytes);
    EXPECT_EQ(Size(st.st_size), c.text);
    unlink(path.c_str());
  }
  rmdir(dir);
}

}  // namespace
