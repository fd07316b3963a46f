// A progressive JPEG at 1/8 of its size from its DC scans alone: every 8 x 8
// block's mean is its DC coefficient, so the picture at 1/8 needs 2 bytes a
// block where libjpeg's progressive decoding holds 128, and the AC scans
// (most of the file) are passed over unread.
#pragma once

#include <stdio.h>

enum DcResult {
  DcOk = 0,
  DcCut,       // the file ended (or went wrong) before every DC scan was whole: what came is kept
  DcBroken,    // not a progressive JPEG this decoder takes, or no DC data at all
  DcNoMemory   // the DC coefficients could not be allocated
};

// Told how far the decoder has come through the file, in percent.
typedef void (*DcProgress)(void* user, int percent);

// Decodes the DC scans of the progressive JPEG f (read from its start) and
// keeps the coefficients until DcRelease. *width and *height are the 1/8
// picture's sides (the sides divided by 8, rounded up, as libjpeg scales).
int DcDecode(FILE* f, DcProgress progress, void* user, int* width, int* height);
// Row y of the 1/8 picture as R, G, B bytes (width pixels) into rgb.
void DcRow(int y, unsigned char* rgb);
// Lets the coefficients go.
void DcRelease();
// Blocks whose DC was decoded or refined in the last DcDecode: the work.
long DcBlocksDecoded();
