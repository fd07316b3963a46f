// The text renderer: which atlas cell each character shows, where each glyph
// lands, and that the shipped atlas holds readable glyphs.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/context.h"
#include "display/sjis_table.h"
#include "display/text.h"

namespace {

SDL_Surface* NewSurface(int w, int h) {
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

Uint16 Pixel(SDL_Surface* s, int x, int y) {
  return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x];
}

constexpr int kCells = 6963;
constexpr int kAtlasH = 13 * 218;
constexpr Uint16 kBackground = 0xFFFF;  // no cell colour: (k + 1) <= 6963

// An atlas whose cell k is filled with colour k + 1, so a screen pixel names
// the cell that was drawn there (black, the colour key, is never used).
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    App.ScreenSurface = NewSurface(kScreenW, kScreenH);
    App.FontAtlas = NewSurface(kCellW * kAtlasColumns, kAtlasH);
    ASSERT_NE(App.ScreenSurface, nullptr);
    ASSERT_NE(App.FontAtlas, nullptr);
    for (int k = 0; k < kCells; ++k) {
      SDL_Rect r{static_cast<Sint16>(kCellW * (k % kAtlasColumns)), static_cast<Sint16>(kCellH * (k / kAtlasColumns)),
                 kCellW, kCellH};
      SDL_FillRect(App.FontAtlas, &r, static_cast<Uint32>(k + 1));
    }
    SDL_SetColorKey(App.FontAtlas, SDL_SRCCOLORKEY, 0);
    SDL_FillRect(App.ScreenSurface, nullptr, kBackground);
  }
  void TearDown() override {
    SDL_FreeSurface(App.ScreenSurface);
    SDL_FreeSurface(App.FontAtlas);
    App.ScreenSurface = App.FontAtlas = nullptr;
  }
  // The cell drawn with its top-left corner at (x, y), -1 for none.
  int CellAt(int x, int y) {
    Uint16 v = Pixel(App.ScreenSurface, x, y);
    return v == kBackground ? -1 : v - 1;
  }
  int DrawnPixels() {
    int n = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) n += Pixel(App.ScreenSurface, x, y) != kBackground;
    return n;
  }
};

struct CellCase {
  unsigned code;
  int cell;
};

// First and last character of every run of the atlas, and the kanji blocks.
TEST(GlyphIndex, EveryRunOfTheAtlas) {
  const CellCase cases[] = {
      {0x8140, 0},    {0x817E, 62},   {0x8180, 63},   {0x81AC, 107},  {0x81B8, 108},  {0x81BF, 115},
      {0x81C8, 116},  {0x81CE, 122},  {0x81DA, 123},  {0x81E8, 137},  {0x81F0, 138},  {0x81F7, 145},
      {0x81FC, 146},  {0x824F, 147},  {0x8258, 156},  {0x8260, 157},  {0x8279, 182},  {0x8281, 183},
      {0x829A, 208},  {0x829F, 209},  {0x82A0, 210},  {0x82F1, 291},  {0x8340, 293},  {0x837E, 355},
      {0x8380, 356},  {0x8396, 378},  {0x839F, 379},  {0x83B6, 402},  {0x83BF, 403},  {0x83D6, 426},
      {0x8440, 427},  {0x8460, 459},  {0x8470, 460},  {0x847E, 474},  {0x8480, 475},  {0x8491, 492},
      {0x849F, 493},  {0x84BE, 524},  {0x8740, 525},  {0x875D, 554},  {0x875F, 555},  {0x8775, 577},
      {0x877E, 578},  {0x8780, 579},  {0x879C, 607},  {0x889F, 608},  {0x88FC, 701},  {0x8940, 702},
      {0x897E, 764},  {0x8980, 765},  {0x89FC, 889},  {0x97FC, 3521}, {0x9840, 3522}, {0x9872, 3572},
      {0x989F, 3573}, {0x98FC, 3666}, {0x9940, 3667}, {0x9FFC, 4982}, {0xE040, 4983}, {0xE9FC, 6862},
      {0xEA40, 6863}, {0xEA7E, 6925}, {0xEA80, 6926}, {0xEAA4, 6962},
  };
  for (const CellCase& c : cases) EXPECT_EQ(GlyphIndex(c.code >> 8, c.code & 0xFF), c.cell) << std::hex << c.code;
}

