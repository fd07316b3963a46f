// A text file's bytes as the viewer shows them: the encoding found by itself
// (UTF-8, EUC-JP, else Shift-JIS), one unit at a time, each unit drawn as Shift-JIS
// glyphs of the atlas. Nothing here draws or reads a file.
#pragma once

#include <stddef.h>

const int kEncodingUtf8 = 0;
const int kEncodingSjis = 1;
// Only ASCII so far: the same in all; found at the first other byte.
const int kEncodingUndecided = 2;
const int kEncodingEucJp = 3;

// Pixels a glyph takes: single-byte characters keep the renderer's 10-pixel
// step; double-byte glyphs take their whole 12-pixel cell, so kanji never
// overlap.
const int kSingleStep = 10;
const int kDoubleStep = 12;
// Tab stops every 8 single-byte characters.
const int kTabStop = 80;

// What a unit is.
const int kUnitGlyphs = 0;   // one or two glyphs (a character, a caret pair, the geta mark)
const int kUnitTab = 1;      // a tab: blank up to the next stop
const int kUnitLineEnd = 2;  // LF, CR LF or CR

struct TextUnit {
  int kind;
  int length;  // bytes of the file it takes, at least 1
  int glyphs;  // 0, 1 or 2
  unsigned short code[2];  // each glyph: a single byte (< 0x100) or a double-byte code
  int width;   // pixels, for kUnitGlyphs
};

// n bytes of a file and whether they run to its end: a UTF-8 byte order
// mark gives UTF-8; else the sample's characters past ASCII are counted as
// each encoding reads them, valid and not (a character cut by the end of a
// sample that is not the end of the file is not counted): UTF-8 when nearly
// all are valid UTF-8, so a few bad bytes do not make a UTF-8 text mojibake;
// then EUC-JP likewise; anything else Shift-JIS. *bom is set to the bytes of
// the mark (0 or 3).
int DetectEncoding(const unsigned char* p, size_t n, bool whole, int* bom);

// The unit at p. avail bytes are there; fewer than 4 only at the end of the
// text. Control bytes show as a caret and a letter (^A, ^? for DEL), bytes
// that form no character of the encoding, and characters without a glyph,
// as the geta mark, one mark per byte taken.
void DecodeUnit(int encoding, const unsigned char* p, size_t avail, TextUnit* u);

// The encoding's name for the status row: "UTF-8", "SJIS", "EUC" ("ASCII"
// while undecided).
const char* EncodingName(int encoding);
