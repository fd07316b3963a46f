// What a picture file is and how large it would be once decoded, read from
// its first bytes only, so that a picture too large for the console's memory
// is refused before the decoder allocates anything.
#pragma once

#include <stdio.h>

enum PictureFormat { PictureUnknown = 0, PicturePng, PictureJpeg, PictureBmp, PictureGif };

// The memory budget, taken from the console: a program started from its
// menu has about 23 MB of the 64 (the rest belongs to the second CPU, the
// framebuffers, the video firmware and the kernel). The viewer keeps its
// whole peak within 20 MB of that, whatever it shows, leaving a margin for
// the C library and the kernel's page tables.
const long kViewerPeak = 20L * 1000 * 1000;
// What the viewer holds besides the picture: the static program with SDL,
// its stack, the screen and the canvas, the skin and the glyph atlas, the
// decoders' fixed row buffers (2 MB of heap on a desktop, the card's static
// program about 3 MB more), and libjpeg's and libpng's own row buffers,
// which grow with a level's width: 7 MB.
const long kViewerOwn = 7L * 1000 * 1000;
// The most one picture may take: the surfaces held at once (a zoom level,
// the fit) and what its decoder holds besides (libjpeg's coefficients of a
// progressive picture, libpng's rows): 13 MB, 6.5 megapixels at the
// screen's 16 bits, 3.2 of a whole RGBA picture, 4.3 of a progressive JPEG
// decoded whole.
const long kPictureBudget = kViewerPeak - kViewerOwn;
// The longest side taken: SDL 1.2 keeps a surface's row length in 16 bits
// (16000 pixels of 4 bytes are 64000), and the scaler's tables are this long.
const int kPictureMaxSide = 16000;
// The most scans a JPEG may have. Encoders write at most a few dozen (a
// progressive colour picture 10, one coefficient band per scan ~50); each
// scan costs a pass over every coefficient, so a file repeating a scan
// thousands of times would take minutes.
const int kJpegMaxScans = 100;

struct PictureHeader {
  int format;          // PictureFormat
  long width, height;  // as the decoder will make the picture
  int bytesPerPixel;   // of the surface the decoder makes
  long workBytes;      // what the decoder holds besides the surface
  long dcBytes;        // a progressive JPEG of 1 or 3 components: what its DC
                       // scans alone take at 1/8 (0 for any other picture)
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
// The bytes the DC-only decoder (picture_jpeg_dc.h) holds for a picture of
// these sides and sampling factors (count components, each hs x vs): 2 bytes
// a block.
long long DcBytes(long width, long height, int count, const int* hs, const int* vs);
