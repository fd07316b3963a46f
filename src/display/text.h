// Shift-JIS text drawn from the glyph atlas: 10 pixels a character, wrapping
// at the right edge.
#pragma once

#include "display/sjis.h"

const int kCellW = 12;
const int kCellH = 13;
const int kAtlasColumns = 32;
const int kTextStep = 10;
const int kLineHeight = 12;

// Atlas cell of a double-byte character, or -1 when the pair has no glyph.
int GlyphIndex(unsigned lead, unsigned trail);
// Draws text at (x, y) on the ScreenSurface; also writes it to the trace.
void DrawText(int x, int y, const char* text);
// Draws only the glyphs that stand left of cutX on the text's first line:
// once the caller restores the cells from cutX rightwards on that line and
// the rows the text wraps onto, the picture is the one DrawText leaves. The
// trace holds the whole text, as DrawText's does.
void DrawTextCut(int x, int y, const char* text, int cutX);
