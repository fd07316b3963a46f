// What a picture file is and how large it would be once decoded, read from
// its first bytes only, so that a picture too large for the console's memory
// is refused before the decoder allocates anything.
#pragma once

#include <stdio.h>

enum PictureFormat { PictureUnknown = 0, PicturePng, PictureJpeg, PictureBmp, PictureGif };

// The most the decoded picture and its decoder's working buffers may take
// (35.7 MB): with the viewer itself (11 MB resident on a desktop, less on
// the console) its peak stays under 48 MB of the console's 64. That is an
// 8-megapixel picture with alpha, 17.8 megapixels of baseline JPEG at 1:1
// (decoded into the screen's 2 bytes a pixel), 5.9 of progressive.
const long kPictureBudget = 34L * 1024 * 1024;
// The longest side taken: SDL 1.2 keeps a surface's row length in 16 bits
// (16000 pixels of 4 bytes are 64000), and the scaler's tables are this long.
const int kPictureMaxSide = 16000;

struct PictureHeader {
  int format;          // PictureFormat
  long width, height;  // as the decoder will make the picture
  int bytesPerPixel;   // of the surface the decoder makes
  long workBytes;      // what the decoder holds besides the surface
};

enum HeaderResult { HeaderOk = 0, HeaderUnknown, HeaderBroken };

// Reads the header of a PNG, JPEG, BMP or GIF from the start of f (the
// format by its first bytes, not by the name). HeaderUnknown: none of the
// four; HeaderBroken: one of them, but cut short or with sizes no decoder
// takes (zero, negative, a bit depth it does not know). f is left anywhere.
int ReadPictureHeader(FILE* f, PictureHeader* out);

// The bytes the decoded picture would take (surface plus work), or -1 when
// it is larger than any budget (a side past kPictureMaxSide).
long PictureBytes(const PictureHeader& h);
// Whether the picture may be decoded: both sides within kPictureMaxSide and
// its bytes within kPictureBudget.
bool PictureFits(const PictureHeader& h);
// The format's name for the trace ("png", "jpeg", "bmp", "gif").
const char* PictureFormatName(int format);