TEST(GlyphIndex, PairsWithoutAGlyph) {
  const unsigned codes[] = {0x8540, 0x8640, 0x81AD, 0x82F2, 0x875E, 0x88FD, 0x889E, 0x897F, 0x8940 - 1, 0x98A0 - 2,
                            0xEAA5, 0xED40, 0xEEEF, 0xFA40, 0xFBFC, 0xF040, 0x0941, 0x8000, 0xFFFF, 0x82A0 + 0x100 * 0x30};
  for (unsigned code : codes) EXPECT_EQ(GlyphIndex(code >> 8, code & 0xFF), -1) << std::hex << code;
}

// The glyph characters are exactly the code page's double-byte codes up to
// lead byte 0xEA, numbered in code order with cell 292 left out.
TEST(GlyphIndex, NumbersTheCodePageInCodeOrder) {
  std::vector<unsigned> withGlyph;
  for (unsigned lead = 0; lead < 256; ++lead)
    for (unsigned trail = 0; trail < 256; ++trail)
      if (GlyphIndex(lead, trail) >= 0) withGlyph.push_back(lead << 8 | trail);
  std::vector<unsigned> codec;
  for (int i = 256; i < kSjisTableSize; ++i)
    if (SjisTable[i].code < 0xEB00) codec.push_back(SjisTable[i].code);
  ASSERT_EQ(withGlyph, codec);
  int expected = 0;
  for (unsigned code : withGlyph) {
    if (expected == 292) ++expected;
    ASSERT_EQ(GlyphIndex(code >> 8, code & 0xFF), expected++) << std::hex << code;
  }
  EXPECT_EQ(expected, kCells);
}

TEST(SingleByteTwin, AsciiAndHalfWidthKatakana) {
  const CellCase cases[] = {
      {' ', 0x8140},  {'!', 0x8149},  {'"', 0x8168},  {'\'', 0x8166}, {'-', 0x817C},  {'0', 0x824F},
      {'9', 0x8258},  {'A', 0x8260},  {'Z', 0x8279},  {'a', 0x8281},  {'z', 0x829A},  {'\\', 0x818F},
      {'~', 0x8160},  {'|', 0x8162},  {'@', 0x8197},  {0xA0, 0x8140}, {0xA1, 0x8142}, {0xA6, 0x8392},
      {0xAF, 0x8362}, {0xB0, 0x815B}, {0xB1, 0x8341}, {0xCF, 0x837D}, {0xDD, 0x8393}, {0xDE, 0x814A},
      {0xDF, 0x814B},
  };
  for (const CellCase& c : cases) EXPECT_EQ(SingleByteTwin(static_cast<unsigned char>(c.code)), static_cast<unsigned>(c.cell)) << std::hex << c.code;
  for (int b = 0; b < 256; ++b) {
    bool single = (b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF);
    unsigned twin = SingleByteTwin(static_cast<unsigned char>(b));
    EXPECT_EQ(twin != 0, single) << std::hex << b;
    if (single) {
      EXPECT_GE(GlyphIndex(twin >> 8, twin & 0xFF), 0) << std::hex << b;
    }
  }
}

// Every printable ASCII character but the three the console shows
// differently is drawn as its full-width form, U+FF01 onwards.
TEST(SingleByteTwin, AsciiTwinsAreFullWidthForms) {
  for (int b = 0x21; b <= 0x7E; ++b) {
    if (b == '"' || b == '\'' || b == '\\') continue;
    unsigned twin = SingleByteTwin(static_cast<unsigned char>(b));
    uint32_t cp = 0;
    for (int i = 256; i < kSjisTableSize; ++i)
      if (SjisTable[i].code == twin) cp = SjisTable[i].unicode;
    EXPECT_EQ(cp, static_cast<uint32_t>(0xFEE0 + b)) << static_cast<char>(b);
  }
}

struct Glyph {
  int x, y, cell;
};

struct LayoutCase {
  const char* name;
  std::string text;
  int x, y;
  std::vector<Glyph> glyphs;
};

