#include "viewer/picture_exif.h"

#include <string.h>

namespace {

unsigned Get16(const unsigned char* p, bool big) {
  return big ? (static_cast<unsigned>(p[0]) << 8) | p[1] : (static_cast<unsigned>(p[1]) << 8) | p[0];
}

unsigned long Get32(const unsigned char* p, bool big) {
  return big ? (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
                   (static_cast<unsigned long>(p[2]) << 8) | p[3]
             : (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[2]) << 16) |
                   (static_cast<unsigned long>(p[1]) << 8) | p[0];
}

const unsigned kOrientationTag = 0x0112;
const unsigned kShortType = 3;

}  // namespace

int ExifOrientation(const unsigned char* data, unsigned length) {
  // "Exif\0\0", then a TIFF header: byte order, 42, the first directory's
  // offset (from the TIFF header on).
  if (data == 0 || length < 6 + 8 || memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const unsigned char* tiff = data + 6;
  const unsigned long size = length - 6;
  bool big;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    big = true;
  } else if (tiff[0] == 'I' && tiff[1] == 'I') {
    big = false;
  } else {
    return 1;
  }
  if (Get16(tiff + 2, big) != 42) return 1;
  const unsigned long dir = Get32(tiff + 4, big);
  // The directory's count, then 12-byte entries: tag, type, count, value.
  if (dir > size || size - dir < 2) return 1;
  const unsigned long entries = Get16(tiff + dir, big);
  if (entries > (size - dir - 2) / 12) return 1;
  for (unsigned long i = 0; i < entries; ++i) {
    const unsigned char* e = tiff + dir + 2 + 12 * i;
    if (Get16(e, big) != kOrientationTag) continue;
    if (Get16(e + 2, big) != kShortType || Get32(e + 4, big) != 1) return 1;
    // One short sits in the first two bytes of the value field.
    unsigned value = Get16(e + 8, big);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int TurnOrientation(int orientation, int quarters) {
  // A quarter clockwise: the turns 1, 6, 3, 8 in a ring, and the mirrored
  // ones 2, 7, 4, 5.
  static const int kClockwise[9] = {1, 6, 7, 8, 5, 2, 3, 4, 1};
  static const int kAnticlockwise[9] = {1, 8, 5, 6, 7, 4, 1, 2, 3};
  int o = orientation >= 1 && orientation <= 8 ? orientation : 1;
  int q = quarters % 4;
  if (q < 0) q += 4;
  // Three quarters one way are one the other.
  const int* step = q == 3 ? kAnticlockwise : kClockwise;
  for (int i = q == 3 ? 1 : q; i > 0; --i) o = step[o];
  return o;
}
