#include "viewer/text_decode.h"

#include "display/sjis.h"
#include "display/text.h"

namespace {

// The geta mark: a character that is there but cannot be shown.
const unsigned short kMissing = 0x81AC;

void Missing(TextUnit* u, int length) {
  u->kind = kUnitGlyphs;
  u->length = length;
  u->glyphs = 1;
  u->code[0] = kMissing;
  u->width = kDoubleStep;
}

void Single(TextUnit* u, int length, unsigned b) {
  u->kind = kUnitGlyphs;
  u->length = length;
  u->glyphs = 1;
  u->code[0] = static_cast<unsigned short>(b);
  u->width = kSingleStep;
}

// A double-byte code, or the geta mark when the atlas has no glyph for it.
void Double(TextUnit* u, int length, unsigned code) {
  if (GlyphIndex(code >> 8, code & 0xFF) < 0) {
    Missing(u, length);
    return;
  }
  u->kind = kUnitGlyphs;
  u->length = length;
  u->glyphs = 1;
  u->code[0] = static_cast<unsigned short>(code);
  u->width = kDoubleStep;
}

void Caret(TextUnit* u, int length, unsigned b) {
  u->kind = kUnitGlyphs;
  u->length = length;
  u->glyphs = 2;
  u->code[0] = '^';
  u->code[1] = static_cast<unsigned short>(b == 0x7F ? '?' : b + 0x40);
  u->width = 2 * kSingleStep;
}

// Tab, line ends and the other control bytes (the same in both encodings).
// False when b is none of them.
bool Control(const unsigned char* p, size_t avail, TextUnit* u) {
  unsigned b = p[0];
  if (b >= 0x20 && b != 0x7F) return false;
  u->glyphs = 0;
  u->width = 0;
  if (b == '\t') {
    u->kind = kUnitTab;
    u->length = 1;
  } else if (b == '\n') {
    u->kind = kUnitLineEnd;
    u->length = 1;
  } else if (b == '\r') {
    u->kind = kUnitLineEnd;
    u->length = avail >= 2 && p[1] == '\n' ? 2 : 1;
  } else {
    Caret(u, 1, b);
  }
  return true;
}

// Length of the valid UTF-8 sequence at p (shortest form, no surrogates, at
// most U+10FFFF), 0 when there is none; *cp gets its code point. need is set
// to the bytes the lead byte asks for.
int Utf8Sequence(const unsigned char* p, size_t avail, unsigned* cp, int* need) {
  unsigned b = p[0];
  unsigned lo = 0x80, hi = 0xBF;
  int n;
  if (b < 0x80) {
    *cp = b;
    *need = 1;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    *cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    *cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    *cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    *need = 1;
    return 0;
  }
  *need = n;
  for (int k = 1; k < n; ++k) {
    if (static_cast<size_t>(k) >= avail) return 0;
    unsigned c = p[k];
    if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return 0;
    *cp = *cp << 6 | (c & 0x3F);
  }
  return n;
}

// Characters that JIS X 0208 itself maps apart from the Windows table the
// filer's names use (Unicode's JIS0208.TXT, as glibc's SHIFT_JIS and EUC-JP
// convert them): the wave dash, the double bar, the minus, the cent, pound
// and not signs, and the em dash that texts write for the long dash. The
// Windows table knows only their full-width twins, so texts written through
// the JIS mapping (Japanese manual pages) would show the geta mark.
struct JisPoint {
  unsigned short unicode;
  unsigned short sjis;
};
const JisPoint kJisPoints[] = {
    {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
    {0x2016, 0x8161}, {0x2212, 0x817C}, {0x301C, 0x8160},
};

unsigned JisX0208Sjis(unsigned cp) {
  for (size_t i = 0; i < sizeof kJisPoints / sizeof kJisPoints[0]; ++i) {
    if (kJisPoints[i].unicode == cp) return kJisPoints[i].sjis;
  }
  return 0;
}

void DecodeUtf8(const unsigned char* p, size_t avail, TextUnit* u) {
  unsigned cp;
  int need;
  int n = Utf8Sequence(p, avail, &cp, &need);
  if (n == 0) {
    Missing(u, 1);
  } else if (cp < 0x80) {
    Single(u, 1, cp);
  } else if (cp < 0xA0 || cp > 0xFFFF) {
    Missing(u, n);  // C1 controls; nothing beyond U+FFFF has a Shift-JIS code
  } else if (unsigned jis = JisX0208Sjis(cp)) {
    Double(u, n, jis);
  } else {
    char one[4], sjis[4];
    for (int k = 0; k < n; ++k) one[k] = static_cast<char>(p[k]);
    one[n] = '\0';
    Utf8ToSjis(one, sjis);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
    if (s[0] == 0) {
      Missing(u, n);
    } else if (s[1] == 0) {
      Single(u, n, s[0]);  // half-width katakana
    } else {
      Double(u, n, static_cast<unsigned>(s[0]) << 8 | s[1]);
    }
  }
}

bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

void DecodeSjis(const unsigned char* p, size_t avail, TextUnit* u) {
  unsigned b = p[0];
  if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
    Single(u, 1, b);
  } else if (IsLead(b) && avail >= 2 && IsTrail(p[1])) {
    Double(u, 2, b << 8 | p[1]);
  } else {
    // A lead byte without its trail byte takes only itself: the byte after
    // it (a line end, say) is read on its own.
    Missing(u, 1);
  }
}

bool IsEuc(unsigned b) { return b >= 0xA1 && b <= 0xFE; }

// Bytes of the EUC-JP character at p: 2 for JIS X 0208 (and half-width
// katakana after 0x8E), 3 for JIS X 0212 after 0x8F; 0 when there is none.
// *need is what the first byte asks for.
int EucSequence(const unsigned char* p, size_t avail, int* need) {
  unsigned b = p[0];
  *need = b == 0x8F ? 3 : 2;
  if (static_cast<size_t>(*need) > avail) return 0;
  if (IsEuc(b) && IsEuc(p[1])) return 2;
  if (b == 0x8E && p[1] >= 0xA1 && p[1] <= 0xDF) return 2;
  if (b == 0x8F && IsEuc(p[1]) && IsEuc(p[2])) return 3;
  *need = 1;
  return 0;
}

void DecodeEuc(const unsigned char* p, size_t avail, TextUnit* u) {
  if (p[0] < 0x80) {
    Single(u, 1, p[0]);  // ASCII is itself in EUC-JP
    return;
  }
  int need;
  int n = EucSequence(p, avail, &need);
  if (n == 0) {
    Missing(u, 1);
  } else if (p[0] == 0x8E) {
    Single(u, 2, p[1]);
  } else if (n == 3) {
    Missing(u, 3);  // JIS X 0212: no Shift-JIS code
  } else {
    // JIS row and cell to Shift-JIS, the arithmetic both encodings share.
    unsigned j1 = p[0] - 0x80, j2 = p[1] - 0x80;
    unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    Double(u, 2, s1 << 8 | s2);
  }
}

// Characters past ASCII in a sample, as one encoding reads it.
struct Tally {
  long good;
  long bad;
};

// Nearly all valid: at most one bad character in 16.
bool Fits(const Tally& t) { return t.good > 0 && t.bad * 16 <= t.good; }

}  // namespace

