// The picture header readers on any bytes: they never read past the file,
// and what they call a picture has sizes, a pixel size and a cost that the
// memory check can judge (a picture that fits is within every limit).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "viewer/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == NULL) return 0;
  PictureHeader h;
  int result = ReadPictureHeader(f, &h);
  fclose(f);
  if (result != HeaderOk && result != HeaderUnknown && result != HeaderBroken) abort();
  if (result != HeaderOk) return 0;
  if (h.format < PicturePng || h.format > PictureGif) abort();
  if (h.width <= 0 || h.height <= 0) abort();
  if (h.bytesPerPixel < 1 || h.bytesPerPixel > 4) abort();
  if (h.workBytes < 0) abort();
  long bytes = PictureBytes(h);
  if (bytes == 0 || bytes < -1) abort();
  if (PictureFits(h)) {
    if (h.width > kPictureMaxSide || h.height > kPictureMaxSide) abort();
    if (bytes < 0 || bytes > kPictureBudget) abort();
    if (bytes < h.width * h.height * h.bytesPerPixel) abort();
  }
  if (PictureFormatName(h.format) == NULL) abort();
  return 0;
}
