// JPEG through libjpeg itself: the decoder is asked for the smallest DCT
// scale (1/1, 1/2, 1/4, 1/8) still at least the size shown, and its rows go
// one by one into the area-average scaler, so only the shown result is ever
// held, however large the photo.
#pragma once

#include <stdio.h>

#include <SDL/SDL.h>

struct JpegInfo {
  int width, height;  // as stored, before the orientation is applied
  int orientation;    // EXIF orientation 1-8 (1 without one)
};

enum JpegResult {
  JpegOk = 0,
  JpegCut,     // the file ended (or went wrong) inside the scans: what was decoded is shown
  JpegBroken,  // nothing worth showing (headers damaged, too many scans)
  JpegNoMemory // an allocation failed (libjpeg's or the caller's)
};

// Told how far the decoder has come through the file, in percent.
typedef void (*JpegProgress)(void* user, int percent);

// The sizes and orientation from f's headers (f is read from its start);
// false when libjpeg refuses the headers.
bool ReadJpegInfo(FILE* f, JpegInfo* out);

// The largest of 1, 2, 4, 8 that libjpeg's scaled size ceil(side / d) of
// both sides stays at least the size shown.
int JpegScaleFor(int width, int height, int shownW, int shownH);
// The size libjpeg makes a side at scale 1/denom.
inline int JpegScaledSide(int side, int denom) { return (side + denom - 1) / denom; }

// Decodes f at scale 1/denom, then fits the result into out (16 or 32 bits)
// turned by orientation: out is shownW x shownH when the orientation keeps
// the sides, shownH x shownW when it turns them, where shownW x shownH is at
// most the scaled size. Rows the file did not hold are left as they were.
// A file that ends early (its end, an end marker, any marker where data
// should be) stops the decode there: the rows after it are never decoded,
// so a cut file costs what its bytes hold, not what its sides claim.
int DecodeJpeg(FILE* f, int denom, int orientation, SDL_Surface* out, JpegProgress progress, void* user);
// A progressive JPEG at 1/8 from its DC scans alone (picture_jpeg_dc.h),
// fitted into out and turned like DecodeJpeg: memory for 2 bytes a block.
int DecodeJpegDc(FILE* f, int orientation, SDL_Surface* out, JpegProgress progress, void* user);
// The scanlines libjpeg gave in the last decode: the work it did.
long JpegRowsRead();