TEST_F(TextLayout, GlyphsStepTenPixelsAndWrap) {
  std::vector<Glyph> capitals;
  for (int i = 0; i < 32; ++i) capitals.push_back({5 + 10 * i, 7, 157 + i % 26});
  for (int i = 32; i < 35; ++i) capitals.push_back({10 * (i - 32), 19, 157 + i % 26});
  std::string letters;
  for (int i = 0; i < 35; ++i) letters += static_cast<char>('A' + i % 26);
  const int geta = 107;  // what a character without a glyph shows
  const LayoutCase cases[] = {
      {"letter A", "A", 0, 0, {{0, 0, 157}}},
      {"digit, small letter, space", "0a ", 40, 50, {{40, 50, 147}, {50, 50, 183}, {60, 50, 0}}},
      {"half-width katakana", "\xB1\xB0\xA6", 0, 100, {{0, 100, 294}, {10, 100, 27}, {20, 100, 374}}},
      {"voiced mark stands alone", "\xB6\xDE", 0, 0, {{0, 0, 303}, {10, 0, 10}}},
      {"mixed widths share the step", "A\x82\xA0" "B", 100, 36, {{100, 36, 157}, {110, 36, 210}, {120, 36, 158}}},
      {"35 capitals wrap to x 0", letters, 5, 7, capitals},
      {"start at 310 wraps after one", "AB", 310, 200, {{310, 200, 157}, {0, 212, 158}}},
      {"lone lead byte", "A\x82", 0, 0, {{0, 0, 157}, {10, 0, geta}}},
      {"control byte takes the letter", "\x09" "AB", 0, 0, {{0, 0, geta}, {10, 0, 158}}},
      {"pair outside the atlas", "\x85\x40" "A", 0, 0, {{0, 0, geta}, {10, 0, 157}}},
      {"IBM extension kanji", "\xFB\xFC", 0, 0, {{0, 0, geta}}},
  };
  for (const LayoutCase& c : cases) {
    SDL_FillRect(App.ScreenSurface, nullptr, kBackground);
    DrawText(c.x, c.y, c.text.c_str());
    for (const Glyph& g : c.glyphs) EXPECT_EQ(CellAt(g.x, g.y), g.cell) << c.name << " at " << g.x << "," << g.y;
    // Each glyph is one 12 x 13 cell, clipped by the screen; neighbours overlap by 2 columns.
    int area = 0;
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      const Glyph& g = c.glyphs[i];
      int w = std::min(kCellW, kScreenW - g.x);
      if (i + 1 < c.glyphs.size() && c.glyphs[i + 1].y == g.y) w = kTextStep;
      area += w * std::min(kCellH, kScreenH - g.y);
    }
    // Rows 12 apart overlap by one line: the later line covers the earlier's lowest.
    EXPECT_LE(DrawnPixels(), area) << c.name;
    EXPECT_GE(DrawnPixels(), area - kScreenW) << c.name;
  }
}

TEST_F(TextLayout, EmptyTextAndTextBelowTheScreenDrawNothing) {
  DrawText(0, 0, "");
  DrawText(0, 240, "ABC");
  DrawText(-22, 0, "AB");  // both glyphs end left of x 0: clipped away
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(TextLayout, NothingAfterTheTerminatorIsRead) {
  const char lone[2] = {'\x82', '\0'};  // exactly sized: a read past it is an error
  DrawText(0, 0, lone);
  EXPECT_EQ(CellAt(0, 0), 107);
  EXPECT_EQ(CellAt(10, 0), 107);  // the glyph's own right columns, nothing new
  EXPECT_EQ(Pixel(App.ScreenSurface, 12, 0), kBackground);
}

TEST_F(TextLayout, GlyphsAtTheAtlasEdgeAreWholeCells) {
  DrawText(0, 0, "\xEA\xA4");  // the last cell, in the atlas's last row
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) ASSERT_EQ(CellAt(x, y), 6962) << x << "," << y;
  EXPECT_EQ(DrawnPixels(), kCellW * kCellH);
}

