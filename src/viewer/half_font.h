// The viewer's half-width glyphs: ASCII, Latin letters and half-width
// katakana 6 pixels wide, so a line holds 53 Latin columns rather than 32.
// They come from ./halfwidth.dat (tools/make_halfwidth.py), read whole and
// checked at start; a missing or damaged file leaves none, and every
// character then takes the glyph atlas's full-width glyph as before.
#pragma once

#include <SDL/SDL.h>
#include <stddef.h>

const char* const kHalfFontFile = "./halfwidth.dat";
const int kHalfStep = 6;     // pixels from one half-width glyph to the next
const int kHalfRows = 12;    // lines of a glyph: one text row
// A glyph's key: a single-byte Shift-JIS character (ASCII, half-width
// katakana), or kLatinKey plus the Windows-1252 byte of a Latin letter or
// sign (0x80-0xFF).
const unsigned kLatinKey = 0x100;
const unsigned kHalfKeys = 0x200;

// Reads kHalfFontFile; false (and no glyphs) when it is missing or damaged.
bool LoadHalfFont();
// The same from bytes in memory (the file's whole content).
bool LoadHalfFontBytes(const unsigned char* p, size_t n);
// No glyphs: every character full-width.
void DropHalfFont();

// Whether key has a half-width glyph (read for every glyph laid out: here,
// so it is inlined).
extern bool g_halfLoaded;
extern short g_halfSlot[kHalfKeys];
inline bool HasHalfGlyph(unsigned key) { return key < kHalfKeys && g_halfLoaded && g_halfSlot[key] >= 0; }

// Draws half-width glyphs on a 16-bit screen (any other goes pixel by pixel
// through SDL): begun once for a line, then glyph by glyph, clipped to the
// screen's clip rectangle.
struct HalfPen {
  SDL_Surface* screen;
  bool locked;
  bool direct;      // 16-bit pixels written in place
  Uint32 ink, shade;
  Uint16 colour[3];            // none, shadow, ink as 16-bit pixels
  int x0, y0, x1, y1;          // the clip rectangle's edges
};
void BeginHalf(HalfPen* pen, SDL_Surface* screen);
// The glyph of key (which must have one) with its top left at (x, y).
void DrawHalf(HalfPen* pen, unsigned key, int x, int y);
void EndHalf(HalfPen* pen);
