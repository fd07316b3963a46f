// Scaling a picture down to the screen: an area-averaging (box) filter in
// integer arithmetic, since the console's CPU has no floating point. Every
// output pixel is the mean of the source area it covers, weighted by how
// much of each source pixel lies inside, so fine detail turns into its
// average colour instead of the shimmer of picking one pixel in N.
#pragma once

// The widest output ScaleBox makes: the screen's fit, and the zoom levels
// beyond libjpeg's smallest scale (a 16000-pixel side at 1/16 is 1000).
const int kScaleMaxOut = 1024;

// Source row y as R, G, B bytes for each pixel of the row: either written
// into buffer (kPictureMaxSide pixels) or the reader's own bytes, returned.
typedef const unsigned char* (*PictureRowReader)(void* user, int y, unsigned char* buffer);
// Takes output row y: R, G, B bytes for each of its pixels.
typedef void (*PictureRowWriter)(void* user, int y, const unsigned char* rgb);

// The size a sw x sh picture is shown at on a maxW x maxH screen: its own
// when it fits; else the largest that fits with the same aspect, the other
// side rounded to the nearest pixel (at least 1).
void FitSize(int sw, int sh, int maxW, int maxH, int* dw, int* dh);

// Scales sw x sh down to dw x dh, reading each source row once, top to
// bottom, and writing each output row once, in order. False (nothing read
// or written) unless 1 <= dw <= sw <= kPictureMaxSide, dw <= kScaleMaxOut
// and 1 <= dh <= sh.
bool ScaleBox(int sw, int sh, int dw, int dh, PictureRowReader read, void* readUser, PictureRowWriter write,
              void* writeUser);

// The same filter fed by a decoder that pushes its rows: ScaleStart (false,
// and nothing done, for the sizes ScaleBox refuses), then ScalePush with
// each of the sh source rows in order (any more are ignored), then
// ScaleEnd, which writes the last output row. One pass at a time.
bool ScaleStart(int sw, int sh, int dw, int dh, PictureRowWriter write, void* writeUser);
void ScalePush(const unsigned char* rgb);
void ScaleEnd();

