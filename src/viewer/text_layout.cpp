#include "viewer/text_layout.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "viewer/half_font.h"

namespace {

// The bytes a unit can take, at most.
const size_t kUnitMax = 4;
// The bytes the encoding is found from.
const size_t kSample = 16384;

// Reads cap bytes (fewer at the end) at off into the window.
bool FillWindow(TextSource* s, long long off) {
  s->windowOff = off;
  s->windowLen = 0;
  long long left = s->size - off;
  size_t want = left < static_cast<long long>(s->windowCap) ? static_cast<size_t>(left) : s->windowCap;
  if (s->fd < 0) {
    memcpy(s->window, s->mem + off, want);
    s->windowLen = want;
    return true;
  }
  if (lseek(s->fd, static_cast<off_t>(off), SEEK_SET) == static_cast<off_t>(-1)) return false;
  while (s->windowLen < want) {
    ssize_t n = read(s->fd, s->window + s->windowLen, want - s->windowLen);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The file became shorter since it was opened: it ends here now.
    if (n == 0) {
      s->size = off + static_cast<long long>(s->windowLen);
      break;
    }
    s->windowLen += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool OpenSource(TextSource* s, int fd, const unsigned char* mem, long long size, unsigned char* window, size_t cap) {
  s->fd = fd;
  s->mem = mem;
  s->size = size;
  s->start = 0;
  s->encoding = kEncodingUtf8;
  s->window = window;
  s->windowCap = cap;
  s->windowOff = 0;
  s->windowLen = 0;
  s->failed = false;
  s->modeOff = -1;
  s->mode = kJisAscii;
  s->lineWidth = kLineWidth;
  if (!FillWindow(s, 0)) {
    s->failed = true;
    return false;
  }
  // Only a byte order mark is looked for now.
  int bom = 0;
  int found = DetectEncoding(s->window, s->windowLen < 3 ? s->windowLen : 3, false, &bom);
  s->start = bom;
  s->encoding = bom > 0 ? found : kEncodingUndecided;
  return true;
}

namespace {

// The first byte past ASCII is at off: the encoding is found from there.
bool Decide(TextSource* s, long long off) {
  size_t avail = 0;
  const unsigned char* p = SourceBytes(s, off, kSample, &avail);
  if (p == NULL) return false;
  size_t n = avail < kSample ? avail : kSample;
  int bom;
  s->encoding = DetectEncoding(p, n, off + static_cast<long long>(n) >= s->size, &bom);
  return true;
}

}  // namespace

const unsigned char* SourceBytes(TextSource* s, long long off, size_t want, size_t* avail) {
  if (s->failed) return NULL;
  long long end = s->windowOff + static_cast<long long>(s->windowLen);
  bool inside = off >= s->windowOff && off <= end;
  bool enough = inside && (end - off >= static_cast<long long>(want) || end >= s->size);
  if (!enough && !FillWindow(s, off)) {
    s->failed = true;
    return NULL;
  }
  *avail = static_cast<size_t>(s->windowOff + static_cast<long long>(s->windowLen) - off);
  return s->window + (off - s->windowOff);
}

int ModeAt(TextSource* s, long long off, long long* pairsFrom) {
  *pairsFrom = off;
  long long lo = off - kModeScan < s->start ? s->start : off - kModeScan;
  if (off <= lo) return kJisAscii;
  size_t avail = 0;
  const unsigned char* p = SourceBytes(s, lo, static_cast<size_t>(off - lo), &avail);
  if (p == NULL) return -1;
  long long n = static_cast<long long>(avail) < off - lo ? static_cast<long long>(avail) : off - lo;
  bool single = false;
  for (long long i = n - 1; i >= 0; --i) {
    unsigned b = p[i];
    int mode = -1;
    if (b == 0x1B) {
      // ESC & @ only announces a revision: it sets no mode.
      int len = JisEscape(p + i, static_cast<size_t>(n - i), &mode);
      if (len > 0 && mode >= 0) {
        if (!single) *pairsFrom = lo + i + len;
        return mode;
      }
    }
    if (b == 0x0E || b == 0x0F) {
      if (!single) *pairsFrom = lo + i + 1;
      return b == 0x0E ? kJisKana : kJisAscii;
    }
    // A control byte or one past ASCII stands alone in every mode.
    if (!single && (b < 0x21 || b >= 0x7F)) {
      single = true;
      *pairsFrom = lo + i + 1;
    }
  }
  if (single || n < 2) return kJisAscii;
  // No escape within reach, in a line of printable bytes alone: two-byte
  // characters when the kana rows (0x24, 0x25) stand first in many pairs.
  long votes[2] = {0, 0};
  for (long long i = 0; i < n; ++i)
    if (p[i] == 0x24 || p[i] == 0x25) ++votes[i % 2];
  if ((votes[0] + votes[1]) * 8 < n) return kJisAscii;
  *pairsFrom = lo + (votes[1] > votes[0] ? 1 : 0);
  return kJisDouble;
}

namespace {

// A glyph of a Latin word: lines break between words, not inside one.
inline bool WordCode(unsigned c) { return c < kHalfKeys && ((c > 0x20 && c < 0x7F) || c >= kLatinKey + 0x80); }
bool WordGlyph(const TextUnit& u) { return u.kind == kUnitGlyphs && u.glyphs > 0 && WordCode(u.code[0]); }

bool SpaceUnit(const TextUnit& u) { return u.kind == kUnitGlyphs && u.glyphs == 1 && u.code[0] == ' '; }

// Whether the word that goes on at off (mode in force there), `width`
// pixels of it already placed, is wider than a whole line: 1 yes, 0 no, -1
// when a read failed. It reads no further than a line's width.
int WordOverLine(TextSource* s, long long off, int mode, int width) {
  while (off < s->size) {
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, off, 2 * kUnitMax, &avail);
    if (p == NULL) return -1;
    if (avail == 0) break;
    TextUnit u;
    mode = DecodeUnitIn(s->encoding, mode, p, avail, &u);
    if (!WordGlyph(u)) break;
    width += u.width;
    if (width > s->lineWidth) return 1;
    off += u.length;
  }
  return 0;
}

}  // namespace

long long LayoutLine(TextSource* s, long long off, ViewLine* line) {
  const int lineWidth = s->lineWidth;
  const int tabStop = TabStop();
  int x = 0;
  int count = 0;
  bool afterTab = true;
  int mode = kJisAscii;
  if (s->encoding == kEncodingIso2022Jp) {
    long long pairs;
    mode = off == s->modeOff ? s->mode : ModeAt(s, off, &pairs);
    if (mode < 0) return -1;
  }
  // The glyph unit placed last: where it starts, the glyphs and mode before
  // it, its code; so a line break can take it down to the next line.
  long long lastOff = -1;
  int lastCount = 0, lastMode = mode, lastX = 0;
  unsigned lastCode = 0;
  bool lastWord = false;
  // Where the Latin word being placed starts: a word that does not fit goes
  // down from there. Noted once a word, at its first letter, so Japanese
  // text pays nothing for it.
  long long wordOff = -1;
  int wordCount = 0, wordMode = mode, wordX = 0;
  // The glyph before the word (0: a space, a tab or none), and the place
  // before that glyph: where the break goes when it opens a bracket.
  unsigned wordCode = 0;
  long long openOff = -1;
  int openCount = 0, openMode = mode, openX = 0;
  // The line is full and a space did not fit: spaces and a line end after
  // it still belong to it, unseen (a line's worth of them at most, so a
  // file of spaces is laid out a screen line at a time too).
  bool hanging = false;
  int hung = 0;
  while (off < s->size) {
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, off, 2 * kUnitMax, &avail);
    if (p == NULL) return -1;
    if (avail == 0) break;  // the file ended sooner
    if (s->encoding == kEncodingUndecided && p[0] >= 0x80) {
      if (!Decide(s, off)) return -1;
      p = SourceBytes(s, off, 2 * kUnitMax, &avail);
      if (p == NULL) return -1;
    }
    // An escape of ISO-2022-JP decides it: all before was ASCII, laid out
    // the same in it.
    int escaped;
    if (s->encoding == kEncodingUndecided && p[0] == 0x1B && JisEscape(p, avail, &escaped) > 0) {
      s->encoding = kEncodingIso2022Jp;
    }
    TextUnit u;
    int before = mode;
    mode = DecodeUnitIn(s->encoding, mode, p, avail, &u);
    // A half-width katakana and its voiced mark: one cell, the full-width kana.
    if (u.kind == kUnitGlyphs && u.glyphs == 1 && u.code[0] >= 0xB3 && u.code[0] <= 0xCE &&
        avail > static_cast<size_t>(u.length)) {
      TextUnit mark;
      int after = DecodeUnitIn(s->encoding, mode, p + u.length, avail - u.length, &mark);
      unsigned voiced = mark.kind == kUnitGlyphs && mark.glyphs == 1 ? VoicedKana(u.code[0], mark.code[0]) : 0;
      if (voiced != 0) {
        u.code[0] = static_cast<unsigned short>(voiced);
        u.width = kDoubleStep;
        u.length += mark.length;
        mode = after;
      }
    }
    if (u.kind == kUnitLineEnd) {
      off += u.length;
      break;
    }
    if (hanging) {
      if (!SpaceUnit(u) || ++hung > kLineGlyphs) {
        mode = before;
        break;
      }
      off += u.length;
      continue;
    }
    int width = u.kind == kUnitTab ? tabStop - x % tabStop : u.width;
    if (x + width > lineWidth && x > 0) {
      bool word = WordGlyph(u);
      if (SpaceUnit(u)) {
        // A space at the line's end is not carried to the next one.
        hanging = true;
        off += u.length;
        continue;
      }
      // Japanese line breaking: a closing mark or small kana does not start
      // the next line, an opening bracket does not end this one; the glyph
      // placed last goes down with it (never the line's only one). A Latin
      // word goes down whole, and a closing mark with it.
      bool noStart = u.kind == kUnitGlyphs && u.glyphs == 1 && NoLineStart(u.code[0]);
      // No break after an opening bracket: before it.
      if (wordCode != 0 && NoLineEnd(wordCode)) {
        wordOff = openOff;
        wordCount = openCount;
        wordMode = openMode;
        wordX = openX;
      }
      // A word wider than a whole line is cut where this one ends instead.
      int over = lastWord && word && wordOff >= 0 && wordCount > 0 ? WordOverLine(s, off, before, x - wordX) : 0;
      if (over < 0) return -1;
      if (lastWord && (word || noStart) && wordOff >= 0 && wordCount > 0 && over == 0) {
        off = wordOff;
        count = wordCount;
        mode = wordMode;
      } else if (lastOff >= 0 && lastCount > 0 && (noStart || NoLineEnd(lastCode))) {
        off = lastOff;
        count = lastCount;
        mode = lastMode;
      } else {
        mode = before;
      }
      break;
    }
    if (u.kind == kUnitTab) {
      afterTab = true;
      lastOff = -1;
      lastWord = false;
    } else if (u.glyphs > 0) {
      bool word = WordCode(u.code[0]);
      if (word && !lastWord) {
        wordOff = off;
        wordCount = count;
        wordMode = before;
        wordX = x;
        wordCode = lastOff >= 0 && lastCode != ' ' ? lastCode : 0;
        openOff = lastOff;
        openCount = lastCount;
        openMode = lastMode;
        openX = lastX;
      }
      lastOff = off;
      lastCount = count;
      lastMode = before;
      lastX = x;
      lastCode = u.code[0];
      lastWord = word;
    }
    if (u.kind != kUnitTab) {
      int gx = x;
      for (int g = 0; g < u.glyphs && count < kLineGlyphs; ++g) {
        if (line != NULL) {
          line->code[count] = u.code[g];
          line->x[count] = static_cast<short>(gx);
          line->runStart[count] = afterTab;
        }
        if (u.glyphs > 1) gx += GlyphWidth(u.code[g]);
        afterTab = false;
        ++count;
      }
    }
    x += width;
    off += u.length;
  }
  if (line != NULL) line->count = count;
  s->modeOff = off;
  s->mode = mode;
  return off;
}

void IndexReset(LineIndex* x, long long start) {
  x->offs[0] = start;
  x->count = 1;
  x->stride = 1;
}

void IndexNote(LineIndex* x, unsigned long line, long long off) {
  if (line != static_cast<unsigned long>(x->count) * x->stride) return;
  if (x->count == kIndexSlots) {
    for (int k = 0; k < kIndexSlots / 2; ++k) x->offs[k] = x->offs[2 * k];
    x->count = kIndexSlots / 2;
    x->stride *= 2;
    if (line != static_cast<unsigned long>(x->count) * x->stride) return;
  }
  x->offs[x->count++] = off;
}

void IndexNearest(const LineIndex* x, unsigned long line, unsigned long* at, long long* off) {
  unsigned long k = line / x->stride;
  if (k >= static_cast<unsigned long>(x->count)) k = static_cast<unsigned long>(x->count) - 1;
  *at = k * x->stride;
  *off = x->offs[k];
}
