// The hand-made glyph copy and restores give SDL's blit's pixels, clipping
// included, for every kind of atlas and wallpaper; and a text cut where the
// caller erases anyway leaves the same picture as the whole text.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "display/glyph_copy.h"
#include "display/restore.h"
#include "display/text.h"

namespace {

SDL_Surface* Screen16() { return SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0); }

// Deterministic noise, with plenty of zeros (the usual colour key).
void Fill(SDL_Surface* s, unsigned seed) {
  for (int y = 0; y < s->h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int i = 0; i < s->w * s->format->BytesPerPixel; ++i) {
      seed = seed * 1103515245u + 12345u;
      unsigned v = (seed >> 16) & 0xFF;
      row[i] = static_cast<Uint8>(v < 90 ? 0 : v);
    }
  }
}

bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
  for (int y = 0; y < a->h; ++y) {
    if (memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
               a->w * a->format->BytesPerPixel) != 0)
      return false;
  }
  return true;
}

enum AtlasKind {
  kIndexedKeyed,
  kIndexedPlain,
  kIndexedAlpha,
  kScreenKeyed,
  kScreenPlain,
  kOther16,
  kGlyphLike,   // mostly key: blank lines, blank words, lone pixels in every byte of a word
  kUnaligned,   // the same pixels from rows that do not start on 4-byte boundaries
  kOffsetRows,  // the same pixels, every row 2 bytes past a word boundary
  kKeyNotZero,  // the same pixels, key 3
};

// Cells as a font's look: most lines and most groups of four pixels
// are the key (0); the others hold a lone pixel in one of the four places
// of the group, or four, with indexes low and high (255 included), so that
// each pixel's place and colour are checked on its own.
void FillGlyphLike(SDL_Surface* s) {
  const Uint8 values[] = {1, 2, 3, 0x41, 0x80, 0xFF};
  unsigned seed = 5;
  for (int y = 0; y < s->h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    memset(row, 0, s->w);
    if (y % 5 == 0) continue;  // blank lines
    for (int x = 0; x + 4 <= s->w; x += 4) {
      seed = seed * 1103515245u + 12345u;
      const unsigned r = (seed >> 16) % 16;
      const Uint8 v = values[(seed >> 8) % 6];
      if (r < 4) {
        row[x + r] = v;  // one pixel, at each place in turn
      } else if (r < 6) {
        for (int i = 0; i < 4; ++i) row[x + i] = values[(r + i) % 6];
      } else if (r < 8) {
        row[x + (r & 1)] = v;
        row[x + 3] = values[(r + 3) % 6];
      }  // else the group stays blank
    }
  }
}

// The pixels of the unaligned atlas, which SDL does not own.
std::vector<Uint8> g_borrowed;

SDL_Surface* MakeAtlas(AtlasKind kind) {
  const int w = kCellW * kAtlasColumns, h = kCellH * 3 + 5;
  SDL_Surface* s;
  if (kind == kIndexedKeyed || kind == kIndexedPlain || kind == kIndexedAlpha) {
    s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    // Black, a near-black that the screen also shows as 0, grey, white; the
    // rest of the 256 entries as SDL leaves them.
    SDL_Color colours[4] = {{0, 0, 0, 0}, {4, 2, 6, 0}, {24, 24, 40, 0}, {248, 248, 240, 0}};
    SDL_SetColors(s, colours, 0, 4);
    Fill(s, 7);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) static_cast<Uint8*>(s->pixels)[y * s->pitch + x] &= 3;
    if (kind == kIndexedKeyed) SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
    if (kind == kIndexedAlpha) SDL_SetAlpha(s, SDL_SRCALPHA, 128);
  } else if (kind == kGlyphLike || kind == kUnaligned || kind == kOffsetRows || kind == kKeyNotZero) {
    SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i].r = static_cast<Uint8>(i * 7);
      colours[i].g = static_cast<Uint8>(255 - i);
      colours[i].b = static_cast<Uint8>(i * 13);
      colours[i].unused = 0;
    }
    SDL_SetColors(made, colours, 0, 256);
    FillGlyphLike(made);
    s = made;
    if (kind == kUnaligned || kind == kOffsetRows) {
      // Pitch w + 1 from an odd address: the rows start at every offset
      // from a word boundary in turn. Pitch w from 2 bytes past one: every
      // row starts off the boundary. No cell may be read by words.
      const int pitch = kind == kUnaligned ? w + 1 : w, at = kind == kUnaligned ? 1 : 2;
      g_borrowed.assign(static_cast<size_t>(pitch) * h + 4, 0);
      for (int y = 0; y < h; ++y)
        memcpy(&g_borrowed[at + y * pitch], static_cast<Uint8*>(made->pixels) + y * made->pitch, w);
      s = SDL_CreateRGBSurfaceFrom(&g_borrowed[at], w, h, 8, pitch, 0, 0, 0, 0);
      SDL_SetColors(s, colours, 0, 256);
      SDL_FreeSurface(made);
    }
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, kind == kKeyNotZero ? 3 : 0);
  } else if (kind == kOther16) {
    s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0x7C00, 0x03E0, 0x001F, 0);
    Fill(s, 11);
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
  } else {
    s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    Fill(s, 13);
    if (kind == kScreenKeyed) SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
  }
  return s;
}

