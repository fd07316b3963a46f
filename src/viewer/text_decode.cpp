#include "viewer/text_decode.h"

#include "display/sjis.h"
#include "display/text.h"
#include "viewer/half_font.h"

// Windows-1252's 0x80-0x9F (0: undefined there).
const unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

unsigned Cp1252CodePoint(unsigned b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

unsigned Cp1252Byte(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  for (unsigned i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return 0x80 + i;
  return 0;
}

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
  u->width = GlyphWidth(b);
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
  u->width = GlyphWidth(u->code[0]) + GlyphWidth(u->code[1]);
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

// Latin letters without a glyph in the atlas show their base letter (an
// accent dropped reads better than the geta mark): U+00C0 to U+00FF.
const char* const kLatinBase[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "Th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y",
};

struct LatinExtra {
  unsigned short unicode;
  char base[3];
};
// The letters of Windows-1252's upper half beyond Latin-1, and its dashes.
const LatinExtra kLatinExtras[] = {
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0160, "S"}, {0x0161, "s"}, {0x0178, "Y"}, {0x017D, "Z"},
    {0x017E, "z"},  {0x0192, "f"},  {0x02C6, "^"}, {0x02DC, "~"}, {0x2013, "-"}, {0x201A, ","},
    {0x201E, ",,"}, {0x2022, "*"},  {0x2039, "<"}, {0x203A, ">"}, {0x20AC, "E"}, {0x2122, "TM"},
    {0x00A1, "!"},  {0x00AB, "<<"}, {0x00BB, ">>"}, {0x00BF, "?"}, {0x00A0, " "},
};

// The base letters of a Latin character, or NULL.
const char* LatinBase(unsigned cp) {
  if (cp >= 0xC0 && cp <= 0xFF) return kLatinBase[cp - 0xC0][0] != '\0' ? kLatinBase[cp - 0xC0] : NULL;
  for (size_t i = 0; i < sizeof kLatinExtras / sizeof kLatinExtras[0]; ++i) {
    if (kLatinExtras[i].unicode == cp) return kLatinExtras[i].base;
  }
  return NULL;
}


// The half-width key of a Latin character past ASCII (its Windows-1252
// byte after kLatinKey), 0 when it has no half-width glyph.
unsigned LatinKey(unsigned cp) {
  unsigned b = Cp1252Byte(cp);
  return b != 0 && HasHalfGlyph(kLatinKey + b) ? kLatinKey + b : 0;
}

// A code point past ASCII, taking length bytes of the file.
void CodePoint(TextUnit* u, int length, unsigned cp) {
  if (cp < 0x80) {
    Single(u, length, cp);
    return;
  }
  // Latin letters and signs half-width where there is a glyph: the width of
  // the ASCII around them.
  if (unsigned key = cp <= 0x20AC ? LatinKey(cp) : 0) {
    Single(u, length, key);
    return;
  }
  if (cp < 0xA0 || cp > 0xFFFF) {
    Missing(u, length);  // C1 controls; nothing beyond U+FFFF has a Shift-JIS code
    return;
  }
  if (unsigned jis = JisX0208Sjis(cp)) {
    Double(u, length, jis);
    return;
  }
  const unsigned sjis = CodePointSjis(cp);
  if (sjis != 0 && sjis < 0x100) {
    Single(u, length, sjis);  // half-width katakana
  } else if (sjis != 0) {
    Double(u, length, sjis);
  } else if (const char* base = LatinBase(cp)) {
    Single(u, length, static_cast<unsigned char>(base[0]));
    if (base[1] != '\0') {
      u->glyphs = 2;
      u->code[1] = static_cast<unsigned char>(base[1]);
      u->width += GlyphWidth(u->code[1]);
    }
  } else {
    Missing(u, length);
  }
}

void DecodeUtf8(const unsigned char* p, size_t avail, TextUnit* u) {
  unsigned cp;
  int need;
  int n = Utf8Sequence(p, avail, &cp, &need);
  if (n == 0) {
    Missing(u, 1);
  } else {
    CodePoint(u, n, cp);
  }
}

void DecodeLatin1(const unsigned char* p, TextUnit* u) {
  unsigned b = p[0];
  unsigned cp = Cp1252CodePoint(b);
  if (cp == 0) {
    Missing(u, 1);
  } else {
    CodePoint(u, 1, cp);
  }
}

// One UTF-16 code unit (two for a surrogate pair) of either byte order.
void DecodeUtf16(const unsigned char* p, size_t avail, bool be, TextUnit* u) {
  if (avail < 2) {
    Missing(u, static_cast<int>(avail));  // an odd last byte
    return;
  }
  unsigned c = be ? static_cast<unsigned>(p[0]) << 8 | p[1] : static_cast<unsigned>(p[1]) << 8 | p[0];
  if (c < 0x20 || c == 0x7F) {
    u->glyphs = 0;
    u->width = 0;
    u->length = 2;
    if (c == '\t') {
      u->kind = kUnitTab;
    } else if (c == '\n') {
      u->kind = kUnitLineEnd;
    } else if (c == '\r') {
      u->kind = kUnitLineEnd;
      unsigned next = avail >= 4 ? (be ? static_cast<unsigned>(p[2]) << 8 | p[3] : static_cast<unsigned>(p[3]) << 8 | p[2]) : 0;
      if (next == '\n') u->length = 4;
    } else {
      Caret(u, 2, c);
    }
    return;
  }
  if (c >= 0xD800 && c <= 0xDBFF && avail >= 4) {
    unsigned lo = be ? static_cast<unsigned>(p[2]) << 8 | p[3] : static_cast<unsigned>(p[3]) << 8 | p[2];
    if (lo >= 0xDC00 && lo <= 0xDFFF) {
      Missing(u, 4);  // beyond U+FFFF: no Shift-JIS code
      return;
    }
  }
  if (c >= 0xD800 && c <= 0xDFFF) {
    Missing(u, 2);
    return;
  }
  CodePoint(u, 2, c);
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

// JIS row and cell (each 0x21-0x7E) to their Shift-JIS code.
unsigned JisToSjis(unsigned j1, unsigned j2) {
  unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  unsigned s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return s1 << 8 | s2;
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
    Double(u, 2, JisToSjis(p[0] - 0x80u, p[1] - 0x80u));
  }
}

bool IsJisByte(unsigned b) { return b >= 0x21 && b <= 0x7E; }

int DecodeIso2022(int mode, const unsigned char* p, size_t avail, TextUnit* u) {
  int next = mode;
  int n = JisEscape(p, avail, &next);
  // SO and SI: half-width katakana in and out, as some mailers write them.
  if (n == 0 && (p[0] == 0x0E || p[0] == 0x0F)) {
    n = 1;
    next = p[0] == 0x0E ? kJisKana : kJisAscii;
  }
  if (n > 0) {
    u->kind = kUnitGlyphs;
    u->length = n;
    u->glyphs = 0;
    u->width = 0;
    return next;
  }
  if (Control(p, avail, u)) return mode;
  unsigned b = p[0];
  if (b >= 0x80) {
    Missing(u, 1);
  } else if (mode == kJisKana) {
    if (b >= 0x21 && b <= 0x5F) {
      Single(u, 1, b + 0x80);
    } else {
      Single(u, 1, b);
    }
  } else if (mode == kJisDouble || mode == kJisOther) {
    if (avail >= 2 && IsJisByte(b) && IsJisByte(p[1])) {
      if (mode == kJisDouble) {
        Double(u, 2, JisToSjis(b, p[1]));
      } else {
        Missing(u, 2);
      }
    } else {
      Missing(u, 1);
    }
  } else {
    Single(u, 1, b);
  }
  return mode;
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
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    *bom = 2;
    return p[0] == 0xFF ? kEncodingUtf16Le : kEncodingUtf16Be;
  }
  Tally utf8 = {0, 0}, euc = {0, 0}, sjis = {0, 0};
  bool high = false, jis = false;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      int mode = -1;
      if (p[i] == 0x1B && JisEscape(p + i, n - i, &mode) > 0 && mode == kJisDouble) jis = true;
      ++i;
      continue;
    }
    high = true;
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
  if (!high && jis) return kEncodingIso2022Jp;
  // Nothing bad at all (ASCII alone, or only a character cut by the end of
  // the sample) reads as UTF-8 too.
  if (Fits(utf8) || utf8.bad == 0) return kEncodingUtf8;
  // The runs of bytes past ASCII: half-width katakana alone (0xA1-0xDF) is
  // Shift-JIS unless the pairs they make are mostly EUC-JP's kana rows;
  // Windows-1252's accented letters mostly stand alone among ASCII.
  long runs = 0, longRuns = 0, latinAlone = 0, undefined = 0, pairs = 0, kanaPairs = 0;
  bool kanaOnly = true;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && p[j] >= 0x80) {
      unsigned b = p[j];
      if (b < 0xA1 || b > 0xDF) kanaOnly = false;
      if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) ++undefined;
      if ((j - i) % 2 == 0 && j + 1 < n && p[j + 1] >= 0x80) {
        ++pairs;
        if (b == 0xA4 || b == 0xA5) ++kanaPairs;
      }
      ++j;
    }
    ++runs;
    if (j - i >= 3) ++longRuns;
    if (j - i == 1 && p[i] >= 0xC0 && p[i] != 0xD7 && p[i] != 0xF7) ++latinAlone;
    i = j;
  }
  if (kanaOnly && kanaPairs * 2 < pairs + 1) return kEncodingSjis;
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
  for (size_t i = 0; i < n;) {
    unsigned b = p[i];
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
      if (b >= 0x80) ++sjis.good;
      ++i;
    } else if (IsLead(b) && i + 1 < n && IsTrail(p[i + 1])) {
      ++sjis.good;
      i += 2;
    } else if (IsLead(b) && i + 1 == n && !whole) {
      break;
    } else {
      ++sjis.bad;
      ++i;
    }
  }
  // One byte alone is too little to tell.
  bool latin = runs >= 2 && undefined * 16 <= runs && longRuns * 16 <= runs &&
               ((latinAlone * 2 > runs && latinAlone >= 2) || !Fits(sjis));
  return latin ? kEncodingLatin1 : kEncodingSjis;
}

