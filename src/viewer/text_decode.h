// A text file's bytes as the viewer shows them: the encoding found by itself
// (UTF-8, UTF-16 with a byte order mark, EUC-JP, ISO-2022-JP, Windows-1252,
// else Shift-JIS) or chosen, one unit at a time, each unit drawn as
// Shift-JIS glyphs of the atlas. Nothing here draws or reads a file.
#pragma once

#include <stddef.h>

#include "viewer/half_font.h"

const int kEncodingUtf8 = 0;
const int kEncodingSjis = 1;
// Only ASCII so far: the same in all; found at the first other byte.
const int kEncodingUndecided = 2;
const int kEncodingEucJp = 3;
// Windows-1252: Latin-1 with its printable 0x80-0x9F.
const int kEncodingLatin1 = 4;
const int kEncodingUtf16Le = 5;
const int kEncodingUtf16Be = 6;
// ISO-2022-JP (old mail and news): escape sequences switch between ASCII,
// JIS X 0208 and half-width katakana.
const int kEncodingIso2022Jp = 7;
const int kEncodings = 8;

// The modes of ISO-2022-JP.
const int kJisAscii = 0;
const int kJisDouble = 1;  // JIS X 0208 (ESC $ B, ESC $ @)
const int kJisKana = 2;    // half-width katakana (ESC ( I)
const int kJisOther = 3;   // a set without glyphs here (JIS X 0212): shown as the geta mark

// Pixels a glyph takes: single-byte characters and Latin letters with a
// half-width glyph (viewer/half_font.h) 6, those without one keep the
// renderer's 10-pixel step; double-byte glyphs take their whole 12-pixel
// cell, so kanji never overlap.
const int kSingleStep = 10;
const int kDoubleStep = 12;
// The pixels of a glyph code as DecodeUnit gives it: a single byte (< 0x100),
// a half-width Latin key (kLatinKey + byte, < 0x200) or a double-byte code.
inline int GlyphWidth(unsigned code) {
  if (HasHalfGlyph(code)) return kHalfStep;
  return code < 0x100 ? kSingleStep : kDoubleStep;
}
// Tab stops every 8 single-byte characters: 48 pixels with half-width
// glyphs, else 80.
int TabStop();

// What a unit is.
const int kUnitGlyphs = 0;   // one or two glyphs (a character, a caret pair, the geta mark)
const int kUnitTab = 1;      // a tab: blank up to the next stop
const int kUnitLineEnd = 2;  // LF, CR LF or CR

struct TextUnit {
  int kind;
  int length;  // bytes of the file it takes, at least 1
  int glyphs;  // 0, 1 or 2
  unsigned short code[2];  // each glyph: a single byte (< 0x100), a half-width
                           // Latin key (< 0x200) or a double-byte code
  int width;   // pixels, for kUnitGlyphs: the glyphs' GlyphWidth together
};

// n bytes of a file and whether they run to its end: a byte order mark gives
// UTF-8 or UTF-16; an escape into JIS X 0208 with no byte past ASCII
// ISO-2022-JP; else the sample's characters past ASCII are counted as each
// encoding reads them, valid and not (a character cut by the end of a sample
// that is not the end of the file is not counted): UTF-8 when nearly all are
// valid UTF-8, so a few bad bytes do not make a UTF-8 text mojibake; bytes
// that are all half-width katakana are Shift-JIS; then EUC-JP likewise;
// Windows-1252 when its bytes stand alone among ASCII as accented letters
// do (or Shift-JIS cannot read them) and none is undefined there; anything
// else Shift-JIS. *bom is set to the bytes of the mark (0, 2 or 3).
int DetectEncoding(const unsigned char* p, size_t n, bool whole, int* bom);

// The unit at p. avail bytes are there; fewer than 4 only at the end of the
// text. Control bytes show as a caret and a letter (^A, ^? for DEL), bytes
// that form no character of the encoding, and characters without a glyph,
// as the geta mark, one mark per byte taken.
void DecodeUnit(int encoding, const unsigned char* p, size_t avail, TextUnit* u);
// The same in a stateful encoding (ISO-2022-JP): mode is the mode in force at
// p, and the mode after the unit is returned (an escape sequence is a unit
// of no glyphs and no width). Other encodings return mode as it was.
int DecodeUnitIn(int encoding, int mode, const unsigned char* p, size_t avail, TextUnit* u);
// The ISO-2022-JP escape sequence at p (avail bytes): its length, and *mode
// the mode it selects; 0 when p holds none.
int JisEscape(const unsigned char* p, size_t avail, int* mode);

// The full-width kana of a half-width katakana (0xA6-0xDD) and the voiced
// (0xDE) or semi-voiced (0xDF) mark after it, 0 when they make none: so the
// pair takes one cell.
unsigned VoicedKana(unsigned kana, unsigned mark);
// Japanese line breaking, by the glyph's code: a closing mark, a small kana
// or a prolonged sound mark does not start a line; an opening bracket does
// not end one.
bool NoLineStart(unsigned code);
bool NoLineEnd(unsigned code);

// The encoding's name for the status row: "UTF-8", "SJIS", "EUC", "CP1252",
// "UTF-16LE", "UTF-16BE", "JIS" ("ASCII" while undecided).
const char* EncodingName(int encoding);

// Windows-1252: the code point of a byte (0 where it has none), and the byte
// of a code point (0 where it has none).
unsigned Cp1252CodePoint(unsigned b);
unsigned Cp1252Byte(unsigned cp);
