// The fit size and the area-averaging scaler: every output pixel is the
// area-weighted mean of the source it covers (checked against the same
// mean computed in floating point), where picking one source pixel per
// output pixel would show one of the pixels instead.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "viewer/picture_header.h"
#include "viewer/picture_scale.h"

namespace {

struct Picture {
  int w, h;
  std::vector<unsigned char> rgb;  // w * h * 3
  unsigned char* Row(int y) { return &rgb[static_cast<size_t>(y) * w * 3]; }
};

struct Scaled {
  Picture out;
  std::vector<int> rowsRead, rowsWritten;
};

Scaled* g_scaled;
Picture* g_source;

// Odd rows are handed over in place, even rows copied into the buffer.
const unsigned char* ReadTestRow(void*, int y, unsigned char* buffer) {
  g_scaled->rowsRead.push_back(y);
  if (y % 2) return g_source->Row(y);
  memcpy(buffer, g_source->Row(y), g_source->w * 3);
  return buffer;
}
void WriteTestRow(void*, int y, const unsigned char* rgb) {
  g_scaled->rowsWritten.push_back(y);
  memcpy(g_scaled->out.Row(y), rgb, g_scaled->out.w * 3);
}

bool Scale(Picture& src, int dw, int dh, Scaled* result) {
  result->out.w = dw;
  result->out.h = dh;
  result->out.rgb.assign(static_cast<size_t>(dw) * dh * 3, 7);
  g_scaled = result;
  g_source = &src;
  return ScaleBox(src.w, src.h, dw, dh, ReadTestRow, nullptr, WriteTestRow, nullptr);
}

Picture Make(int w, int h, unsigned (*pixel)(int x, int y, int c)) {
  Picture p{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) p.Row(y)[3 * x + c] = static_cast<unsigned char>(pixel(x, y, c));
  return p;
}

// The exact area average of channel c over output pixel (x, y).
double AreaMean(Picture& src, int dw, int dh, int x, int y, int c) {
  const double fx = static_cast<double>(src.w) / dw, fy = static_cast<double>(src.h) / dh;
  const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
  double sum = 0;
  for (int j = static_cast<int>(floor(y0)); j < y1 && j < src.h; ++j) {
    double wy = fmin(j + 1, y1) - fmax(j, y0);
    for (int i = static_cast<int>(floor(x0)); i < x1 && i < src.w; ++i) {
      double wx = fmin(i + 1, x1) - fmax(i, x0);
      if (wx > 0 && wy > 0) sum += wx * wy * src.Row(j)[3 * i + c];
    }
  }
  return sum / (fx * fy);
}

TEST(PictureFit, SizeKeepsTheAspect) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {
      {64, 48, 64, 48},      {320, 240, 320, 240},   {640, 480, 320, 240}, {2048, 1536, 320, 240},
      {400, 300, 320, 240},  {321, 240, 320, 239},   {320, 241, 319, 240}, {1000, 240, 320, 77},
      {100, 1000, 24, 240},  {16000, 1, 320, 1},     {1, 16000, 1, 240},   {16000, 16000, 240, 240},
      {300, 500, 144, 240},  {330, 10, 320, 10},
  };
  for (const Case& c : cases) {
    int dw = 0, dh = 0;
    FitSize(c.sw, c.sh, 320, 240, &dw, &dh);
    EXPECT_EQ(dw, c.dw) << c.sw << "x" << c.sh;
    EXPECT_EQ(dh, c.dh) << c.sw << "x" << c.sh;
  }
}

// One-pixel black and white columns halved: every pixel is their mean,
// mid grey. A scaler that takes every other column shows black or white.
TEST(PictureScale, StripesAverageToGrey) {
  Picture stripes = Make(640, 4, [](int x, int, int) { return x % 2 ? 255u : 0u; });
  Scaled s;
  ASSERT_TRUE(Scale(stripes, 320, 2, &s));
  for (unsigned char v : s.out.rgb) ASSERT_EQ(v, 128);
}