struct Place {
  int sx, sy, dx, dy;
};

TEST(GlyphCopy, SamePixelsAsSdlBlitForEveryAtlasAndEdge) {
  const Place places[] = {
      {0, 0, 0, 0},          {24, 13, 30, 36},      {372, 26, 310, 0},   // cut by the right edge
      {12, 0, 315, 232},     {0, 13, 100, 235},     {36, 0, -5, -7},     // corners and top left
      {48, 0, -12, 0},       {48, 0, 320, 0},       {48, 0, 0, 240},     // wholly outside
      {380, 0, 50, 50},      {0, 39, 60, 60},       {96, 0, 70000, 5},   // atlas edges; x past 16 bits
      {120, 13, 101, 77},    {132, 26, 307, 100},   {144, 0, 308, 101},  // odd x; whole at the right edge
      {156, 13, 0, 227},     {168, 26, 150, 228},   {180, 0, 150, -1},   // whole at the bottom; cut at the top
      {6, 13, 200, 40},      {2, 0, 211, 41},       {192, 0, 40, 30},    // cells off the 4-byte grid; clip corner
      {204, 13, 228, 167},   {216, 26, 229, 168},   {228, 0, 39, 29},    // just inside and across the clip edges
      {240, 13, 40, 30},     {252, 26, 309, 110},   {264, 0, 110, 228},  // the clip's corner; one past the edges
      {276, 13, 229, 120},   {288, 26, 120, 168},   {300, 0, 39, 130},   // one past each clip edge
      {312, 13, 130, 29},    {373, 0, 150, 150},    {0, 32, 170, 150},   // one past the atlas's right and bottom
      {24, 0, 1, 0},         {60, 13, 3, 12},       {96, 26, 1, 24},     // x 1 and 3: pixels that pair up
      {132, 0, 3, 48},       {168, 13, 1, 60},      {204, 26, 3, 72},    // across words, row after row
  };
  const AtlasKind kinds[] = {kIndexedKeyed, kIndexedPlain, kIndexedAlpha, kScreenKeyed, kScreenPlain,
                             kOther16,      kGlyphLike,   kUnaligned,    kOffsetRows, kKeyNotZero};
  for (AtlasKind kind : kinds) {
    SDL_Surface* atlas = MakeAtlas(kind);
    ASSERT_NE(atlas, nullptr);
    for (int clipped = 0; clipped < 2; ++clipped) {
      SDL_Surface* mine = Screen16();
      SDL_Surface* sdls = Screen16();
      Fill(mine, 99);
      Fill(sdls, 99);
      if (clipped) {
        SDL_Rect clip = {40, 30, 200, 150};
        SDL_SetClipRect(mine, &clip);
        SDL_SetClipRect(sdls, &clip);
      }
      GlyphCopier g;
      BeginGlyphs(&g, atlas, mine);
      for (const Place& p : places) CopyGlyph(&g, p.sx, p.sy, p.dx, p.dy);
      EndGlyphs(&g);
      for (const Place& p : places) BlitRegion(atlas, sdls, p.sx, p.sy, p.dx, p.dy, kCellW, kCellH);
      EXPECT_TRUE(SamePixels(mine, sdls)) << "atlas kind " << kind << (clipped ? ", clip rectangle" : "");
      SDL_FreeSurface(mine);
      SDL_FreeSurface(sdls);
    }
    SDL_FreeSurface(atlas);
  }
}

