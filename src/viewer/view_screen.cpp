#include "viewer/view_screen.h"

#include <string.h>

#include "app/buttons.h"
#include "app/context.h"
#include "display/font_atlas.h"
#include "display/glyph_copy.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/text.h"
#include "platform/platform.h"
#include "viewer/half_font.h"
#include "viewer/text_decode.h"
#include "viewer/text_layout.h"

namespace {

const Uint32 kMessageMs = 2500;
const Uint32 kHelpMs = 2000;
const int kHelpX = 65;
const int kHelpW = 192;  // 19 glyphs 10 pixels apart, the last one 12 wide
const int kHelpMargin = 6;

// Characters of a Shift-JIS text as the renderer steps them.
int Characters(const char* sjis) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  int n = 0;
  for (size_t i = 0; s[i] != 0; ++n) i += SingleByteTwin(s[i]) != 0 || s[i + 1] == 0 ? 1 : 2;
  return n;
}

}  // namespace

void DrawFileName(const char* path, int cutX) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != NULL ? slash + 1 : path;
  char sjis[kPathBuf];
  char utf8[kPathBuf];
  size_t n = strlen(base);
  if (n >= sizeof utf8) n = sizeof utf8 - 1;
  memcpy(utf8, base, n);
  utf8[n] = '\0';
  Utf8ToSjis(utf8, sjis);
  RestoreRow(kNameY);
  // Laid out as the page is: double-byte glyphs 12 pixels apart, so kanji
  // do not overlap; only the glyphs left of cutX are drawn. The trace holds
  // the whole name, as a text's line does.
  char traced[3 * kPathBuf];
  SjisToUtf8(sjis, traced, sizeof traced);
  plat::Trace("text\t0\t%d\t%s", kNameY, traced);
  // The units' widths first: a name wider than cutX drops units from its
  // start until the rest fits after the ellipsis.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis);
  const size_t length = strlen(sjis);
  long total = 0;
  for (size_t i = 0; i < length;) {
    TextUnit u;
    DecodeUnit(kEncodingSjis, p + i, length - i, &u);
    total += u.kind == kUnitGlyphs ? u.width : GlyphWidth(' ');
    i += static_cast<size_t>(u.length);
  }
  ViewLine line;
  line.count = 0;
  int x = 0;
  size_t i = 0;
  if (total > cutX) {
    const unsigned kEllipsis = 0x8163;
    line.code[0] = static_cast<unsigned short>(kEllipsis);
    line.x[0] = 0;
    line.runStart[0] = true;
    line.count = 1;
    x = kDoubleStep;
    while (i < length && total > cutX - x) {
      TextUnit u;
      DecodeUnit(kEncodingSjis, p + i, length - i, &u);
      total -= u.kind == kUnitGlyphs ? u.width : GlyphWidth(' ');
      i += static_cast<size_t>(u.length);
    }
  }
  while (i < length && line.count < kLineGlyphs) {
    TextUnit u;
    DecodeUnit(kEncodingSjis, p + i, length - i, &u);
    int width = u.kind == kUnitGlyphs ? u.width : GlyphWidth(' ');
    if (x + width > cutX) break;
    int gx = x;
    for (int g = 0; g < u.glyphs && line.count < kLineGlyphs; ++g) {
      line.code[line.count] = u.code[g];
      line.x[line.count] = static_cast<short>(gx);
      line.runStart[line.count] = line.count == 0;
      gx += GlyphWidth(u.code[g]);
      ++line.count;
    }
    x += width;
    i += static_cast<size_t>(u.length);
  }
  DrawLine(&line, kNameY, false);
}

void ShowViewerMessage(const char* path, const char* ja, const char* en) {
  const char* text = App.Language == 1 ? en : ja;
  RestoreScreen();
  DrawFileName(path, kScreenW);
  int x = (kScreenW - kTextStep * Characters(text)) / 2;
  DrawText(x < 0 ? 0 : x, kMessageY, text);
  plat::Flip(App.ScreenSurface);
  plat::Delay(kMessageMs);
}

