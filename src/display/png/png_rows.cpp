/*
 * Reads PNG's big-endian numbers and undoes a row's filter in place: each byte gets back a
 * prediction from the byte bpp to its left, the byte above, or both, wrapping modulo 256.
 */
#include "display/png/png_rows.h"

unsigned long PngBe32(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | static_cast<unsigned long>(p[3]);
}

bool PngUnfilter(int type, Uint8* row, const Uint8* above, unsigned long n, unsigned long bpp) {
  unsigned long i;
  switch (type) {
    case 0:
      return true;
    case 1:
      for (i = bpp; i < n; ++i) row[i] = static_cast<Uint8>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (i = 0; i < n; ++i) row[i] = static_cast<Uint8>(row[i] + above[i]);
      return true;
    case 3:
      // The first bpp bytes have no left neighbour, which counts as zero, so only half the byte
      // above is added.
      for (i = 0; i < bpp && i < n; ++i) row[i] = static_cast<Uint8>(row[i] + (above[i] >> 1));
      for (; i < n; ++i) row[i] = static_cast<Uint8>(row[i] + ((row[i - bpp] + above[i]) >> 1));
      return true;
    case 4:
      for (i = 0; i < bpp && i < n; ++i) row[i] = static_cast<Uint8>(row[i] + above[i]);
      for (; i < n; ++i) {
        const int a = row[i - bpp], b = above[i], c = above[i - bpp];
        const int p = b - c, q = a - c;
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        // Ties prefer a, then b, then c: for a=10, b=20, c=15, pa=5, pb=5 and pc=0, so c is added.
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        row[i] = static_cast<Uint8>(row[i] + pred);
      }
      return true;
    default:
      return false;
  }
}
