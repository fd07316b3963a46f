// A text file laid out in screen lines: read through a window of bounded
// size at any offset, wrapped at the screen edge, and an index of line
// starts kept as the reader goes, so a file of any size opens and pages
// without reading more than the lines shown.
#pragma once

#include <stddef.h>

#include "viewer/text_decode.h"

// The text's bytes: a file read through a window, or bytes in memory.
struct TextSource {
  int fd;                      // -1: the bytes are mem
  const unsigned char* mem;
  long long size;              // bytes of the file (a file that shrinks ends sooner)
  long long start;             // first byte of the text: after a byte order mark
  int encoding;                // kEncodingUndecided until the first byte past ASCII
  unsigned char* window;       // the caller's buffer
  size_t windowCap;
  long long windowOff;
  size_t windowLen;
  bool failed;                 // a read failed: the text cannot go on
  // ISO-2022-JP: the mode in force where the last line laid out ended, so
  // the next line starts in it without looking back for an escape.
  long long modeOff;
  int mode;
  int lineWidth;               // pixels a screen line may take: kLineWidth or kWideLineWidth
};

// Sets up a source over fd (or mem when fd is -1) of size bytes and reads
// the first window. A byte order mark gives UTF-8 or UTF-16 at once; else the
// encoding is found from the bytes that follow the first byte past ASCII (up
// to 16 KB of them), or an escape into JIS X 0208 (ISO-2022-JP), when the
// layout reaches it: the reader only ever goes on from the start, so all
// before it was ASCII, the same in all of them, and a long English head does
// not hide a Shift-JIS body. False when the read fails.
bool OpenSource(TextSource* s, int fd, const unsigned char* mem, long long size, unsigned char* window, size_t cap);
// The bytes at off: *avail of them are there (at least min(want, size - off)
// when want fits the window). NULL when a read failed.
const unsigned char* SourceBytes(TextSource* s, long long off, size_t want, size_t* avail);

// One screen line: its glyphs and where they stand. Wrapped, a line is the
// screen's width (53 half-width glyphs); with wrapping off it runs on to
// kWideLineWidth (200), a longer line going on in the next.
const int kLineWidth = 320;
const int kWideLineWidth = 1200;
const int kLineGlyphs = kWideLineWidth / 6 + 8;
struct ViewLine {
  int count;
  unsigned short code[kLineGlyphs];  // single byte (< 0x100) or double-byte code
  short x[kLineGlyphs];
  bool runStart[kLineGlyphs];        // the first glyph after a tab (or of the line)
};

// Lays out the screen line that starts at off (< size) into line (may be
// NULL); returns where the next one starts, or -1 when a read failed. A line
// end that follows a full line belongs to it, and so do the spaces at its
// end. Latin words are not cut: one that does not fit goes to the next line
// whole (one longer than a line is cut); Japanese text breaks anywhere
// except before a closing mark or small kana and after an opening bracket.
long long LayoutLine(TextSource* s, long long off, ViewLine* line);
// ISO-2022-JP: the mode in force at off, from the last escape at most
// kModeScan bytes before it (ASCII when there is none); *pairsFrom gets
// where the latest run of two-byte characters before off starts, so a place
// entered inside one can be put on a character's first byte. -1 when a read
// failed.
const long long kModeScan = 8192;
int ModeAt(TextSource* s, long long off, long long* pairsFrom);

// Starts of screen lines, as the reader reaches them: line k * stride at
// slot k. When the slots are full every other one is dropped and the stride
// doubles, so the index stays within its slots for any file.
const int kIndexSlots = 32768;
struct LineIndex {
  long long offs[kIndexSlots];
  int count;
  unsigned long stride;
};
void IndexReset(LineIndex* x, long long start);
// Records that screen line `line` starts at off (kept when it is the next
// slot's line).
void IndexNote(LineIndex* x, unsigned long line, long long off);
// The nearest recorded line at or before `line`.
void IndexNearest(const LineIndex* x, unsigned long line, unsigned long* at, long long* off);
