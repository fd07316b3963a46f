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

}  // namespace

int DetectEncoding(const unsigned char* p, size_t n, bool whole, int* bom) {
  *bom = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    *bom = 3;
    return kEncodingUtf8;
  }
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    unsigned cp;
    int need;
    int len = Utf8Sequence(p + i, n - i, &cp, &need);
    if (len == 0) {
      // Cut by the end of the sample, not of the file: judged on what is there.
      if (!whole && need > 1 && i + need > n) {
        size_t k = 1;
        while (i + k < n && p[i + k] >= 0x80 && p[i + k] <= 0xBF) ++k;
        if (i + k == n) return kEncodingUtf8;
      }
      return kEncodingSjis;
    }
    i += static_cast<size_t>(len);
  }
  return kEncodingUtf8;
}

void DecodeUnit(int encoding, const unsigned char* p, size_t avail, TextUnit* u) {
  if (Control(p, avail, u)) return;
  if (encoding == kEncodingUtf8) {
    DecodeUtf8(p, avail, u);
  } else {
    DecodeSjis(p, avail, u);
  }
}