// Non-whole ratios: 3 pixels into 2 gives each output pixel one source
// pixel and half of the middle one.
TEST(PictureScale, PartPixelsWeighByTheirShare) {
  Picture row = Make(3, 1, [](int x, int, int c) { return c == 0 ? (x == 0 ? 0u : x == 1 ? 90u : 255u) : 0u; });
  Scaled s;
  ASSERT_TRUE(Scale(row, 2, 1, &s));
  EXPECT_EQ(s.out.rgb[0], 30);   // (0 + 90 / 2) / 1.5
  EXPECT_EQ(s.out.rgb[3], 200);  // (90 / 2 + 255) / 1.5
  // One lit pixel among 25 into one pixel: a twenty-fifth of it.
  Picture dot = Make(5, 5, [](int x, int y, int) { return x == 2 && y == 2 ? 255u : 0u; });
  ASSERT_TRUE(Scale(dot, 1, 1, &s));
  EXPECT_EQ(s.out.rgb[0], 10);
  // Rows alike: four rows into two, each the mean of its pair.
  Picture rows = Make(1, 4, [](int, int y, int) { return static_cast<unsigned>(y * 60); });
  ASSERT_TRUE(Scale(rows, 1, 2, &s));
  EXPECT_EQ(s.out.rgb[0], 30);
  EXPECT_EQ(s.out.rgb[3], 150);
}

// Sizes that divide nothing evenly, across and down, on noise: each pixel
// within one step of the exact area mean; and a picture scaled to its own
// size comes back unchanged.
TEST(PictureScale, MatchesTheExactAreaMean) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{97, 53, 31, 17}, {640, 480, 320, 240}, {1000, 7, 320, 2}, {333, 777, 103, 240},
                        {50, 50, 50, 50}, {2, 3, 1, 1}};
  srand(16);
  for (const Case& c : cases) {
    Picture noise = Make(c.sw, c.sh, [](int, int, int) { return static_cast<unsigned>(rand() % 256); });
    Scaled s;
    ASSERT_TRUE(Scale(noise, c.dw, c.dh, &s)) << c.sw << "x" << c.sh;
    int worst = 0;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        for (int k = 0; k < 3; ++k) {
          double want = AreaMean(noise, c.dw, c.dh, x, y, k);
          int diff = abs(s.out.Row(y)[3 * x + k] - static_cast<int>(lround(want)));
          if (diff > worst) worst = diff;
        }
    EXPECT_LE(worst, 1) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    if (c.sw == c.dw && c.sh == c.dh) {
      EXPECT_EQ(s.out.rgb, noise.rgb);
    }
  }
}

// The source is read once, top to bottom, and every output row written
// once, in order: the decoded picture can be read as it lies in memory.
TEST(PictureScale, EachRowOnceInOrder) {
  Picture p = Make(700, 531, [](int x, int y, int) { return static_cast<unsigned>((x + y) & 255); });
  Scaled s;
  ASSERT_TRUE(Scale(p, 316, 240, &s));
  ASSERT_EQ(s.rowsRead.size(), 531u);
  for (int i = 0; i < 531; ++i) ASSERT_EQ(s.rowsRead[i], i);
  ASSERT_EQ(s.rowsWritten.size(), 240u);
  for (int i = 0; i < 240; ++i) ASSERT_EQ(s.rowsWritten[i], i);
}

TEST(PictureScale, RefusesSizesItDoesNotMake) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{10, 10, 11, 10},  {10, 10, 10, 11}, {10, 10, 0, 5},
                        {10, 10, 5, 0},    {kPictureMaxSide + 1, 2, 320, 1},
                        {2000, 10, kScaleMaxOut + 1, 10}};
  for (const Case& c : cases) {
    Picture p = Make(c.sw, c.sh, [](int, int, int) { return 1u; });
    Scaled s;
    EXPECT_FALSE(Scale(p, c.dw, c.dh, &s)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    EXPECT_TRUE(s.rowsRead.empty());
    EXPECT_TRUE(s.rowsWritten.empty());
  }
}

}  // namespace
