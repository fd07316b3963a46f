// Name conversion on any bytes: never longer than its input, never past the
// buffers, and the Shift-JIS it makes converts back within its cap.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "display/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As a name or path from a directory: NUL-terminated, any other bytes.
  char* src = static_cast<char*>(malloc(size + 1));
  memcpy(src, data, size);
  src[size] = '\0';
  size_t len = strlen(src);
  // Exactly as large as the source: the documented minimum.
  char* dst = static_cast<char*>(malloc(len + 1));
  memset(dst, 'x', len + 1);
  Utf8ToSjis(src, dst);
  if (memchr(dst, '\0', len + 1) == nullptr) abort();
  // And back, for the trace, into a small and a large buffer.
  char small[8];
  SjisToUtf8(dst, small, sizeof small);
  if (memchr(small, '\0', sizeof small) == nullptr) abort();
  char* big = static_cast<char*>(malloc(len * 4 + 16));
  SjisToUtf8(src, big, len * 4 + 16);
  if (memchr(big, '\0', len * 4 + 16) == nullptr) abort();
  free(big);
  free(dst);
  free(src);
  return 0;
}