// The shipped atlas: its geometry, a drawn letter copying its cell exactly,
// and glyph colours that survive the black colour key in 16 bits.
class ShippedAtlas : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat";
    raw_ = IMG_Load(path.c_str());
    ASSERT_NE(raw_, nullptr) << path;
    App.ScreenSurface = NewSurface(kScreenW, kScreenH);
    App.FontAtlas = SDL_ConvertSurface(raw_, App.ScreenSurface->format, SDL_SWSURFACE);
    ASSERT_NE(App.FontAtlas, nullptr);
    SDL_SetColorKey(App.FontAtlas, SDL_SRCCOLORKEY, 0);
  }
  void TearDown() override {
    SDL_FreeSurface(raw_);
    SDL_FreeSurface(App.ScreenSurface);
    SDL_FreeSurface(App.FontAtlas);
    App.ScreenSurface = App.FontAtlas = nullptr;
  }
  int Ink(int cell) {
    int n = 0;
    for (int y = 0; y < kCellH; ++y)
      for (int x = 0; x < kCellW; ++x)
        n += Pixel(App.FontAtlas, kCellW * (cell % kAtlasColumns) + x, kCellH * (cell / kAtlasColumns) + y) != 0;
    return n;
  }
  SDL_Surface* raw_ = nullptr;
};

TEST_F(ShippedAtlas, EveryCharacterHasAGlyph) {
  EXPECT_EQ(raw_->w, kCellW * kAtlasColumns);
  EXPECT_GE(raw_->h, kAtlasH);
  EXPECT_EQ(Ink(0), 0) << "the full-width space";
  EXPECT_EQ(Ink(292), 0) << "the unused cell";
  int blank = 0;
  for (int cell = 0; cell < kCells; ++cell) blank += Ink(cell) == 0;
  EXPECT_EQ(blank, 2);
}

// Rows are 12 lines apart and a row's restore clears just its own 12 lines:
// a glyph's 13th line would be wiped by the row below (a g read as q) or stay
// behind as a dot where nothing restores it. Every cell keeps it see-through,
// and the letters that reach down furthest still have ink on their 12th.
TEST_F(ShippedAtlas, GlyphsFitTheTwelveLinesOfARow) {
  int inked = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    const int cx = kCellW * (cell % kAtlasColumns), cy = kCellH * (cell / kAtlasColumns);
    for (int x = 0; x < kCellW; ++x) inked += Pixel(App.FontAtlas, cx + x, cy + kLineHeight) != 0;
  }
  EXPECT_EQ(inked, 0) << "pixels on the 13th line of a cell";
  // Descenders and bracket feet moved up, not cut off.
  for (const char* c : {"g", "j", "p", "q", "y", "[", "]", "(", "|"}) {
    unsigned twin = SingleByteTwin(static_cast<unsigned char>(c[0]));
    int cell = GlyphIndex(twin >> 8, twin & 0xFF);
    const int cx = kCellW * (cell % kAtlasColumns), cy = kCellH * (cell / kAtlasColumns);
    int last = 0;
    for (int x = 0; x < kCellW; ++x) last += Pixel(App.FontAtlas, cx + x, cy + kLineHeight - 1) != 0;
    EXPECT_GT(last, 0) << c;
  }
}

TEST_F(ShippedAtlas, ColoursSurviveTheColourKey) {
  SDL_LockSurface(raw_);
  int lost = 0;
  for (int y = 0; y < raw_->h; ++y) {
    for (int x = 0; x < raw_->w; ++x) {
      Uint8 r, g, b;
      Uint32 v = 0;
      memcpy(&v, static_cast<Uint8*>(raw_->pixels) + y * raw_->pitch + x * raw_->format->BytesPerPixel,
             raw_->format->BytesPerPixel);
      SDL_GetRGB(v, raw_->format, &r, &g, &b);
      bool black = r == 0 && g == 0 && b == 0;
      lost += !black && Pixel(App.FontAtlas, x, y) == 0;
    }
  }
  SDL_UnlockSurface(raw_);
  EXPECT_EQ(lost, 0) << "pixels too dark for 16 bits would vanish with the background";
}

TEST_F(ShippedAtlas, LetterAtTheOriginCopiesItsCell) {
  const Uint16 wall = 0x1234;
  SDL_FillRect(App.ScreenSurface, nullptr, wall);
  DrawText(0, 0, "A");
  ASSERT_GT(Ink(157), 20);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      Uint16 cell = x < kCellW && y < kCellH ? Pixel(App.FontAtlas, 348 + x, 52 + y) : 0;
      EXPECT_EQ(Pixel(App.ScreenSurface, x, y), cell != 0 ? cell : wall) << x << "," << y;
    }
  }
}

}  // namespace
