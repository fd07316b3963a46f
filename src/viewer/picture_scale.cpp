#include "viewer/picture_scale.h"

#include <string.h>

#include "viewer/picture_header.h"

namespace {

// Down the picture, positions are counted in 1/4096 of an output row. As
// the picture only shrinks, one source row covers at most 4096 of them, so
// it falls on at most two output rows: its weights for the first and the
// second. Every output row's weights add up to exactly 4096.
const int kUnitBits = 12;
const unsigned kUnit = 1u << kUnitBits;

struct Split {
  unsigned short out;     // the first output row it falls on
  unsigned short first;   // its weight there
  unsigned short second;  // its weight on the next one (often 0)
};

// Walks the source rows, giving each one's split. Row j lies at
// j * dst * 4096 / src on the output, kept as a quotient and a remainder so
// no product outgrows 32 bits.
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

// Across, exactly: a source pixel is dw long and an output pixel sw long,
// so an output pixel is a part of one source pixel, whole pixels each of
// weight dw, and a part of another; its weights add up to sw. Summing the
// whole pixels plainly and weighting once keeps the work on each source
// pixel to three additions.
struct Span {
  unsigned short first;   // the source pixel it starts in
  unsigned short part;    // that pixel's weight
  unsigned short whole;   // whole pixels after it
  unsigned short rest;    // the weight of the pixel after those (0: none)
};

Span g_spans[kScaleMaxOut];
unsigned char g_source[kPictureMaxSide * 3];
// The two output rows a source row adds to, as sums of 8.8 fixed-point
// means times their weights.
unsigned g_rowA[kScaleMaxOut * 3];
unsigned g_rowB[kScaleMaxOut * 3];
unsigned char g_output[kScaleMaxOut * 3];

void MakeSpans(unsigned sw, unsigned dw) {
  for (unsigned x = 0; x < dw; ++x) {
    unsigned start = x * sw;  // at most 1024 x 16000
    unsigned first = start / dw, into = start - first * dw;
    unsigned part = dw - into < sw ? dw - into : sw;
    unsigned left = sw - part;
    g_spans[x].first = static_cast<unsigned short>(first);
    g_spans[x].part = static_cast<unsigned short>(part);
    g_spans[x].whole = static_cast<unsigned short>(left / dw);
    g_spans[x].rest = static_cast<unsigned short>(left % dw);
  }
}

// A sum of weights sw, times 255 at most, is brought to a mean in 8.8 fixed
// point by one multiplication with 2^24 / sw (rounded): within 32 bits,
// since 255 * sw * (2^24 / sw + 1/2) + 2^15 < 2^32. Each mean is added at
// once into the output rows with the row's two weights (at most 65280
// times 4096 in all), so nothing is stored between the two.
void SumRow(const unsigned char* row, unsigned sw, int dw, unsigned first, unsigned second, unsigned* rowA,
            unsigned* rowB) {
  const unsigned scale = ((1u << 24) + sw / 2) / sw;
  const unsigned whole = dw;  // the weight of a whole source pixel
  for (int x = 0; x < dw; ++x, rowA += 3, rowB += 3) {
    const Span& s = g_spans[x];
    const unsigned char* p = row + 3 * s.first;
    unsigned r = p[0] * s.part, g = p[1] * s.part, b = p[2] * s.part;
    p += 3;
    unsigned wr = 0, wg = 0, wb = 0;
    for (int n = s.whole; n > 0; --n, p += 3) {
      wr += p[0];
      wg += p[1];
      wb += p[2];
    }
    r += wr * whole;
    g += wg * whole;
    b += wb * whole;
    if (s.rest != 0) {
      r += p[0] * s.rest;
      g += p[1] * s.rest;
      b += p[2] * s.rest;
    }
    r = (r * scale + 32768) >> 16;
    g = (g * scale + 32768) >> 16;
    b = (b * scale + 32768) >> 16;
    rowA[0] += r * first;
    rowA[1] += g * first;
    rowA[2] += b * first;
    if (second != 0) {
      rowB[0] += r * second;
      rowB[1] += g * second;
      rowB[2] += b * second;
    }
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

namespace {

// The scaler between pushed rows: one at a time, as its buffers are.
struct Pass {
  int sw, sh, dw, n, y, rowsIn;
  unsigned* rowA;  // the output row being filled
  unsigned* rowB;  // the one after it
  Walk down;
  PictureRowWriter write;
  void* writeUser;
};
Pass g_pass;

}  // namespace

bool ScaleStart(int sw, int sh, int dw, int dh, PictureRowWriter write, void* writeUser) {
  if (dw < 1 || dw > sw || sw > kPictureMaxSide || dw > kScaleMaxOut || dh < 1 || dh > sh) return false;
  Pass* p = &g_pass;
  MakeSpans(static_cast<unsigned>(sw), static_cast<unsigned>(dw));
  p->sw = sw;
  p->sh = sh;
  p->dw = dw;
  p->n = dw * 3;
  p->y = 0;
  p->rowsIn = 0;
  p->rowA = g_rowA;
  p->rowB = g_rowB;
  p->write = write;
  p->writeUser = writeUser;
  memset(p->rowA, 0, sizeof g_rowA[0] * p->n);
  memset(p->rowB, 0, sizeof g_rowB[0] * p->n);
  StartWalk(&p->down, static_cast<unsigned>(sh), static_cast<unsigned>(dh));
  return true;
}

void ScalePush(const unsigned char* rgb) {
  Pass* p = &g_pass;
  if (p->rowsIn >= p->sh) return;
  ++p->rowsIn;
  Split s = NextSplit(&p->down);
  if (s.out != p->y) {
    // This source row starts on the next output row: the current one has
    // all its source rows.
    Finish(p->n, p->rowA);
    p->write(p->writeUser, p->y, g_output);
    unsigned* done = p->rowA;
    p->rowA = p->rowB;
    p->rowB = done;
    memset(p->rowB, 0, sizeof g_rowB[0] * p->n);
    p->y = s.out;
  }
  SumRow(rgb, static_cast<unsigned>(p->sw), p->dw, s.first, s.second, p->rowA, p->rowB);
}

void ScaleEnd() {
  Pass* p = &g_pass;
  Finish(p->n, p->rowA);
  p->write(p->writeUser, p->y, g_output);
}

bool ScaleBox(int sw, int sh, int dw, int dh, PictureRowReader read, void* readUser, PictureRowWriter write,
              void* writeUser) {
  if (!ScaleStart(sw, sh, dw, dh, write, writeUser)) return false;
  for (int j = 0; j < sh; ++j) ScalePush(read(readUser, j, g_source));
  ScaleEnd();
  return true;
}