int JisEscape(const unsigned char* p, size_t avail, int* mode) {
  if (avail < 3 || p[0] != 0x1B) return 0;
  if (p[1] == '(' && (p[2] == 'B' || p[2] == 'J')) {
    *mode = kJisAscii;
    return 3;
  }
  if (p[1] == '(' && p[2] == 'I') {
    *mode = kJisKana;
    return 3;
  }
  if (p[1] == '$' && (p[2] == '@' || p[2] == 'B')) {
    *mode = kJisDouble;
    return 3;
  }
  if (p[1] == '$' && p[2] == 'A') {
    *mode = kJisOther;
    return 3;
  }
  if (p[1] == '$' && p[2] == '(' && avail >= 4 && p[3] >= 0x40 && p[3] <= 0x7E) {
    *mode = p[3] == 'B' ? kJisDouble : kJisOther;  // ESC $ ( D: JIS X 0212
    return 4;
  }
  if (p[1] == '&' && p[2] == '@') return 3;  // announces JIS X 0208-1990: no change
  return 0;
}

int DecodeUnitIn(int encoding, int mode, const unsigned char* p, size_t avail, TextUnit* u) {
  if (encoding == kEncodingIso2022Jp) return DecodeIso2022(mode, p, avail, u);
  if (encoding == kEncodingUtf16Le || encoding == kEncodingUtf16Be) {
    DecodeUtf16(p, avail, encoding == kEncodingUtf16Be, u);
    return mode;
  }
  if (Control(p, avail, u)) return mode;
  if (encoding == kEncodingUtf8) {
    DecodeUtf8(p, avail, u);
  } else if (encoding == kEncodingEucJp) {
    DecodeEuc(p, avail, u);
  } else if (encoding == kEncodingLatin1) {
    DecodeLatin1(p, u);
  } else {
    DecodeSjis(p, avail, u);
  }
  return mode;
}

