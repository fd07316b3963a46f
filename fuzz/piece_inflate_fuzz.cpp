// InflatePiece on any bytes: it ends with the bytes asked for or a reason,
// never reading past the input or writing past the output; and a second
// call on the same bytes (which may use the code kept from the first) gives
// the same answer and the same bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "display/png/piece_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes: how much to ask for (up to 64 KB).
  const unsigned long want = (static_cast<unsigned long>(data[0]) << 8 | data[1]) + 1;
  data += 2;
  size -= 2;
  static PieceInflater p;
  InitPieceInflater(&p);
  unsigned char* in = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
  unsigned char* a = static_cast<unsigned char*>(malloc(want));
  unsigned char* b = static_cast<unsigned char*>(malloc(want));
  if (in == NULL || a == NULL || b == NULL) abort();
  memcpy(in, data, size);
  unsigned long gotA = 0, gotB = 0;
  const char* whyA = InflatePiece(&p, in, size, a, want, &gotA);
  const char* whyB = InflatePiece(&p, in, size, b, want, &gotB);
  if ((whyA == NULL) != (whyB == NULL) || gotA != gotB || gotA > want) abort();
  if (whyA == NULL && gotA != want) abort();
  if (memcmp(a, b, gotA) != 0) abort();
  free(in);
  free(a);
  free(b);
  return 0;
}