// The screen pixels of the atlas's palette are kept from one text to the
// next: they must follow a palette changed in place and a screen of another
// format, as SDL's blit does.
TEST(GlyphCopy, ColoursFollowThePaletteAndTheScreen) {
  SDL_Surface* atlas = MakeAtlas(kGlyphLike);
  ASSERT_NE(atlas, nullptr);
  struct Step {
    const char* what;
    int entry, count;  // palette entries set from here: (count of them)
    Uint8 shade;       // their new red, green and blue
    bool bgr;          // the screen's red and blue swapped
  };
  const Step steps[] = {
      {"first text", 0, 0, 0, false},
      {"entry 1 changed in place", 1, 1, 200, false},
      {"entry 255 changed in place", 255, 1, 90, false},
      {"screen of another format", 0, 0, 0, true},
      {"back to the first screen format", 0, 0, 0, false},
      {"entries 64-255 changed at once", 64, 192, 30, false},
  };
  for (const Step& st : steps) {
    for (int i = 0; i < st.count; ++i) {
      SDL_Color c = {st.shade, static_cast<Uint8>(st.shade / 2), static_cast<Uint8>(255 - st.shade), 0};
      SDL_SetColors(atlas, &c, st.entry + i, 1);
    }
    const Uint32 r = st.bgr ? 0x001F : 0xF800, b = st.bgr ? 0xF800 : 0x001F;
    SDL_Surface* mine = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, r, 0x07E0, b, 0);
    SDL_Surface* sdls = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, r, 0x07E0, b, 0);
    Fill(mine, 4);
    Fill(sdls, 4);
    GlyphCopier g;
    BeginGlyphs(&g, atlas, mine);
    for (int k = 0; k < 3 * kAtlasColumns; ++k)
      CopyGlyph(&g, kCellW * (k % 32), kCellH * (k / 32), 3 * k, 7 * (k % 30));
    EndGlyphs(&g);
    for (int k = 0; k < 3 * kAtlasColumns; ++k)
      BlitRegion(atlas, sdls, kCellW * (k % 32), kCellH * (k / 32), 3 * k, 7 * (k % 30), kCellW, kCellH);
    EXPECT_TRUE(SamePixels(mine, sdls)) << st.what;
    SDL_FreeSurface(mine);
    SDL_FreeSurface(sdls);
  }
  SDL_FreeSurface(atlas);
}

// The restores copy by hand between 16-bit surfaces of one format: the same
// pixels as SDL's blit, for a wallpaper of the screen's size or smaller, keyed
// or not, any rectangle, with or without a clip rectangle on the screen.
TEST(RestoreCopy, SamePixelsAsSdlBlit) {
  const SDL_Rect rects[] = {{0, 0, 320, 240}, {0, 36, 320, 12},  {310, 48, 12, 13}, {240, 228, 12, 13},
                            {-5, -3, 30, 20}, {300, 230, 40, 40}, {180, 0, 32, 32},  {0, 0, 0, 5}};
  for (int kind = 0; kind < 4; ++kind) {
    // 0 full size; 1 smaller than the screen; 2 keyed (SDL's blit); 3 another format (SDL's blit)
    SDL_Surface* wall = kind == 3 ? SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0x7C00, 0x03E0, 0x001F, 0)
                                  : SDL_CreateRGBSurface(SDL_SWSURFACE, kind == 1 ? 200 : 320, kind == 1 ? 150 : 240,
                                                         16, 0xF800, 0x07E0, 0x001F, 0);
    Fill(wall, 21);
    if (kind == 2) SDL_SetColorKey(wall, SDL_SRCCOLORKEY, 0);
    for (int clipped = 0; clipped < 2; ++clipped) {
      SDL_Surface* mine = Screen16();
      SDL_Surface* sdls = Screen16();
      Fill(mine, 3);
      Fill(sdls, 3);
      if (clipped) {
        SDL_Rect clip = {40, 30, 200, 150};
        SDL_SetClipRect(mine, &clip);
        SDL_SetClipRect(sdls, &clip);
      }
      App.Wallpaper = wall;
      App.ScreenSurface = mine;
      for (const SDL_Rect& r : rects) RestoreRect(r.x, r.y, r.w, r.h);
      for (const SDL_Rect& r : rects) BlitRegion(wall, sdls, r.x, r.y, r.x, r.y, r.w, r.h);
      EXPECT_TRUE(SamePixels(mine, sdls)) << "wallpaper kind " << kind << (clipped ? ", clip rectangle" : "");
      App.Wallpaper = App.ScreenSurface = nullptr;
      SDL_FreeSurface(mine);
      SDL_FreeSurface(sdls);
    }
    SDL_FreeSurface(wall);
  }
}

