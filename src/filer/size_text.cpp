// The size column of the filer: decimal kilobytes, then megabytes and
// gigabytes with one tenth, the tenth cut and never rounded. Sizes are 64-bit,
// so files of 2 GB and more show their true size.
#include "filer/size_text.h"

namespace {

// A page shows 16 sizes: written by hand, in 32-bit arithmetic below 4 GB
// (the console's ARM divides 64-bit numbers in a library call, and printf's
// path through %lld costs more than the rest of the row).
unsigned long long Div1000(unsigned long long v) {
  return v <= 0xFFFFFFFFULL ? static_cast<unsigned>(v) / 1000u : v / 1000u;
}

// v right-aligned in at least width characters at out; returns the end.
char* PutNumber(char* out, unsigned long long v, int width) {
  char digits[24];
  int n = 0;
  if (v <= 0xFFFFFFFFULL) {
    unsigned u = static_cast<unsigned>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10u);
      u /= 10u;
    } while (u != 0);
  } else {
    do {
      digits[n++] = static_cast<char>('0' + v % 10u);
      v /= 10u;
    } while (v != 0);
  }
  for (int i = n; i < width; ++i) *out++ = ' ';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// "N.T" and the unit: N in at least 3 characters, T the tenth.
void PutTenths(char* out, unsigned long long whole, unsigned long long thousandths, char unit) {
  out = PutNumber(out, whole, 3);
  *out++ = '.';
  *out++ = static_cast<char>('0' + thousandths / 100u);
  *out++ = unit;
  *out++ = 'B';
  *out = '\0';
}

}  // namespace

void FormatSizeText(long long size, char* out) {
  const unsigned long long bytes = size < 0 ? 0 : static_cast<unsigned long long>(size);
  unsigned long long kb = Div1000(bytes);
  if (kb == 0 && bytes != 0) kb = 1;
  if (kb <= 1000) {
    out = PutNumber(out, kb, 5);
    out[0] = 'K';
    out[1] = 'B';
    out[2] = '\0';
    return;
  }
  const unsigned long long mb = Div1000(kb);
  if (mb <= 1000) {
    PutTenths(out, mb, kb - mb * 1000, 'M');
    return;
  }
  const unsigned long long gb = Div1000(mb);
  PutTenths(out, gb, mb - gb * 1000, 'G');
}
