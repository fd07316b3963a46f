// The DC-only progressive JPEG decoder on any bytes, as the viewer takes a
// file: the header check first (the DC's memory within the budget), then
// the DC scans and every row of the 1/8 picture. Every input ends, in time
// bounded by its size, with rows or a refusal; nothing is read or written
// outside the coefficients and the row.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "viewer/picture_header.h"
#include "viewer/picture_jpeg_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == NULL) return 0;
  PictureHeader h;
  if (ReadPictureHeader(f, &h) != HeaderOk || h.dcBytes <= 0 || h.dcBytes > kPictureBudget ||
      fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  int w = 0, height = 0;
  const int result = DcDecode(f, NULL, NULL, &w, &height);
  fclose(f);
  if (result < DcOk || result > DcNoMemory) abort();
  if (result == DcOk || result == DcCut) {
    if (w < 1 || height < 1 || w > kPictureMaxSide) abort();
    static unsigned char row[kPictureMaxSide * 3];
    for (int y = 0; y < height; ++y) DcRow(y, row);
    // Each block decoded took at least a bit of the file.
    if (DcBlocksDecoded() > static_cast<long>(size) * 8) abort();
  }
  DcRelease();
  return 0;
}
