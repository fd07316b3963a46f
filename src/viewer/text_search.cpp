#include "viewer/text_search.h"

#include <string.h>

#include "display/sjis.h"

namespace {

// How far back a character's start is looked for before a hit.
const long long kLookBack = 64;

bool IsLetter(unsigned b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// The next code point of a UTF-8 string (0 at its end, or for a bad byte
// which is then taken alone).
unsigned NextCodePoint(const unsigned char** s) {
  const unsigned char* p = *s;
  unsigned b = p[0];
  if (b == 0) return 0;
  int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  unsigned cp = n == 1 ? b : b & (0x3F >> (n - 1));
  for (int k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      *s = p + 1;
      return 0xFFFD;
    }
    cp = cp << 6 | (p[k] & 0x3F);
  }
  *s = p + n;
  return cp;
}

// A Shift-JIS double-byte code as JIS row and cell (0x21-0x7E each).
unsigned SjisToJis(unsigned code) {
  unsigned s1 = code >> 8, s2 = code & 0xFF;
  unsigned j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2 - 1;
  unsigned j2;
  if (s2 >= 0x9F) {
    ++j1;
    j2 = s2 - 0x7E;
  } else {
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return j1 << 8 | j2;
}

bool Put(SearchTerm* t, unsigned b, bool single) {
  if (t->length >= kTermMax) return false;
  bool letter = single && IsLetter(b);
  t->bytes[t->length] = static_cast<unsigned char>(letter ? (b | 0x20) : b);
  t->fold[t->length] = letter;
  ++t->length;
  return true;
}

// The code point's bytes in the term's encoding; false when it has none.
bool PutCodePoint(SearchTerm* t, unsigned cp, bool* ascii, bool* jis) {
  switch (t->encoding) {
    case kEncodingUtf8:
    case kEncodingUndecided: {
      if (cp < 0x80) return Put(t, cp, true);
      int n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      if (!Put(t, n == 2 ? 0xC0 | cp >> 6 : n == 3 ? 0xE0 | cp >> 12 : 0xF0 | cp >> 18, false)) return false;
      for (int k = n - 2; k >= 0; --k)
        if (!Put(t, 0x80 | (cp >> (6 * k) & 0x3F), false)) return false;
      return true;
    }
    case kEncodingUtf16Le:
    case kEncodingUtf16Be: {
      if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      unsigned hi = cp >> 8, lo = cp & 0xFF;
      bool be = t->encoding == kEncodingUtf16Be;
      if (!Put(t, be ? hi : lo, !be && hi == 0)) return false;
      return Put(t, be ? lo : hi, be && hi == 0);
    }
    case kEncodingLatin1: {
      unsigned b = Cp1252Byte(cp);
      return b != 0 && Put(t, b, true);
    }
    default:
      break;
  }
  unsigned code = CodePointSjis(cp);
  if (code == 0 && cp != 0) return false;
  if (t->encoding == kEncodingSjis) {
    if (code < 0x100) return Put(t, code, true);
    return Put(t, code >> 8, false) && Put(t, code & 0xFF, false);
  }
  if (t->encoding == kEncodingEucJp) {
    if (code < 0x80) return Put(t, code, true);
    if (code < 0x100) return Put(t, 0x8E, false) && Put(t, code, false);
    unsigned j = SjisToJis(code);
    return Put(t, (j >> 8) | 0x80, false) && Put(t, (j & 0xFF) | 0x80, false);
  }
  // ISO-2022-JP: ASCII, or JIS X 0208 pairs as they stand after the escape.
  if (code < 0x80) {
    *ascii = true;
    return Put(t, code, true);
  }
  if (code < 0x100) return false;
  *jis = true;
  unsigned j = SjisToJis(code);
  return Put(t, j >> 8, false) && Put(t, j & 0xFF, false);
}

bool Matches(const unsigned char* p, const SearchTerm* t) {
  for (int k = 0; k < t->length; ++k) {
    unsigned b = p[k];
    if (t->fold[k]) b |= 0x20;
    if (b != t->bytes[k]) return false;
  }
  return true;
}

// A word of the text as the machine loads it (the console's ARM loads four
// bytes as cheaply as one).
typedef unsigned int __attribute__((__may_alias__)) TextWord;

// Whether a word holds a zero byte: the borrow of a zero byte sets its top
// bit where the byte's own top bit was clear.
inline bool HasZeroByte(unsigned int w) { return ((w - 0x01010101u) & ~w & 0x80808080u) != 0; }

// The first place in [q, end) of a one-byte term: a word at a time, since a
// one-byte term gives Horspool's scan nothing to skip. NULL when none.
const unsigned char* FindByte(const unsigned char* q, const unsigned char* end, unsigned b, bool fold) {
  const unsigned int fill = fold ? 0x20202020u : 0;
  const unsigned int pattern = b * 0x01010101u;
  while (q < end && (reinterpret_cast<unsigned long>(q) & 3) != 0) {
    if ((q[0] | (fill & 0xFF)) == b) return q;
    ++q;
  }
  // Two words a turn; a word that may hold it is looked at byte by byte
  // (the test can also fire for the byte above a real one).
  while (end - q >= 8) {
    unsigned int w0 = (*reinterpret_cast<const TextWord*>(q) | fill) ^ pattern;
    unsigned int w1 = (*reinterpret_cast<const TextWord*>(q + 4) | fill) ^ pattern;
    if (HasZeroByte(w0) || HasZeroByte(w1)) {
      for (int k = 0; k < 8; ++k)
        if ((q[k] | (fill & 0xFF)) == b) return q + k;
    }
    q += 8;
  }
  for (; q < end; ++q)
    if ((q[0] | (fill & 0xFF)) == b) return q;
  return NULL;
}

bool IsSjisLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Whether a character of the text starts at `at`, from the bytes just
// before it (a run too long to tell is taken as a start).
bool OnCharacter(TextSource* s, const SearchTerm* t, long long at) {
  if (at <= s->start) return true;
  switch (s->encoding) {
    case kEncodingUtf16Le:
    case kEncodingUtf16Be:
      return (at - s->start) % 2 == 0;
    case kEncodingSjis:
    case kEncodingEucJp: {
      long long lo = at - kLookBack < s->start ? s->start : at - kLookBack;
      size_t avail = 0;
      const unsigned char* p = SourceBytes(s, lo, static_cast<size_t>(at - lo), &avail);
      if (p == NULL) return false;
      long long n = static_cast<long long>(avail) < at - lo ? static_cast<long long>(avail) : at - lo;
      long long run = 0;
      bool sjis = s->encoding == kEncodingSjis;
      while (run < n && (sjis ? IsSjisLead(p[n - 1 - run]) : p[n - 1 - run] >= 0xA1)) ++run;
      // EUC-JP: the byte after 0x8E is a second byte; 0x8F takes two.
      if (!sjis && run < n && p[n - 1 - run] == 0x8E) ++run;
      return run % 2 == 0;
    }
    case kEncodingIso2022Jp: {
      long long pairs;
      int mode = ModeAt(s, at, &pairs);
      if (mode < 0) return false;
      if (t->twoByte) return mode == kJisDouble && (at - pairs) % 2 == 0;
      return mode == kJisAscii || mode == kJisKana;
    }
    default:
      return true;
  }
}

}  // namespace

bool MakeTerm(const char* utf8, int encoding, SearchTerm* t) {
  t->length = 0;
  t->encoding = encoding;
  t->twoByte = false;
  bool ascii = false, jis = false;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
  while (unsigned cp = NextCodePoint(&s)) {
    if (!PutCodePoint(t, cp, &ascii, &jis)) return false;
  }
  if (t->length == 0 || (ascii && jis)) return false;
  t->twoByte = jis;
  const int m = t->length;
  for (int b = 0; b < 256; ++b) t->skip[b] = static_cast<unsigned char>(m);
  for (int k = 0; k + 1 < m; ++k) {
    unsigned b = t->bytes[k];
    t->skip[b] = static_cast<unsigned char>(m - 1 - k);
    if (t->fold[k]) t->skip[b & ~0x20u] = static_cast<unsigned char>(m - 1 - k);
  }
  // The last byte stops the scan (a skip of 0); after a miss there the term
  // moves on as far as that byte's last place before the end allows.
  unsigned last = t->bytes[m - 1];
  t->shift = t->skip[last];
  t->skip[last] = 0;
  if (t->fold[m - 1]) t->skip[last & ~0x20u] = 0;
  return true;
}

long long SearchForward(TextSource* s, const SearchTerm* t, long long from, SearchProgress progress, void* data) {
  const int m = t->length;
  // A term must fit a piece of the window twice over (the viewer's holds
  // hundreds of the longest).
  if (2 * static_cast<size_t>(m) > s->windowCap) return kSearchNotFound;
  if (from < s->start) from = s->start;
  long long pos = from;
  while (pos + m <= s->size) {
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, pos, s->windowCap, &avail);
    if (p == NULL) return kSearchFailed;
    if (avail < static_cast<size_t>(m)) break;
    // Horspool's scan: the byte under the term's end says how far it moves;
    // the term's own last byte stops it (three steps a turn while they
    // cannot pass the end).
    const unsigned char* end = p + avail - m;
    const unsigned char* q = p;
    const unsigned char* skip = t->skip;
    long long hit = -1;
    if (m == 1) {
      const unsigned char* at = FindByte(p, p + avail, t->bytes[0], t->fold[0]);
      if (at != NULL) hit = pos + (at - p);
      q = p + avail;
    }
    while (hit < 0 && q <= end) {
      const unsigned char* fast = end - 3 * m;
      while (q <= fast) {
        q += skip[q[m - 1]];
        q += skip[q[m - 1]];
        q += skip[q[m - 1]];
        if (skip[q[m - 1]] == 0) break;
      }
      unsigned k = skip[q[m - 1]];
      if (k != 0) {
        q += k;
        continue;
      }
      if (Matches(q, t)) {
        hit = pos + (q - p);
        break;
      }
      q += t->shift;
    }
    if (hit >= 0) {
      if (OnCharacter(s, t, hit)) return hit;
      pos = hit + 1;  // mid-character: on from the next byte
      continue;
    }
    pos += q - p;
    if (progress != NULL && !progress(pos, data)) return kSearchCancelled;
  }
  return s->failed ? kSearchFailed : kSearchNotFound;
}