void ShowViewerHelp(const char (*lines)[41], int count) {
  // On the text view's rows (14 + 12 k), with a margin of skin around it,
  // a whole row above: the page under it stays apart, and no row is cut.
  const int y0 = 50;
  RestoreRect(kHelpX - kHelpMargin, y0 - kLineHeight, kHelpW + 2 * kHelpMargin, kLineHeight * (count + 1));
  for (int i = 0; i < count; ++i) DrawText(kHelpX, y0 + kLineHeight * i, lines[i]);
  plat::Flip(App.ScreenSurface);
  plat::Delay(kHelpMs);
  WaitRelease(Button::Help);
}

namespace {

// A glyph's character for the trace, in UTF-8, at out (room for 8 bytes).
size_t TracedGlyph(unsigned c, char* out) {
  char sjis[3];
  size_t n = 0;
  if (c >= kLatinKey && c < kHalfKeys) {
    // Latin: its Windows-1252 byte, written as the code point it stands for
    // (a byte undefined there as itself).
    unsigned b = c - kLatinKey;
    unsigned cp = Cp1252CodePoint(b);
    return EncodeUtf8(cp != 0 ? cp : b, out);
  }
  if (c > 0xFF) sjis[n++] = static_cast<char>(c >> 8);
  sjis[n++] = static_cast<char>(c & 0xFF);
  sjis[n] = '\0';
  SjisToUtf8(sjis, out, 8);
  return strlen(out);
}

}  // namespace

// The glyphs of one line; the trace gets each run between tabs at its x.
void DrawLine(const ViewLine* line, int y, bool traced, int panX) {
  SDL_Surface* screen = App.ScreenSurface;
  if (traced && plat::Tracing()) {
    // Only the glyphs the screen shows whole: a run starts at its first.
    for (int i = 0; i < line->count;) {
      char utf8[8 * kLineGlyphs + 1];
      size_t n = 0;
      int j = i;
      int x = -1;
      do {
        int gx = line->x[j] - panX;
        if (gx >= 0 && gx + GlyphWidth(line->code[j]) <= kScreenW) {
          if (x < 0) x = gx;
          n += TracedGlyph(line->code[j], utf8 + n);
        }
        ++j;
      } while (j < line->count && !line->runStart[j]);
      utf8[n] = '\0';
      if (x >= 0) plat::Trace("text\t%d\t%d\t%s", x, y, utf8);
      i = j;
    }
  }
  if (App.FontAtlas == NULL || screen == NULL || line->count == 0) return;
  // Rows of the atlas not decoded yet are decoded before a glyph of theirs
  // is drawn.
  int ready = AtlasRowsReady(App.FontAtlas);
  GlyphCopier copier;
  // Begun at the line's first half-width glyph: a line of kanji never is.
  HalfPen pen;
  bool penBegun = false;
  BeginGlyphs(&copier, App.FontAtlas, screen);
  for (int i = 0; i < line->count; ++i) {
    unsigned c = line->code[i];
    const int x = line->x[i] - panX;
    if (HasHalfGlyph(c)) {
      if (!penBegun) BeginHalf(&pen, screen);
      penBegun = true;
      DrawHalf(&pen, c, x, y);
      continue;
    }
    if (c < 0x100) c = SingleByteTwin(static_cast<unsigned char>(c));
    int cell = GlyphIndex(c >> 8, c & 0xFF);
    // Cell 0 is the blank of the space: nothing to copy.
    if (cell <= 0) continue;
    const int sy = kCellH * (cell / kAtlasColumns);
    if (sy + kCellH > ready && !AtlasCellReady(App.FontAtlas, cell)) {
      ready = DecodeAtlasRows(App.FontAtlas, sy, sy + kCellH);
    }
    CopyGlyph(&copier, kCellW * (cell % kAtlasColumns), sy, x, y);
  }
  EndGlyphs(&copier);
  if (penBegun) EndHalf(&pen);
  plat::Drew(screen, 0, y, kScreenW, kCellH);
}

bool RepeatFires(int* passes, bool held) {
  if (!held) {
    *passes = 0;
    return false;
  }
  // Past the first repeat the count cycles, so no hold is too long for it.
  if (*passes >= kRepeatFirst) {
    *passes = kRepeatFirst + (*passes - kRepeatFirst + 1) % kRepeatEvery;
  } else {
    ++*passes;
  }
  return *passes == 1 || *passes == kRepeatFirst;
}
