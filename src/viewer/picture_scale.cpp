#include "viewer/picture_scale.h"

#include <string.h>

#include "viewer/picture_header.h"

namespace {

// Positions along the output are counted in 1/4096 of an output pixel. As
// the picture only shrinks, one source pixel covers at most 4096 of them, so
// it falls on at most two output pixels: its weights for the first and the
// second. Every output pixel's weights add up to exactly 4096.
const int kUnitBits = 12;
const unsigned kUnit = 1u << kUnitBits;

struct Split {
  unsigned short out;     // the first output pixel it falls on
  unsigned short first;   // its weight there
  unsigned short second;  // its weight on the next one (often 0)
};

// Walks the source pixels, giving each one's split. Position i of the
// source lies at i * dst * 4096 / src on the output, kept as a quotient and
// a remainder so no product outgrows 32 bits.
struct Walk {
  unsigned src, qStep, rStep, q, r;
};

void StartWalk(Walk* w, unsigned src, unsigned dst) {
  unsigned step = dst * kUnit;
  w->src = src;
  w->qStep = step / src;
  w->rStep = step % src;
  w->q = 0;
  w->r = 0;
}

Split NextSplit(Walk* w) {
  unsigned q = w->q + w->qStep, r = w->r + w->rStep;
  if (r >= w->src) {
    r -= w->src;
    ++q;
  }
  Split s;
  unsigned out = w->q >> kUnitBits;
  unsigned edge = (out + 1) << kUnitBits;
  s.out = static_cast<unsigned short>(out);
  if (q <= edge) {
    s.first = static_cast<unsigned short>(q - w->q);
    s.second = 0;
  } else {
    s.first = static_cast<unsigned short>(edge - w->q);
    s.second = static_cast<unsigned short>(q - edge);
  }
  w->q = q;
  w->r = r;
  return s;
}

Split g_columns[kPictureMaxSide];
unsigned char g_source[kPictureMaxSide * 3];
// One source row summed across (4096 times the mean, one slot spare for
// the last pixel's empty second part), and the two output rows it adds to.
unsigned g_across[(kScaleMaxOut + 1) * 3];
unsigned g_rowA[kScaleMaxOut * 3];
unsigned g_rowB[kScaleMaxOut * 3];
unsigned char g_output[kScaleMaxOut * 3];

void SumAcross(int sw, int dw) {
  memset(g_across, 0, sizeof g_across[0] * (dw + 1) * 3);
  const unsigned char* p = g_source;
  const Split* s = g_columns;
  for (int i = 0; i < sw; ++i, p += 3, ++s) {
    unsigned* a = g_across + 3 * s->out;
    unsigned w = s->first;
    a[0] += p[0] * w;
    a[1] += p[1] * w;
    a[2] += p[2] * w;
    if (s->second != 0) {
      w = s->second;
      a[3] += p[0] * w;
      a[4] += p[1] * w;
      a[5] += p[2] * w;
    }
  }
}

// Adds the summed row into the output rows with its two weights. The sums
// are taken to 8.8 fixed point first: at most 65280, times 4096 a weight.
void SumDown(int n, unsigned first, unsigned second, unsigned* rowA, unsigned* rowB) {
  for (int k = 0; k < n; ++k) {
    unsigned v = g_across[k] >> 4;
    rowA[k] += v * first;
    if (second != 0) rowB[k] += v * second;
  }
}

void Finish(int n, const unsigned* row) {
  for (int k = 0; k < n; ++k) g_output[k] = static_cast<unsigned char>((row[k] + (1u << 19)) >> 20);
}

}  // namespace

void FitSize(int sw, int sh, int maxW, int maxH, int* dw, int* dh) {
  if (sw <= maxW && sh <= maxH) {
    *dw = sw;
    *dh = sh;
    return;
  }
  // The side that overflows more sets the scale (widths and heights within
  // 16000 and screen sizes keep the products within 32 bits).
  if (static_cast<long>(sw) * maxH >= static_cast<long>(sh) * maxW) {
    *dw = maxW;
    *dh = static_cast<int>((static_cast<long>(sh) * maxW + sw / 2) / sw);
  } else {
    *dh = maxH;
    *dw = static_cast<int>((static_cast<long>(sw) * maxH + sh / 2) / sh);
  }
  if (*dw < 1) *dw = 1;
  if (*dh < 1) *dh = 1;
}

bool ScaleBox(int sw, int sh, int dw, int dh, PictureRowReader read, void* readUser, PictureRowWriter write,
              void* writeUser) {
  if (dw < 1 || dw > sw || sw > kPictureMaxSide || dw > kScaleMaxOut || dh < 1 || dh > sh) return false;
  Walk across;
  StartWalk(&across, static_cast<unsigned>(sw), static_cast<unsigned>(dw));
  for (int i = 0; i < sw; ++i) g_columns[i] = NextSplit(&across);
  const int n = dw * 3;
  unsigned* rowA = g_rowA;  // the output row being filled
  unsigned* rowB = g_rowB;  // the one after it
  memset(rowA, 0, sizeof g_rowA[0] * n);
  memset(rowB, 0, sizeof g_rowB[0] * n);
  int y = 0;
  Walk down;
  StartWalk(&down, static_cast<unsigned>(sh), static_cast<unsigned>(dh));
  for (int j = 0; j < sh; ++j) {
    Split s = NextSplit(&down);
    if (s.out != y) {
      // This source row starts on the next output row: the current one
      // has all its source rows.
      Finish(n, rowA);
      write(writeUser, y, g_output);
      unsigned* done = rowA;
      rowA = rowB;
      rowB = done;
      memset(rowB, 0, sizeof g_rowB[0] * n);
      y = s.out;
    }
    read(readUser, j, g_source);
    SumAcross(sw, dw);
    SumDown(n, s.first, s.second, rowA, rowB);
  }
  Finish(n, rowA);
  write(writeUser, y, g_output);
  return true;
}
