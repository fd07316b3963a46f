// The PNG check on any bytes: it reads nothing outside them, and what it
// accepts has valid sides and no more image data than its rows hold. A
// descriptor on the same bytes gets the same answer.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "display/png/png_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Limits from the first bytes, so refusals for size are reached too.
  PngLimits limits;
  memset(&limits, 0, sizeof limits);
  if (size > 0 && (data[0] & 1)) {
    limits.maxWidth = 320;
    limits.maxHeight = 240;
    limits.maxPixels = 320 * 240;
    limits.maxFileBytes = 4096;
  }
  if (size > 0 && (data[0] & 2)) limits.skipDataCrcs = 1;
  PngFacts facts;
  int r = PngCheckBuffer(data, size, &limits, &facts);
  if (r < PngOk || r > PngUnreadable || facts.reason == NULL) abort();
  if ((r == PngOk) != (facts.reason[0] == '\0')) abort();
  if (r != PngOk) return 0;
  if (facts.width == 0 || facts.height == 0 || facts.endBytes > size || facts.idatBytes >= facts.endBytes) abort();
  if (facts.idatBytes >
      PngMaxImageData(facts.width, facts.height, facts.bitDepth, facts.colourType, facts.interlace)) {
    abort();
  }
  if (limits.maxWidth != 0 && (facts.width > limits.maxWidth || facts.height > limits.maxHeight)) abort();
  // Leaving the image data's CRCs out only ever accepts more, with the same facts.
  PngLimits skipping = limits;
  skipping.skipDataCrcs = 1;
  PngFacts skipped;
  if (PngCheckBuffer(data, size, &skipping, &skipped) != PngOk || skipped.idatBytes != facts.idatBytes ||
      skipped.endBytes != facts.endBytes) {
    abort();
  }

  static char path[] = "/tmp/png_check_fuzz_XXXXXX";
  static int fd = -1;
  if (fd < 0) {
    fd = mkstemp(path);
    if (fd < 0) return 0;
    unlink(path);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    return 0;
  }
  PngFacts fromFd;
  if (PngCheckFd(fd, &limits, &fromFd) != PngOk || fromFd.idatBytes != facts.idatBytes) abort();
  return 0;
}
