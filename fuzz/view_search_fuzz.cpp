// The viewer's search on any bytes in any encoding: every hit lies within
// the text and holds the term (ASCII letters in either case), hits found on
// forward are the hits found backward, in reverse, and nothing loops.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "viewer/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First byte: the encoding and the window; then the term up to a NUL.
  int encoding = data[0] % kEncodings;
  size_t cap = 16 + (data[0] >> 3) * 4;
  const uint8_t* nul = static_cast<const uint8_t*>(memchr(data + 1, 0, size - 1));
  if (nul == NULL || nul - data > 40) return 0;
  std::string termText(reinterpret_cast<const char*>(data + 1), nul - data - 1);
  const unsigned char* text = nul + 1;
  long long n = static_cast<long long>(size - (nul + 1 - data));
  SearchTerm t;
  if (!MakeTerm(termText.c_str(), encoding, &t)) return 0;
  if (t.length <= 0 || t.length > kTermMax) abort();
  std::vector<unsigned char> window(cap);
  TextSource src;
  if (!OpenSource(&src, -1, text, n, window.data(), cap)) abort();
  src.encoding = encoding;
  std::vector<long long> on, back;
  for (long long from = src.start;;) {
    long long h = SearchForward(&src, &t, from, NULL, NULL);
    if (h == kSearchNotFound) break;
    if (h < from || h + t.length > n) abort();
    for (int k = 0; k < t.length; ++k) {
      unsigned b = text[h + k];
      if (t.fold[k]) b |= 0x20;
      if (b != t.bytes[k]) abort();
    }
    on.push_back(h);
    from = h + 1;
  }
  for (long long before = n;;) {
    long long h = SearchBackward(&src, &t, before, NULL, NULL);
    if (h == kSearchNotFound) break;
    if (h >= before || h < src.start) abort();
    back.push_back(h);
    before = h;
  }
  if (on.size() != back.size()) abort();
  for (size_t i = 0; i < on.size(); ++i)
    if (on[i] != back[back.size() - 1 - i]) abort();
  return 0;
}
