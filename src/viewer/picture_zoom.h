// The arithmetic of the zoomed picture view, apart from any surface: which
// zoom level comes first after the fit, and the small mark that shows which
// part of the whole picture is on screen.
#pragma once

// A zoom level's side: 1/2^level of the picture's, rounded up as libjpeg
// rounds its scaled sizes.
inline int LevelSide(int side, int level) { return (side + (1 << level) - 1) >> level; }

// The first zoom level after the fit of a width x height picture fitted to
// fitW x fitH: the smallest level (the largest 1/2^level) whose sides are
// both at least 1.5 times the fit's, so the first press shows a step the eye
// takes for one; 0 (1:1) when no level is that much larger.
int FirstZoomLevel(int width, int height, int fitW, int fitH);

struct MarkRect {
  int x, y, w, h;
};

// The mark's longer side in pixels.
const int kMarkSide = 40;
// Its distance from the screen's edge (or the status row).
const int kMarkMargin = 4;

// The mark of a shown w x h level panned to panX, panY on a screenW x
// screenH screen: whole is the picture shrunk to kMarkSide on its longer
// side (at least 1 pixel on the other), its bottom right corner kMarkMargin
// from right, bottom; seen is the part on screen, inside whole and at least
// 1 x 1. False (nothing to mark) when the whole level is on screen.
bool ZoomMark(int w, int h, int panX, int panY, int screenW, int screenH, int right, int bottom, MarkRect* whole,
              MarkRect* seen);