void DecodeUnit(int encoding, const unsigned char* p, size_t avail, TextUnit* u) {
  DecodeUnitIn(encoding, kJisAscii, p, avail, u);
}

unsigned VoicedKana(unsigned kana, unsigned mark) {
  if (mark == 0xDE && kana == 0xB3) return 0x8394;  // ｳﾞ: ヴ
  bool voiced = (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE);
  bool semi = kana >= 0xCA && kana <= 0xCE;
  if ((mark == 0xDE && voiced) || (mark == 0xDF && semi)) return SingleByteTwin(static_cast<unsigned char>(kana)) + (mark == 0xDE ? 1 : 2);
  return 0;
}

bool NoLineStart(unsigned code) {
  static const unsigned short kCodes[] = {
      0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152,
      0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172,
      0x8174, 0x8176, 0x8178, 0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3,
      0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E,
      0x8395, 0x8396,
  };
  if (code < 0x100) return code == 0xA1 || code == 0xA3 || code == 0xA4 || (code >= 0xA7 && code <= 0xB0) ||
                           code == 0xDE || code == 0xDF;
  for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i)
    if (kCodes[i] == code) return true;
  return false;
}

bool NoLineEnd(unsigned code) {
  static const unsigned short kCodes[] = {0x8165, 0x8167, 0x8169, 0x816B, 0x816D, 0x816F,
                                          0x8171, 0x8173, 0x8175, 0x8177, 0x8179};
  if (code < 0x100) return code == 0xA2;
  for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i)
    if (kCodes[i] == code) return true;
  return false;
}

int TabStop() { return 8 * GlyphWidth(' '); }

const char* EncodingName(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return "UTF-8";
    case kEncodingEucJp: return "EUC";
    case kEncodingSjis: return "SJIS";
    case kEncodingLatin1: return "CP1252";
    case kEncodingUtf16Le: return "UTF-16LE";
    case kEncodingUtf16Be: return "UTF-16BE";
    case kEncodingIso2022Jp: return "JIS";
    default: return "ASCII";
  }
}