int DetectEncoding(const unsigned char* p, size_t n, bool whole, int* bom) {
  *bom = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    *bom = 3;
    return kEncodingUtf8;
  }
  Tally utf8 = {0, 0}, euc = {0, 0};
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    unsigned cp;
    int need;
    int len = Utf8Sequence(p + i, n - i, &cp, &need);
    if (len > 0) {
      ++utf8.good;
      i += static_cast<size_t>(len);
      continue;
    }
    // Cut by the end of the sample, not of the file: not counted.
    if (!whole && need > 1 && i + need > n) {
      size_t k = 1;
      while (i + k < n && p[i + k] >= 0x80 && p[i + k] <= 0xBF) ++k;
      if (i + k == n) break;
    }
    // One bad character: its lead and the continuation bytes after it.
    ++utf8.bad;
    ++i;
    for (int k = 0; k < 3 && i < n && p[i] >= 0x80 && p[i] <= 0xBF; ++k) ++i;
  }
  // Nothing bad at all (ASCII alone, or only a character cut by the end of
  // the sample) reads as UTF-8 too.
  if (Fits(utf8) || utf8.bad == 0) return kEncodingUtf8;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    int need;
    int len = EucSequence(p + i, n - i, &need);
    if (len > 0) {
      ++euc.good;
      i += static_cast<size_t>(len);
      continue;
    }
    if (!whole && i + need > n) break;
    ++euc.bad;
    ++i;
  }
  if (Fits(euc)) return kEncodingEucJp;
  return kEncodingSjis;
}

void DecodeUnit(int encoding, const unsigned char* p, size_t avail, TextUnit* u) {
  if (Control(p, avail, u)) return;
  if (encoding == kEncodingUtf8) {
    DecodeUtf8(p, avail, u);
  } else if (encoding == kEncodingEucJp) {
    DecodeEuc(p, avail, u);
  } else {
    DecodeSjis(p, avail, u);
  }
}

const char* EncodingName(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return "UTF-8";
    case kEncodingEucJp: return "EUC";
    case kEncodingSjis: return "SJIS";
    default: return "ASCII";
  }
}
