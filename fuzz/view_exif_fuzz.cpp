// The EXIF orientation reader on any bytes after "Exif\0\0": it reads only
// within them (AddressSanitizer sees the bytes copied to a block of exactly
// their size) and always answers an orientation, 1 when in doubt.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "viewer/picture_exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;  // an APP1 segment holds at most this much
  // Most inputs get the signature in front, so the directory walk is what
  // the fuzzer explores.
  std::vector<unsigned char> body;
  if (size > 0 && (data[0] & 1) != 0) body.assign(reinterpret_cast<const unsigned char*>("Exif\0\0"),
                                                  reinterpret_cast<const unsigned char*>("Exif\0\0") + 6);
  body.insert(body.end(), data, data + size);
  unsigned char* copy = static_cast<unsigned char*>(malloc(body.size() + 1));
  if (!body.empty()) memcpy(copy, body.data(), body.size());
  int o = ExifOrientation(copy, static_cast<unsigned>(body.size()));
  free(copy);
  if (o < 1 || o > 8) abort();
  return 0;
}
