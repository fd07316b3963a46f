// The zoomed view's arithmetic: the first zoom level after the fit is a
// step the eye takes for one (at least 1.5 times the fit on both sides, and
// the level after it would not be), and the mark in the corner frames the
// part of the picture on screen.
#include <gtest/gtest.h>

#include "viewer/picture_scale.h"
#include "viewer/picture_zoom.h"

namespace {

TEST(PictureZoom, FirstLevelIsAtLeastHalfAsLargeAgainAsTheFit) {
  struct Case {
    const char* what;
    int w, h;
    int level;
  };
  const Case cases[] = {
      // 1:16 is 188 x 250, 4 % over the 180 x 240 fit: 1:8 is the first step.
      {"portrait 12 MP", 3000, 4000, 3},
      {"landscape 12 MP", 4000, 3000, 3},
      {"6000 x 4000 (1:16 is 1.17 times the fit)", 6000, 4000, 3},
      {"2048 x 1536 (1:4 is 1.6 times)", 2048, 1536, 2},
      {"960 x 720 (1:2 is exactly 1.5 times)", 960, 720, 1},
      {"958 x 718 (1:2 just short)", 958, 718, 0},
      {"1280 x 960 (1:4 is the fit itself)", 1280, 960, 1},
      {"640 x 480", 640, 480, 0},
      {"400 x 300: 1:1 only 1.25 times, still the one step", 400, 300, 0},
      {"64 x 48, fitted as it is", 64, 48, 0},
      {"16000 x 16000 (1:64 is 250 on a 240 fit)", 16000, 16000, 5},
      {"65500 x 1000, a long strip", 65500, 1000, 7},
  };
  for (const Case& c : cases) {
    int fw, fh;
    FitSize(c.w, c.h, 320, 240, &fw, &fh);
    const int level = FirstZoomLevel(c.w, c.h, fw, fh);
    EXPECT_EQ(level, c.level) << c.what;
    // The first step's ratio to the fit, on the side that bounds the fit.
    if (level > 0) {
      EXPECT_GE(2 * LevelSide(c.w, level), 3 * fw) << c.what;
      EXPECT_GE(2 * LevelSide(c.h, level), 3 * fh) << c.what;
    }
    EXPECT_FALSE(2 * LevelSide(c.w, level + 1) >= 3 * fw && 2 * LevelSide(c.h, level + 1) >= 3 * fh) << c.what;
  }
}

TEST(PictureZoom, MarkFramesThePartOnScreen) {
  struct Case {
    const char* what;
    int w, h, panX, panY, bottom;
    bool shown;
    MarkRect whole, seen;
  };
  const Case cases[] = {
      // 2048 x 1536 at 1:4 is 512 x 384: 40 x 30 for it, 320 x 240 of it is
      // 25 x 19 of that, each end rounded outwards.
      {"1:4 in the middle", 512, 384, 96, 72, 228, true, {276, 194, 40, 30}, {283, 199, 26, 20}},
      {"1:4 at the top left", 512, 384, 0, 0, 228, true, {276, 194, 40, 30}, {276, 194, 25, 19}},
      {"1:4 at the bottom right", 512, 384, 192, 144, 228, true, {276, 194, 40, 30}, {291, 205, 25, 19}},
      {"rows hidden: at the screen's foot", 512, 384, 96, 72, 240, true, {276, 206, 40, 30}, {283, 211, 26, 20}},
      {"1:1 of 2048 x 1536, far corner", 2048, 1536, 1728, 1296, 228, true, {276, 194, 40, 30}, {309, 219, 7, 5}},
      {"portrait", 500, 2000, 100, 880, 228, true, {306, 184, 10, 40}, {308, 201, 7, 6}},
      {"narrower than the screen: all its width", 200, 1000, 0, 0, 228, true, {308, 184, 8, 40}, {308, 184, 8, 10}},
      {"a strip: never thinner than a pixel", 16000, 400, 8000, 0, 228, true, {276, 223, 40, 1}, {296, 223, 1, 1}},
      {"the screen's own size: nothing to mark", 320, 240, 0, 0, 228, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"smaller than the screen", 64, 48, 0, 0, 228, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    MarkRect whole = {0, 0, 0, 0}, seen = {0, 0, 0, 0};
    ASSERT_EQ(ZoomMark(c.w, c.h, c.panX, c.panY, 320, 240, 320, c.bottom, &whole, &seen), c.shown) << c.what;
    if (!c.shown) continue;
    EXPECT_EQ(whole.x, c.whole.x) << c.what;
    EXPECT_EQ(whole.y, c.whole.y) << c.what;
    EXPECT_EQ(whole.w, c.whole.w) << c.what;
    EXPECT_EQ(whole.h, c.whole.h) << c.what;
    EXPECT_EQ(seen.x, c.seen.x) << c.what;
    EXPECT_EQ(seen.y, c.seen.y) << c.what;
    EXPECT_EQ(seen.w, c.seen.w) << c.what;
    EXPECT_EQ(seen.h, c.seen.h) << c.what;
    // Always inside the whole.
    EXPECT_GE(seen.x, whole.x) << c.what;
    EXPECT_GE(seen.y, whole.y) << c.what;
    EXPECT_LE(seen.x + seen.w, whole.x + whole.w) << c.what;
    EXPECT_LE(seen.y + seen.h, whole.y + whole.h) << c.what;
  }
}

}  // namespace