long long SearchBackward(TextSource* s, const SearchTerm* t, long long before, SearchProgress progress,
                         void* data) {
  const int m = t->length;
  const unsigned char first = t->bytes[0];
  const bool firstFold = t->fold[0];
  if (2 * static_cast<size_t>(m) > s->windowCap) return kSearchNotFound;
  long long pos = before - 1;  // the last place a hit may start
  if (pos + m > s->size) pos = s->size - m;
  const long long piece = static_cast<long long>(s->windowCap) - m;
  while (pos >= s->start) {
    long long lo = pos - piece + 1 < s->start ? s->start : pos - piece + 1;
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, lo, static_cast<size_t>(pos - lo + m), &avail);
    if (p == NULL) return kSearchFailed;
    long long hit = -1;
    long long top = pos - lo;
    if (top + m > static_cast<long long>(avail)) top = static_cast<long long>(avail) - m;
    for (long long i = top; i >= 0; --i) {
      unsigned c = p[i];
      if ((firstFold ? (c | 0x20) : c) == first && Matches(p + i, t)) {
        hit = lo + i;
        break;
      }
    }
    if (hit >= 0) {
      if (OnCharacter(s, t, hit)) return hit;
      pos = hit - 1;
      continue;
    }
    pos = lo - 1;
    if (progress != NULL && !progress(pos < s->start ? s->size : s->size - pos, data)) return kSearchCancelled;
  }
  return s->failed ? kSearchFailed : kSearchNotFound;
}