// DrawTextCut, then the erasing its callers do (the cells from the cut
// rightwards on the first line, the rows below), gives the picture that the
// whole text gives with the same erasing.
class CutText : public ::testing::Test {
 protected:
  void SetUp() override {
    App.ScreenSurface = Screen16();
    App.Wallpaper = Screen16();
    App.FontAtlas = MakeAtlas(kIndexedKeyed);
    // An atlas as tall as the real one, so every character has a cell.
    SDL_Surface* big = SDL_CreateRGBSurface(SDL_SWSURFACE, kCellW * kAtlasColumns, kCellH * 218, 8, 0, 0, 0, 0);
    SDL_SetColors(big, App.FontAtlas->format->palette->colors, 0, 4);
    for (int y = 0; y < big->h; ++y)
      memcpy(static_cast<Uint8*>(big->pixels) + y * big->pitch,
             static_cast<Uint8*>(App.FontAtlas->pixels) + (y % App.FontAtlas->h) * App.FontAtlas->pitch, big->w);
    SDL_SetColorKey(big, SDL_SRCCOLORKEY, 0);
    SDL_FreeSurface(App.FontAtlas);
    App.FontAtlas = big;
    Fill(App.Wallpaper, 5);
  }
  void TearDown() override {
    SDL_FreeSurface(App.ScreenSurface);
    SDL_FreeSurface(App.Wallpaper);
    SDL_FreeSurface(App.FontAtlas);
    App.ScreenSurface = App.Wallpaper = App.FontAtlas = nullptr;
  }
  static void Erase(int y, int cut) {
    for (int x = cut; x < kScreenW; x += 10) RestoreCell(x, y);
    for (int row = y + kLineHeight; row < y + 6 * kLineHeight; row += kLineHeight) RestoreRow(row);
  }
};

TEST_F(CutText, SamePictureAsTheWholeTextOnceErased) {
  struct Case {
    int x, y, cut;
    std::string text;
  };
  const std::string kanji = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x92\xb7\x82\xa2\x96\xbc\x91\x4f";  // 8 kanji/kana
  const Case cases[] = {
      {30, 36, 240, "file01.txt"},
      {30, 48, 240, std::string(119, 'w')},
      {30, 60, 240, kanji + kanji + kanji + kanji + kanji},
      {12, 72, 312, "/games/Adventure Quest 16/aquest16.gpe and more words to wrap past the edge"},
      {10, 24, kScreenW, "/mnt/sd/" + std::string(60, 'p') + "/"},
      {250, 96, kScreenW, "  2.1MB"},
      {250, 108, kScreenW, "123456789.0GB"},
      {245, 120, 240, "starts beyond the cut"},
      {30, 228, 240, std::string(40, 'z')},  // runs below the screen
      {30, 132, 240, ""},
  };
  for (const Case& c : cases) {
    RestoreScreen();
    DrawText(c.x, c.y, c.text.c_str());
    Erase(c.y, c.cut);
    SDL_Surface* whole = SDL_ConvertSurface(App.ScreenSurface, App.ScreenSurface->format, SDL_SWSURFACE);
    RestoreScreen();
    DrawTextCut(c.x, c.y, c.text.c_str(), c.cut);
    Erase(c.y, c.cut);
    EXPECT_TRUE(SamePixels(whole, App.ScreenSurface)) << "text \"" << c.text << "\" at " << c.x << "," << c.y;
    SDL_FreeSurface(whole);
  }
}

}  // namespace
