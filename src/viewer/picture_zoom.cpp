#include "viewer/picture_zoom.h"

int FirstZoomLevel(int width, int height, int fitW, int fitH) {
  int level = 0;
  // Sides up to 65500: twice a side stays far within an int.
  while (level < 30 && 2 * LevelSide(width, level + 1) >= 3 * fitW && 2 * LevelSide(height, level + 1) >= 3 * fitH) {
    ++level;
  }
  return level;
}

namespace {

// from .. from + count of a side of size pixels, on a mark side of mark
// pixels: the first mark pixel and how many, at least one, within the mark.
void MarkSpan(int from, int count, int size, int mark, int* at, int* length) {
  long long a = static_cast<long long>(from) * mark / size;
  long long b = (static_cast<long long>(from + count) * mark + size - 1) / size;
  if (a > mark - 1) a = mark - 1;
  if (b > mark) b = mark;
  if (b <= a) b = a + 1;
  *at = static_cast<int>(a);
  *length = static_cast<int>(b - a);
}

}  // namespace

bool ZoomMark(int w, int h, int panX, int panY, int screenW, int screenH, int right, int bottom, MarkRect* whole,
              MarkRect* seen) {
  if (w <= screenW && h <= screenH) return false;
  int mw = kMarkSide, mh = kMarkSide;
  if (w >= h) {
    mh = static_cast<int>((static_cast<long long>(h) * kMarkSide + w / 2) / w);
  } else {
    mw = static_cast<int>((static_cast<long long>(w) * kMarkSide + h / 2) / h);
  }
  if (mw < 1) mw = 1;
  if (mh < 1) mh = 1;
  whole->w = mw;
  whole->h = mh;
  whole->x = right - kMarkMargin - mw;
  whole->y = bottom - kMarkMargin - mh;
  int sx, sw, sy, sh;
  MarkSpan(w <= screenW ? 0 : panX, w <= screenW ? w : screenW, w, mw, &sx, &sw);
  MarkSpan(h <= screenH ? 0 : panY, h <= screenH ? h : screenH, h, mh, &sy, &sh);
  seen->x = whole->x + sx;
  seen->y = whole->y + sy;
  seen->w = sw;
  seen->h = sh;
  return true;
}
