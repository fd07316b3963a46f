// The one check every PNG passes before it is decoded (the font atlas, skins,
// icons, the viewer's pictures). A card's files may be cut short by a lost
// power or hostile: decoders given such a file may read stale bytes for ever
// (SDL_image ignores the end of its stream) or allocate far more than the
// console's 64 MB.
//
// The check walks every chunk against the size of the file and reads nothing
// outside it; it needs IHDR first and valid, every CRC right, PLTE and tRNS
// of a length the colour type allows, the IDAT chunks one after another and
// IEND at the end. It refuses:
//  - sides beyond the caller's limits (each limit 0 = none): maxWidth,
//    maxHeight, maxPixels (width x height);
//  - more compressed image data than the rows can hold: the raw row bytes R
//    (a filter byte per row, interlaced passes counted) plus R/32 (deflate's
//    stored blocks cost 5 bytes each, and encoders write them of 160 bytes
//    and more), 8 bytes per row (an encoder flushing at each row) and 64
//    (the zlib wrapper): a 1 x 1 image followed by megabytes of compressed
//    zeros is refused;
//  - a file whose bytes up to the end of IEND exceed maxFileBytes (0 = none),
//    so a caller that reads the checked bytes whole knows its cost first.
// skipDataCrcs (0 = no) leaves the CRCs of the IDAT chunks unchecked, their
// bytes unread: only a caller that checks the image data another way before
// decoding it may set it (the font atlas, by the sums of its index chunk,
// which cost a few times less than the CRC at every start). Every other
// chunk's CRC is still checked.
// Bytes after IEND are ignored. Time is one pass over the file; memory is a
// 4 KB buffer on the stack.
#pragma once

#include <stdio.h>

enum PngCheckResult {
  PngOk = 0,
  PngNotPng,      // no PNG signature
  PngDamaged,     // cut short, a wrong CRC, chunks out of order or malformed
  PngTooLarge,    // beyond the caller's limits on sides, pixels or file bytes
  PngTooMuchData, // more compressed image data than the rows can hold
  PngUnreadable   // not a regular file, or reading it failed
};

struct PngLimits {
  unsigned long maxWidth, maxHeight;
  unsigned long long maxPixels, maxFileBytes;
  int skipDataCrcs;
};

struct PngFacts {
  unsigned long width, height;
  int bitDepth, colourType, interlace;
  unsigned long long idatBytes;  // all IDAT data together
  unsigned long long endBytes;   // from the signature to the end of IEND
  const char* reason;            // why it was refused, or "" (never NULL)
};

// buf holds the whole file.
int PngCheckBuffer(const unsigned char* buf, unsigned long long n, const PngLimits* limits, PngFacts* facts);
// From the stream's place to the end of the file (which must be regular);
// the stream is put back where it was whatever the result.
int PngCheckStream(FILE* f, const PngLimits* limits, PngFacts* facts);
int PngCheckFd(int fd, const PngLimits* limits, PngFacts* facts);
// The same checks, refusing (PngTooLarge) a file of more than maxChunks
// chunks (0 = any number) once the walk comes to one more: a caller whose
// files hold a few chunks pays nothing for millions of empty ones.
int PngCheckBufferChunks(const unsigned char* buf, unsigned long long n, const PngLimits* limits,
                         unsigned long maxChunks, PngFacts* facts);
int PngCheckStreamChunks(FILE* f, const PngLimits* limits, unsigned long maxChunks, PngFacts* facts);

// The deflate upper bound of an image's raw rows, as the check applies it.
unsigned long long PngMaxImageData(unsigned long width, unsigned long height, int bitDepth, int colourType,
                                   int interlace);
