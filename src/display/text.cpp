// Shift-JIS text drawn glyph by glyph from the atlas. The atlas holds only
// full-width glyphs; ASCII and half-width katakana borrow their full-width
// twins, so every character takes the same 10-pixel step.
#include "display/text.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>


#include "app/context.h"
#include "display/font_atlas.h"
#include "display/glyph_copy.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "platform/platform.h"

namespace {

// A run of consecutive trail bytes of one lead byte and its first cell.
struct CellRun {
  uint8_t lead, first, last;
  uint16_t cell;
};

// Everything before the kanji. Lead bytes 0x85, 0x86 and the gaps between
// runs have no glyphs.
const CellRun kRuns[] = {
    {0x81, 0x40, 0x7E, 0},   {0x81, 0x80, 0xAC, 63},  {0x81, 0xB8, 0xBF, 108}, {0x81, 0xC8, 0xCE, 116},
    {0x81, 0xDA, 0xE8, 123}, {0x81, 0xF0, 0xF7, 138}, {0x81, 0xFC, 0xFC, 146}, {0x82, 0x4F, 0x58, 147},
    {0x82, 0x60, 0x79, 157}, {0x82, 0x81, 0x9A, 183}, {0x82, 0x9F, 0xF1, 209}, {0x83, 0x40, 0x7E, 293},
    {0x83, 0x80, 0x96, 356}, {0x83, 0x9F, 0xB6, 379}, {0x83, 0xBF, 0xD6, 403}, {0x84, 0x40, 0x60, 427},
    {0x84, 0x70, 0x7E, 460}, {0x84, 0x80, 0x91, 475}, {0x84, 0x9F, 0xBE, 493}, {0x87, 0x40, 0x5D, 525},
    {0x87, 0x5F, 0x75, 555}, {0x87, 0x7E, 0x7E, 578}, {0x87, 0x80, 0x9C, 579}, {0x88, 0x9F, 0xFC, 608},
    {0x98, 0x40, 0x72, 3522}, {0x98, 0x9F, 0xFC, 3573}, {0xEA, 0x40, 0x7E, 6863}, {0xEA, 0x80, 0xA4, 6926},
};

// Full rows of 188 kanji (trail 0x40-0x7E, 0x80-0xFC): first lead, last
// lead, cell of the first lead's 0x40.
struct KanjiBlock {
  uint8_t firstLead, lastLead;
  uint16_t cell;
};
const KanjiBlock kKanji[] = {{0x89, 0x97, 702}, {0x99, 0x9F, 3667}, {0xE0, 0xE9, 4983}};

// What a character without a glyph shows: the geta mark, the typesetter's
// sign for a missing character, so a name with a gap is seen to have one.
const unsigned kMissingGlyph = 0x81AC;

// Trace lines stay under the trace's own line limit.
const size_t kTraceText = 4096;

}  // namespace

int GlyphIndex(unsigned lead, unsigned trail) {
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;
  // Every kanji block starts at 0x89, and the runs are in the order of their
  // lead bytes: the runs of a lead below it are found without the blocks,
  // and the search stops at the first run past the lead.
  if (lead >= 0x89) {
    for (size_t i = 0; i < sizeof kKanji / sizeof kKanji[0]; ++i) {
      const KanjiBlock& k = kKanji[i];
      if (lead >= k.firstLead && lead <= k.lastLead) {
        return k.cell + 188 * static_cast<int>(lead - k.firstLead) +
               static_cast<int>(trail - (trail < 0x7F ? 0x40 : 0x41));
      }
    }
  }
  for (size_t i = 0; i < sizeof kRuns / sizeof kRuns[0] && kRuns[i].lead <= lead; ++i) {
    const CellRun& r = kRuns[i];
    if (lead == r.lead && trail >= r.first && trail <= r.last) return r.cell + static_cast<int>(trail - r.first);
  }
  return -1;
}

namespace {

// The cell of every single-byte character (kLeadByte for the lead bytes of
// double-byte ones, -1 where the twin has no glyph), and the missing
// glyph's: found once, at the first text drawn, instead of once a glyph.
const short kLeadByte = -2;
short g_singleCells[256];
int g_missingCell;
bool g_cellsReady = false;

void FindSingleCells() {
  for (int b = 0; b < 256; ++b) {
    const unsigned twin = SingleByteTwin(static_cast<unsigned char>(b));
    g_singleCells[b] = static_cast<short>(twin == 0 ? kLeadByte : GlyphIndex(twin >> 8, twin & 0xFF));
  }
  g_missingCell = GlyphIndex(kMissingGlyph >> 8, kMissingGlyph & 0xFF);
  g_cellsReady = true;
}

// The glyphs of text from (x, y) up to the first one that would stand at or
// beyond cutX or on a wrapped line (when oneLine): the ones a caller erases
// again at once need not be drawn.
void DrawGlyphs(int x, int y, const char* text, int cutX, bool oneLine) {
  if (plat::Tracing()) {
    char utf8[kTraceText];
    SjisToUtf8(text, utf8, sizeof utf8);
    plat::Trace("text\t%d\t%d\t%s", x, y, utf8);
  }
  SDL_Surface* atlas = App.FontAtlas;
  SDL_Surface* screen = App.ScreenSurface;
  if (atlas == NULL || screen == NULL) return;
  if (!g_cellsReady) FindSingleCells();
  // Rows of the atlas not decoded yet are decoded before a glyph of theirs
  // is drawn.
  int ready = AtlasRowsReady(atlas);
  GlyphCopier copier;
  BeginGlyphs(&copier, atlas, screen);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  const size_t n = strlen(text);
  // The area the glyphs cover, told to the platform once: the console
  // presents only frames whose drawn area changed.
  int left = x, top = y, right = x, bottom = y;
  for (size_t i = 0; i < n && x < cutX;) {
    int cell = g_singleCells[s[i]];
    if (cell != kLeadByte) {
      i += 1;
    } else {
      // A lead byte takes the byte after it, even the terminator, which
      // then ends the string.
      cell = GlyphIndex(s[i], s[i + 1]);
      i += 2;
    }
    if (cell < 0) cell = g_missingCell;
    const unsigned at = static_cast<unsigned>(cell);
    const int sy = kCellH * static_cast<int>(at / kAtlasColumns);
    if (sy + kCellH > ready && !AtlasCellReady(atlas, cell)) ready = DecodeAtlasRows(atlas, sy, sy + kCellH);
    CopyGlyph(&copier, kCellW * static_cast<int>(at % kAtlasColumns), sy, x, y);
    if (x < left) left = x;
    if (x + kCellW > right) right = x + kCellW;
    bottom = y + kCellH;
    x += kTextStep;
    if (x >= kScreenW) {
      if (oneLine) break;
      x = 0;
      y += kLineHeight;
    }
  }
  EndGlyphs(&copier);
  if (right > left) plat::Drew(screen, left, top, right - left, bottom - top);
}

}  // namespace

void DrawText(int x, int y, const char* text) { DrawGlyphs(x, y, text, INT_MAX, false); }

void DrawTextCut(int x, int y, const char* text, int cutX) { DrawGlyphs(x, y, text, cutX, true); }
