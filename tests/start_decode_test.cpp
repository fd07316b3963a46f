// What start-up decodes, and how: the glyph atlas, checked whole but decoded
// row by row as glyphs need it (the same picture as SDL_image's whole
// decode; damaged files refused before the first frame; a deflate error in a
// later row leaves those rows see-through), and the skin's conversion to the
// screen's 16 bits (the same pixels as SDL_ConvertSurface). In-process, in a
// folder of its own.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/context.h"
#include "display/font_atlas.h"
#include "display/skins.h"
#include "display/text.h"
#include "display/texts.h"
#include "harness.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int kStartRows = 12 * kCellH;  // every cell up to the last katakana

void Put32(Bytes* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<unsigned char>(v >> s));
}

uint32_t PngBe32ForTest(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void Chunk(Bytes* png, const char* type, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png->insert(png->end(), body.begin(), body.end());
  Put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of the given header fields whose IDAT chunks hold idat (split into
// pieces of at most split bytes), with the extra chunks before the data.
Bytes MakePng(int w, int h, int depth, int colourType, int interlace, const Bytes& palette, const Bytes& idat,
              const std::vector<std::pair<std::string, Bytes>>& extra = {}, size_t split = 1 << 30) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(&ihdr, static_cast<uint32_t>(w));
  Put32(&ihdr, static_cast<uint32_t>(h));
  ihdr.push_back(static_cast<unsigned char>(depth));
  ihdr.push_back(static_cast<unsigned char>(colourType));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(static_cast<unsigned char>(interlace));
  Chunk(&png, "IHDR", ihdr);
  if (!palette.empty()) Chunk(&png, "PLTE", palette);
  for (const auto& e : extra) Chunk(&png, e.first.c_str(), e.second);
  for (size_t at = 0; at < idat.size(); at += split) {
    Chunk(&png, "IDAT", Bytes(idat.begin() + static_cast<long>(at),
                              idat.begin() + static_cast<long>(std::min(idat.size(), at + split))));
  }
  Chunk(&png, "IEND", {});
  return png;
}

Bytes Compress(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(n);
  return out;
}

// The scan lines of an 8-bit image, each filtered with filter (y % 5 when
// filter is -1, so every PNG filter occurs).
Bytes Filtered(const std::vector<Bytes>& rows, int filter) {
  Bytes raw;
  Bytes prev(rows[0].size(), 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    const Bytes& r = rows[y];
    int f = filter < 0 ? static_cast<int>(y % 5) : filter;
    raw.push_back(static_cast<unsigned char>(f));
    for (size_t i = 0; i < r.size(); ++i) {
      int a = i > 0 ? r[i - 1] : 0, b = prev[i], c = i > 0 ? prev[i - 1] : 0, p = 0;
      if (f == 1) p = a;
      if (f == 2) p = b;
      if (f == 3) p = (a + b) / 2;
      if (f == 4) {
        int e = a + b - c, pa = abs(e - a), pb = abs(e - b), pc = abs(e - c);
        p = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
      }
      raw.push_back(static_cast<unsigned char>(r[i] - p));
    }
    prev = r;
  }
  return raw;
}

const Bytes kPalette = {0, 0, 0, 0x18, 0x18, 0x28, 0xF8, 0xF8, 0xF0};

// Rows of 8-bit palette indices packed to depth bits a pixel.
std::vector<Bytes> Packed(const std::vector<Bytes>& rows, int depth) {
  std::vector<Bytes> out;
  const int per = 8 / depth;
  for (const Bytes& r : rows) {
    Bytes p((r.size() + static_cast<size_t>(per) - 1) / static_cast<size_t>(per), 0);
    for (size_t x = 0; x < r.size(); ++x) {
      p[x / per] = static_cast<unsigned char>(p[x / per] | r[x] << (8 - depth - depth * static_cast<int>(x % per)));
    }
    out.push_back(p);
  }
  return out;
}

// Filtered scan lines compressed with a full flush every blockRows rows
// (idat), and where each block starts in the zlib stream (offsets, 4 bytes
// each).
struct Flushed {
  Bytes idat, offsets;
};
Flushed CompressInBlocks(const Bytes& raw, size_t line, int h, int blockRows) {
  Flushed f;
  z_stream z;
  memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  f.idat.resize(compressBound(static_cast<uLong>(raw.size())) + 64 * static_cast<size_t>(h));
  z.next_out = f.idat.data();
  z.avail_out = static_cast<uInt>(f.idat.size());
  for (int y = 0; y < h; y += blockRows) {
    Put32(&f.offsets, std::max<uint32_t>(2, static_cast<uint32_t>(z.total_out)));
    const int n = std::min(blockRows, h - y);
    z.next_in = const_cast<unsigned char*>(raw.data()) + static_cast<size_t>(y) * line;
    z.avail_in = static_cast<uInt>(static_cast<size_t>(n) * line);
    EXPECT_EQ(deflate(&z, y + n < h ? Z_FULL_FLUSH : Z_FINISH), y + n < h ? Z_OK : Z_STREAM_END);
  }
  f.idat.resize(z.total_out);
  deflateEnd(&z);
  return f;
}

// A ceLL chunk: rows of cells of 13 lines, the two sums, the offsets.
Bytes CellIndex(uint32_t a, uint32_t b, const Bytes& offsets) {
  Bytes index = {0, 13};
  Put32(&index, a);
  Put32(&index, b);
  index.insert(index.end(), offsets.begin(), offsets.end());
  return index;
}

// The ceLL chunk of an indexed 384-pixel-wide atlas with image data idat
// split as MakePng splits it: its sums are those of the IDAT chunks as they
// lie in the file (32-bit little-endian words, the last padded with zeros;
// the sum of the words and the sum of the sums).
Bytes SumsIndex(int h, int depth, const Bytes& idat, const Bytes& offsets, size_t split) {
  const Bytes png = MakePng(384, h, depth, 3, 0, kPalette, idat, {{"ceLL", CellIndex(0, 0, offsets)}}, split);
  const std::string text(png.begin(), png.end());
  const size_t begin = text.find("IDAT") - 4, end = png.size() - 12;
  uint32_t a = 0, b = 0;
  for (size_t i = begin; i < end; i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4 && i + k < end; ++k) w |= static_cast<uint32_t>(png[i + k]) << (8 * k);
    a += w;
    b += a;
  }
  return CellIndex(a, b, offsets);
}

// An indexed atlas of the real geometry (384 x 2834): palette black, grey,
// white; every cell's pixels differ from its neighbours'.
std::vector<Bytes> AtlasRows(int h = 13 * 218) {
  std::vector<Bytes> rows(static_cast<size_t>(h), Bytes(384));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 384; ++x) rows[y][x] = static_cast<unsigned char>((x * 7 + y * 3 + (x * y) / 13) % 3);
  }
  return rows;
}

void WriteBytes(const std::string& path, const Bytes& b) {
  harness::WriteFile(path, std::string(b.begin(), b.end()));
}

Bytes ReadBytes(const std::string& path) {
  std::string s = harness::ReadFile(path);
  return Bytes(s.begin(), s.end());
}

class StartDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(run_.run.c_str()), 0);
    App.ScreenSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    App.FontAtlas = nullptr;
  }
  void TearDown() override {
    FreeFontAtlas();
    SDL_FreeSurface(App.ScreenSurface);
    App.ScreenSurface = nullptr;
    ASSERT_EQ(chdir(old_), 0);
    harness::Remove(run_);
  }
  // SDL_image's whole decode of ./font.dat, keyed as the atlas is.
  SDL_Surface* Whole() {
    SDL_Surface* s = IMG_Load("./font.dat");
    if (s != nullptr) SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
    return s;
  }
  // The atlas's pixels, palette and key equal those of SDL_image's decode.
  void ExpectSameAsWhole(SDL_Surface* whole) {
    SDL_Surface* a = App.FontAtlas;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(a->format->BitsPerPixel, whole->format->BitsPerPixel);
    ASSERT_EQ(a->w, whole->w);
    ASSERT_EQ(a->h, whole->h);
    ASSERT_EQ(a->pitch, whole->pitch);
    EXPECT_EQ(a->format->colorkey, whole->format->colorkey);
    EXPECT_EQ(a->flags & SDL_SRCCOLORKEY, whole->flags & SDL_SRCCOLORKEY);
    ASSERT_NE(a->format->palette, nullptr);
    ASSERT_EQ(a->format->palette->ncolors, whole->format->palette->ncolors);
    for (int i = 0; i < a->format->palette->ncolors; ++i) {
      const SDL_Color& p = a->format->palette->colors[i];
      const SDL_Color& q = whole->format->palette->colors[i];
      EXPECT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << "palette entry " << i;
    }
    int differ = -1;
    for (int y = 0; y < a->h && differ < 0; ++y) {
      if (memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(whole->pixels) + y * whole->pitch,
                 static_cast<size_t>(a->w)) != 0) {
        differ = y;
      }
    }
    EXPECT_EQ(differ, -1) << "first row that differs";
  }
  bool RowIsZero(int y) {
    const Uint8* p = static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch;
    for (int x = 0; x < App.FontAtlas->w; ++x) {
      if (p[x] != 0) return false;
    }
    return true;
  }
  harness::Run run_;
  char old_[4096];
};

// The shipped atlas and a made one that uses every PNG row filter (and image
// data split over many chunks): at start only the rows up to the katakana are
// decoded, the rest stays see-through; idle calls decode six rows of cells
// each until the atlas is whole, which is then SDL_image's picture exactly.
TEST_F(StartDecode, RowsDecodedLaterGiveSdlImagesPicture) {
  struct Case {
    const char* what;
    Bytes png;
  };
  const Case cases[] = {
      {"shipped font.dat", ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat")},
      {"every filter, many IDAT chunks",
       MakePng(384, 13 * 218, 8, 3, 0, kPalette, Compress(Filtered(AtlasRows(), -1)), {}, 4000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("font.dat", c.png);
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows);
    EXPECT_TRUE(RowIsZero(kStartRows));
    EXPECT_TRUE(RowIsZero(App.FontAtlas->h - 1));
    int calls = 0;
    while (DecodeSomeAtlasRows()) {
      ++calls;
      if (AtlasRowsReady(App.FontAtlas) != INT_MAX) {
        EXPECT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows + 6 * kCellH * calls);
      }
      ASSERT_LT(calls, 1000);
    }
    EXPECT_EQ(calls, (218 - 12 - 1) / 6);  // and one more that made it whole
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    SDL_Surface* whole = Whole();
    ExpectSameAsWhole(whole);
    SDL_FreeSurface(whole);
    FreeFontAtlas();
  }
}

// Drawing a glyph of a row of cells not decoded yet decodes that row alone
// (font.dat says where each starts): the screen is what the whole atlas
// draws, for the first kanji, one in the middle and the last, in any order,
// and the rows between stay undecoded.
TEST_F(StartDecode, DrawTextDecodesOnlyTheRowsItNeeds) {
  WriteBytes("font.dat", ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat"));
  SDL_Surface* whole = Whole();
  ASSERT_NE(whole, nullptr);
  SDL_Surface* expected = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  const char* texts[] = {"\x93\xfa\x96\x7b", "\xea\xa4", "A\x88\x9f", "\x98\x9f"};
  // Drawn with the whole atlas first.
  App.FontAtlas = whole;
  SDL_FillRect(App.ScreenSurface, nullptr, 0x1234);
  for (int i = 0; i < 4; ++i) DrawText(10, 20 * i, texts[i]);
  SDL_BlitSurface(App.ScreenSurface, nullptr, expected, nullptr);
  App.FontAtlas = nullptr;
  ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
  SDL_FillRect(App.ScreenSurface, nullptr, 0x1234);
  DrawText(10, 0, texts[0]);
  // 0x93FA is cell 2767 (row of cells 86), 0x967B cell 3205 (row 100).
  EXPECT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows);
  EXPECT_FALSE(RowIsZero(86 * kCellH + 5));
  EXPECT_FALSE(RowIsZero(100 * kCellH + 5));
  for (int row : {12, 85, 87, 99, 101, 217}) EXPECT_TRUE(RowIsZero(row * kCellH + 5)) << "row of cells " << row;
  for (int i = 1; i < 4; ++i) DrawText(10, 20 * i, texts[i]);
  EXPECT_TRUE(RowIsZero(150 * kCellH + 5));
  EXPECT_EQ(memcmp(App.ScreenSurface->pixels, expected->pixels, 240 * App.ScreenSurface->pitch), 0);
  SDL_FreeSurface(expected);
  SDL_FreeSurface(whole);
}

// Atlases with an index of their rows of cells, at 2 and 8 bits a pixel, with
// every row filter (so some rows of cells start with a filter that reads the
// row above), one of them over many IDAT chunks: decoded from the last row
// of cells to the first, each alone, they give SDL_image's picture; a row of
// cells whose first line reads the row above has that row decoded first.
TEST_F(StartDecode, RowsOfCellsDecodeAloneInAnyOrder) {
  const int h = 13 * 40;
  const std::vector<Bytes> rows = AtlasRows(h);
  struct Case {
    const char* what;
    int depth;
    int filter;  // -1: row y gets filter y % 5
    size_t split;
  };
  const Case cases[] = {
      {"2 bits, unfiltered (as font.dat)", 2, 0, 1 << 30},
      {"2 bits, every filter", 2, -1, 1 << 30},
      {"8 bits, every filter, many IDAT chunks", 8, -1, 3000},
      {"4 bits, Paeth", 4, 4, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Bytes> packed = c.depth == 8 ? rows : Packed(rows, c.depth);
    const Flushed f = CompressInBlocks(Filtered(packed, c.filter), packed[0].size() + 1, h, 13);
    WriteBytes("font.dat", MakePng(384, h, c.depth, 3, 0, kPalette, f.idat,
                                   {{"ceLL", SumsIndex(h, c.depth, f.idat, f.offsets, c.split)}}, c.split));
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    ASSERT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows);
    // One row of cells far below the start rows: alone when its first line
    // stands on its own (filters 0 and 1), else with the rows above it.
    DecodeAtlasRows(App.FontAtlas, 30 * kCellH, 31 * kCellH);
    EXPECT_FALSE(RowIsZero(30 * kCellH));
    if (c.filter == 0) {
      EXPECT_TRUE(RowIsZero(29 * kCellH + 12));
    }
    for (int b = 39; b >= 0; --b) DecodeAtlasRows(App.FontAtlas, b * kCellH, (b + 1) * kCellH);
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    SDL_Surface* whole = Whole();
    ExpectSameAsWhole(whole);
    SDL_FreeSurface(whole);
    FreeFontAtlas();
  }
}

// An index that does not fit the picture is not followed: the rows are
// decoded in order as without one, and the picture is still SDL_image's;
// the image data is then checked by its CRCs, so a byte changed in it is
// still refused at start.
TEST_F(StartDecode, IndexThatDoesNotFitIsIgnored) {
  const int h = 13 * 20;
  const std::vector<Bytes> packed = Packed(AtlasRows(h), 2);
  const Flushed f = CompressInBlocks(Filtered(packed, 0), packed[0].size() + 1, h, 13);
  const Bytes good = SumsIndex(h, 2, f.idat, f.offsets, 1 << 30);
  auto with = [&](size_t at, uint32_t value) {
    Bytes index = good;
    for (int k = 0; k < 4; ++k) index[at + static_cast<size_t>(k)] = static_cast<unsigned char>(value >> (24 - 8 * k));
    return index;
  };
  struct Case {
    const char* what;
    Bytes index;
  };
  const Case cases[] = {
      {"one row of cells short", Bytes(good.begin(), good.end() - 4)},
      {"a row of cells too many", [&] { Bytes b = good; Put32(&b, static_cast<uint32_t>(f.idat.size() - 1)); return b; }()},
      {"rows of cells of 12 lines", [&] { Bytes b = good; b[1] = 12; return b; }()},
      {"rows of cells of no lines", [&] { Bytes b = good; b[1] = 0; return b; }()},
      {"the first not after the zlib header", with(10, 3)},
      {"one before the one above it", with(10 + 4 * 7, 40)},
      {"one past the data", with(10 + 4 * 19, static_cast<uint32_t>(f.idat.size()))},
      {"cut in an offset", Bytes(good.begin(), good.end() - 1)},
      {"no room for one offset", Bytes(good.begin(), good.begin() + 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("font.dat", MakePng(384, h, 2, 3, 0, kPalette, f.idat, {{"ceLL", c.index}}));
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    // The last row of cells comes with every row before it.
    DecodeAtlasRows(App.FontAtlas, 19 * kCellH, h);
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    SDL_Surface* whole = Whole();
    ExpectSameAsWhole(whole);
    SDL_FreeSurface(whole);
    FreeFontAtlas();
    Bytes damaged = MakePng(384, h, 2, 3, 0, kPalette, f.idat, {{"ceLL", c.index}});
    damaged[damaged.size() - 200] ^= 0x04;
    WriteBytes("font.dat", damaged);
    EXPECT_FALSE(LoadFontAtlas());
  }
}

// The index's sums of the image data refuse any change in it at start, as
// the CRCs do (which are then not computed): a byte of the data (its CRC
// made anew), a CRC, two words of the data swapped.
TEST_F(StartDecode, IndexSumsRefuseChangedImageData) {
  const int h = 13 * 20;
  const std::vector<Bytes> packed = Packed(AtlasRows(h), 2);
  const Flushed f = CompressInBlocks(Filtered(packed, 0), packed[0].size() + 1, h, 13);
  const Bytes index = SumsIndex(h, 2, f.idat, f.offsets, 1000);
  WriteBytes("font.dat", MakePng(384, h, 2, 3, 0, kPalette, f.idat, {{"ceLL", index}}, 1000));
  ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
  FreeFontAtlas();
  for (size_t at : {size_t{2}, size_t{3}, f.idat.size() / 2, f.idat.size() - 1, size_t{8888}, size_t{9999}}) {
    SCOPED_TRACE(at);
    Bytes idat = f.idat;
    if (at == 9999) {
      std::swap_ranges(idat.begin() + 400, idat.begin() + 404, idat.begin() + 800);
    } else if (at != 8888) {
      idat[at] ^= 0x01;
    }
    // The CRCs made for the changed data, so only the sums can tell.
    Bytes png = MakePng(384, h, 2, 3, 0, kPalette, idat, {{"ceLL", index}}, 1000);
    if (at == 8888) png[png.size() - 13] ^= 0x01;  // the last IDAT's CRC
    WriteBytes("font.dat", png);
    SDL_ClearError();
    EXPECT_FALSE(LoadFontAtlas());
    EXPECT_NE(std::string(SDL_GetError()).find("sums"), std::string::npos) << SDL_GetError();
  }
}

// A deflate error inside one indexed row of cells (CRCs intact): decoded at
// start, the atlas is refused; later, that row of cells alone stays
// see-through, is not tried again, and the rows of cells after it decode.
TEST_F(StartDecode, DamagedRowOfCellsStaysSeeThroughAlone) {
  const int h = 13 * 30;
  const std::vector<Bytes> rows = AtlasRows(h);
  const std::vector<Bytes> packed = Packed(rows, 2);
  const Flushed f = CompressInBlocks(Filtered(packed, 0), packed[0].size() + 1, h, 13);
  auto offset = [&](int b) {
    const unsigned char* p = f.offsets.data() + 4 * b;
    return static_cast<size_t>(p[0]) << 24 | static_cast<size_t>(p[1]) << 16 | static_cast<size_t>(p[2]) << 8 | p[3];
  };
  for (int broken : {5, 20}) {
    SCOPED_TRACE("row of cells " + std::to_string(broken));
    // A block header of type 3 (invalid) where the row of cells starts.
    Bytes idat = f.idat;
    idat[offset(broken)] = 0x07;
    WriteBytes("font.dat", MakePng(384, h, 2, 3, 0, kPalette, idat, {{"ceLL", SumsIndex(h, 2, idat, f.offsets, 1 << 30)}}));
    SDL_ClearError();
    if (broken * kCellH < kStartRows) {
      EXPECT_FALSE(LoadFontAtlas());
      EXPECT_NE(std::string(SDL_GetError()).find("row " + std::to_string(broken * kCellH)), std::string::npos)
          << SDL_GetError();
      continue;
    }
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    DecodeAtlasRows(App.FontAtlas, broken * kCellH, (broken + 1) * kCellH);
    DecodeAtlasRows(App.FontAtlas, broken * kCellH, (broken + 1) * kCellH);
    while (DecodeSomeAtlasRows()) {
    }
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    for (int y = 0; y < h; ++y) {
      if (y / kCellH == broken) {
        ASSERT_TRUE(RowIsZero(y)) << "row " << y;
      } else {
        ASSERT_EQ(memcmp(static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch, rows[y].data(), 384), 0)
            << "row " << y;
      }
    }
    FreeFontAtlas();
  }
}

Bytes Longer(Bytes b, size_t n) {
  b.insert(b.end(), n, 0);
  return b;
}

// font.dat with its glYF chunk's data replaced (its CRC made again).
Bytes WithCellCopies(const Bytes& png, const Bytes& cells) {
  Bytes out(png.begin(), png.begin() + 8);
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t len = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                       static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
    const std::string type(png.begin() + static_cast<long>(at + 4), png.begin() + static_cast<long>(at + 8));
    const Bytes data(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + len));
    Chunk(&out, type.c_str(), type == "glYF" ? cells : data);
    at += 12 + len;
  }
  return out;
}

// The interface's own Japanese texts draw from the cells font.dat copies
// into its glYF chunk: right after start they show as the whole atlas shows
// them without a row of cells inflated (the idle passes still find every
// row below the start rows waiting). A glYF chunk that does not hold
// together (numbers out of order, beyond the picture, a length that does
// not fit) is passed over: the rows are then decoded as the texts need
// them, and the texts still show right.
TEST_F(StartDecode, InterfaceTextsDrawFromCellCopiesWithoutTheirRows) {
  const Bytes shipped = ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat");
  Bytes cells;
  for (size_t at = 8; at + 12 <= shipped.size();) {
    const size_t len = static_cast<size_t>(shipped[at]) << 24 | static_cast<size_t>(shipped[at + 1]) << 16 |
                       static_cast<size_t>(shipped[at + 2]) << 8 | shipped[at + 3];
    if (memcmp(&shipped[at + 4], "glYF", 4) == 0) cells.assign(&shipped[at + 8], &shipped[at + 8] + len);
    at += 12 + len;
  }
  ASSERT_GT(cells.size(), 2U + 41U * 2U) << "font.dat has no glYF chunk with two cells or more";
  std::vector<const char*> texts;
  texts.push_back(texts::StatusJa);
  texts.push_back(texts::LauncherHeaderJa);
  texts.push_back(texts::NoProgramsJa);
  texts.push_back(texts::EditorHelpJa);
  texts.push_back(texts::DialogHelpJa);
  for (int i = 0; i < texts::kMessagesJaCount; ++i) texts.push_back(texts::MessagesJa[i]);
  for (int i = 0; i < texts::kFilerHelpJaCount; ++i) texts.push_back(texts::FilerHelpJa[i]);
  for (int i = 0; i < texts::kLauncherHelpJaCount; ++i) texts.push_back(texts::LauncherHelpJa[i]);
  Bytes swapped = cells, beyond = cells;
  std::swap_ranges(swapped.begin() + 2, swapped.begin() + 43, swapped.begin() + 43);  // first two cells swapped
  beyond[2] = 0xFF;  // cell 65280 and more: past 218 rows of cells
  struct Case {
    const char* what;
    Bytes png;
    bool copies;
  };
  const Case cases[] = {
      {"shipped font.dat", shipped, true},
      {"cells out of order", WithCellCopies(shipped, swapped), false},
      {"a cell beyond the picture", WithCellCopies(shipped, beyond), false},
      {"cut inside its last cell", WithCellCopies(shipped, Bytes(cells.begin(), cells.end() - 4)), false},
      {"four bytes more than the cells and their padding", WithCellCopies(shipped, Longer(cells, 4)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("font.dat", c.png);
    SDL_Surface* whole = Whole();
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    SDL_Surface* lazy = App.FontAtlas;
    for (size_t t = 0; t < texts.size(); ++t) {
      Bytes expected(240 * App.ScreenSurface->pitch);
      App.FontAtlas = whole;
      SDL_FillRect(App.ScreenSurface, nullptr, 0x1234);
      DrawText(0, 0, texts[t]);
      memcpy(expected.data(), App.ScreenSurface->pixels, expected.size());
      App.FontAtlas = lazy;
      SDL_FillRect(App.ScreenSurface, nullptr, 0x1234);
      DrawText(0, 0, texts[t]);
      ASSERT_EQ(memcmp(App.ScreenSurface->pixels, expected.data(), expected.size()), 0) << "text " << t;
    }
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows);
    int calls = 0;
    while (DecodeSomeAtlasRows()) ASSERT_LT(++calls, 1000);
    // Six rows of cells a call: every one of the 206 below the start rows
    // was still waiting when the texts had been drawn from the copies.
    if (c.copies) {
      EXPECT_EQ(calls, (218 - 12 - 1) / 6);
    } else {
      EXPECT_LT(calls, (218 - 12 - 1) / 6);
    }
    ExpectSameAsWhole(whole);
    SDL_FreeSurface(whole);
    FreeFontAtlas();
  }
}

// Anything but a whole, undamaged PNG is refused before the first frame, with
// a reason: a file cut short anywhere, any byte changed, not a file at all.
TEST_F(StartDecode, DamagedOrMissingAtlasIsRefused) {
  const Bytes good = ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat");
  const size_t n = good.size();
  struct Case {
    const char* what;
    Bytes bytes;  // empty with folder: a folder named font.dat
    bool folder;
  };
  std::vector<Case> cases = {
      {"empty", {}, false},
      {"folder", {}, true},
      {"not a PNG", Bytes({'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}), false},
      {"cut after 3000 bytes", Bytes(good.begin(), good.begin() + 3000), false},
      {"cut in the last row's data", Bytes(good.begin(), good.end() - 200), false},
      {"no IEND", Bytes(good.begin(), good.end() - 12), false},
      {"last byte missing", Bytes(good.begin(), good.end() - 1), false},
  };
  // One byte changed: the signature, the header, the palette, the index of
  // the rows of cells, the first, middle and last bytes of the image data,
  // its CRC, the IEND chunk.
  for (size_t at : {size_t{1}, size_t{20}, size_t{40}, size_t{49}, size_t{70}, size_t{960}, n / 2, n - 17, n - 14,
                    n - 6}) {
    Bytes b = good;
    b[at] ^= 0x10;
    cases.push_back({"one byte changed", b, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("font.dat");
    rmdir("font.dat");
    if (c.folder) {
      ASSERT_EQ(mkdir("font.dat", 0755), 0);
    } else {
      WriteBytes("font.dat", c.bytes);
    }
    SDL_ClearError();
    EXPECT_FALSE(LoadFontAtlas());
    EXPECT_STRNE(SDL_GetError(), "");
    EXPECT_EQ(App.FontAtlas, nullptr);
  }
  rmdir("font.dat");
  unlink("font.dat");
  EXPECT_FALSE(LoadFontAtlas());  // missing
}

// Image data whose deflate stream breaks at a row (CRCs intact, so only a
// file made so gets here): before the last row decoded at start it is
// refused; later, that row and all after stay see-through (index 0), the
// glyphs there show nothing, nothing hangs, and decoding stops.
TEST_F(StartDecode, DeflateErrorInALaterRowLeavesItSeeThrough) {
  const std::vector<Bytes> rows = AtlasRows();
  const Bytes raw = Filtered(rows, 0);
  const int line = 385;
  struct Case {
    const char* what;
    int breakRow;  // the first row whose data is broken
    bool cut;      // the data just ends there (else an invalid block)
    bool loads;
  };
  const Case cases[] = {
      {"invalid block in row 2000", 2000, false, true},
      {"data ends in row 1000", 1000, true, true},
      {"invalid block in row 100", 100, false, false},
      {"invalid block in row 155, the last decoded at start", 155, false, false},
      {"invalid block in row 156, the first decoded later", 156, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows before breakRow in blocks of their own, flushed to a byte
    // boundary; then a block header of type 3 (invalid), or nothing.
    z_stream z;
    memset(&z, 0, sizeof z);
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    Bytes out(compressBound(static_cast<uLong>(raw.size())) + 64);
    z.next_in = const_cast<Bytes::value_type*>(raw.data());
    z.avail_in = static_cast<uInt>(c.breakRow * line + 100);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (!c.cut) {
      out.push_back(0x07);
      out.push_back(0xFF);
    }
    WriteBytes("font.dat", MakePng(384, 13 * 218, 8, 3, 0, kPalette, out));
    SDL_ClearError();
    if (!c.loads) {
      EXPECT_FALSE(LoadFontAtlas());
      EXPECT_NE(std::string(SDL_GetError()).find("row " + std::to_string(c.breakRow)), std::string::npos) << SDL_GetError();
      continue;
    }
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    // The last kanji (bottom row) and a draw near the break: no crash, no hang.
    SDL_FillRect(App.ScreenSurface, nullptr, 0x1234);
    DrawText(0, 0, "\xea\xa4");
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    EXPECT_FALSE(DecodeSomeAtlasRows());
    for (int y = 0; y < c.breakRow; ++y) {
      ASSERT_EQ(memcmp(static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch, rows[y].data(), 384), 0)
          << "row " << y;
    }
    for (int y = c.breakRow; y < App.FontAtlas->h; ++y) ASSERT_TRUE(RowIsZero(y)) << "row " << y;
    // The glyph from the broken rows showed nothing.
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 12; ++x) {
        ASSERT_EQ(static_cast<Uint16*>(App.ScreenSurface->pixels)[y * 320 + x], 0x1234);
      }
    }
    FreeFontAtlas();
  }
}

// An atlas that is not font.dat's kind (interlaced, another colour type,
// more chunks) is decoded whole at start, as SDL_image decodes it.
TEST_F(StartDecode, OtherKindsOfPngAreDecodedWholeAtStart) {
  const int h = 13 * 4;
  std::vector<Bytes> rows = AtlasRows(h);
  // Adam7: the seven passes of an interlaced image, each filtered.
  Bytes interlaced;
  const int sx[7] = {0, 4, 0, 2, 0, 1, 0}, sy[7] = {0, 0, 4, 0, 2, 0, 1};
  const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  for (int p = 0; p < 7; ++p) {
    for (int y = sy[p]; y < h; y += dy[p]) {
      interlaced.push_back(0);
      for (int x = sx[p]; x < 384; x += dx[p]) interlaced.push_back(rows[y][x]);
    }
  }
  struct Case {
    const char* what;
    Bytes png;
  };
  const Case cases[] = {
      {"interlaced", MakePng(384, h, 8, 3, 1, kPalette, Compress(interlaced))},
      {"with a tRNS chunk", MakePng(384, h, 8, 3, 0, kPalette, Compress(Filtered(rows, 0)), {{"tRNS", {0}}})},
      {"grey", MakePng(384, h, 8, 0, 0, {}, Compress(Filtered(rows, 0)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("font.dat", c.png);
    ASSERT_TRUE(LoadFontAtlas()) << SDL_GetError();
    EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
    EXPECT_FALSE(DecodeSomeAtlasRows());
    FreeFontAtlas();
  }
  // The 8-bit indexed one of the same picture (decoded row by row) and the
  // interlaced one draw the same glyphs.
  WriteBytes("font.dat", cases[0].png);
  ASSERT_TRUE(LoadFontAtlas());
  SDL_Surface* interlacedAtlas = App.FontAtlas;
  App.FontAtlas = nullptr;
  WriteBytes("font.dat", MakePng(384, h, 8, 3, 0, kPalette, Compress(Filtered(rows, 0))));
  ASSERT_TRUE(LoadFontAtlas());
  DecodeAtlasRowsTo(App.FontAtlas, h);
  for (int y = 0; y < h; ++y) {
    ASSERT_EQ(memcmp(static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch,
                     static_cast<Uint8*>(interlacedAtlas->pixels) + y * interlacedAtlas->pitch, 384),
              0)
        << "row " << y;
  }
  SDL_FreeSurface(interlacedAtlas);
}

// An atlas too big to hold (past 16 MB, here by a long comment) is read by
// SDL_image as it streams, after the same check of the whole file: a
// damaged comment, which libpng alone would pass over, is refused too.
TEST_F(StartDecode, AtlasTooBigToHoldIsCheckedBeforeItStreams) {
  const int h = 13 * 2;
  const Bytes idat = Compress(Filtered(AtlasRows(h), 0));
  const Bytes whole = MakePng(384, h, 8, 3, 0, kPalette, idat, {{"tEXt", Bytes(17u << 20, 'a')}});
  const size_t commentCrc = 8 + 25 + 12 + kPalette.size() + 12 + (17u << 20) - 1;
  struct Case {
    const char* what;
    size_t flip;  // a byte changed, or none
    size_t cut;   // bytes cut from the end
    bool loads;
  };
  const Case cases[] = {
      {"whole", 0, 0, true},
      {"the comment's CRC damaged", commentCrc, 0, false},
      {"cut in the image data", 0, 12 + 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes png = whole;
    if (c.flip != 0) png[c.flip] ^= 0x01;
    png.resize(png.size() - c.cut);
    WriteBytes("font.dat", png);
    SDL_ClearError();
    EXPECT_EQ(LoadFontAtlas(), c.loads) << SDL_GetError();
    if (c.loads) {
      ASSERT_NE(App.FontAtlas, nullptr);
      EXPECT_EQ(App.FontAtlas->h, h);
      FreeFontAtlas();
    } else {
      EXPECT_STRNE(SDL_GetError(), "");
    }
  }
}

// Scan lines filtered row by row: row y with filters[y].
Bytes FilteredRows(const std::vector<Bytes>& rows, const std::vector<int>& filters) {
  Bytes raw;
  for (size_t y = 0; y < rows.size(); ++y) {
    const std::vector<Bytes> pair = {y > 0 ? rows[y - 1] : Bytes(rows[y].size(), 0), rows[y]};
    const Bytes two = Filtered(pair, filters[y]);
    raw.insert(raw.end(), two.begin() + static_cast<long>(two.size() / 2), two.end());
  }
  return raw;
}

// The chunks of a PNG, in order.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes& png) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t len = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                       static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
    out.emplace_back(std::string(png.begin() + static_cast<long>(at + 4), png.begin() + static_cast<long>(at + 8)),
                     Bytes(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + len)));
    at += 12 + len;
  }
  return out;
}

// A zlib stream of h scan lines of rowBytes zero bytes (filter 0), made a
// row at a time: pictures whose raw rows would take hundreds of MB.
Bytes CompressedZeroRows(int h, size_t rowBytes) {
  z_stream z;
  memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const Bytes row(rowBytes + 1, 0);
  Bytes out, piece(1 << 16);
  for (int y = 0; y < h; ++y) {
    z.next_in = const_cast<unsigned char*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      deflate(&z, flush);
      out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }
  deflateEnd(&z);
  return out;
}

// A PNG with n empty IDAT chunks after its image data.
Bytes WithEmptyDataChunks(const Bytes& png, size_t n) {
  Bytes empty;
  Chunk(&empty, "IDAT", {});
  Bytes out(png.begin(), png.end() - 12);
  out.reserve(png.size() + n * empty.size());
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), empty.begin(), empty.end());
  out.insert(out.end(), png.end() - 12, png.end());
  return out;
}

// What the program says on stderr meanwhile.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    file_ = tmpfile();
    saved_ = dup(2);
    dup2(fileno(file_), 2);
  }
  std::string Text() {
    fflush(stderr);
    std::string s;
    rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    return s;
  }
  ~StderrCapture() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    fclose(file_);
  }

 private:
  FILE* file_;
  int saved_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// font.dat files made to hurt: each is loaded (or refused, with why) and
// must show what its case says, never a write outside the atlas (the
// sanitizer build runs this), nor more memory or work than an atlas needs.
TEST_F(StartDecode, CraftedAtlasFiles) {
  // An indexed 2-bit atlas of 20 rows of cells and 5 lines of a 21st, with
  // copies of two cells in glYF: one in the first row of cells, one in the
  // cut last row (its lines below the picture zero).
  const int hCut = 13 * 20 + 5;
  const std::vector<Bytes> cutRows = AtlasRows(hCut);
  const std::vector<Bytes> cutPacked = Packed(cutRows, 2);
  const Flushed cutData = CompressInBlocks(Filtered(cutPacked, 0), cutPacked[0].size() + 1, hCut, 13);
  const int cutCells[2] = {5, 20 * 32 + 7};
  Bytes copies = {0, 2};
  for (int cell : cutCells) {
    copies.push_back(static_cast<unsigned char>(cell >> 8));
    copies.push_back(static_cast<unsigned char>(cell));
    for (int y = 13 * (cell / 32); y < 13 * (cell / 32) + 13; ++y) {
      for (int k = 0; k < 3; ++k) copies.push_back(y < hCut ? cutPacked[y][3 * (cell % 32) + k] : 0);
    }
  }
  const Bytes cutCellPng = MakePng(384, hCut, 2, 3, 0, kPalette, cutData.idat,
                                   {{"ceLL", SumsIndex(hCut, 2, cutData.idat, cutData.offsets, 1 << 30)},
                                    {"glYF", copies}});

  // The shipped font.dat with its image data over IDAT chunks of 4000 bytes
  // (the index's sums made for them): the glYF chunk lies before them.
  const Bytes shipped = ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat");
  Bytes shippedData, shippedCells, shippedPalette, shippedOffsets;
  for (const auto& c : ChunksOf(shipped)) {
    if (c.first == "IDAT") shippedData.insert(shippedData.end(), c.second.begin(), c.second.end());
    if (c.first == "glYF") shippedCells = c.second;
    if (c.first == "PLTE") shippedPalette = c.second;
    if (c.first == "ceLL") shippedOffsets.assign(c.second.begin() + 10, c.second.end());
  }
  const Bytes splitIndex = SumsIndex(13 * 218, 2, shippedData, shippedOffsets, 4000);
  const Bytes splitPng = MakePng(384, 13 * 218, 2, 3, 0, shippedPalette, shippedData,
                                 {{"ceLL", splitIndex}, {"glYF", shippedCells}}, 4000);

  // 30 rows of cells; every line but a row of cells' first reads the line
  // above (filter Up), and so do the first lines of rows of cells 21 and 25.
  // Row of cells 20 is damaged (an invalid deflate block where it starts).
  const int hUp = 13 * 30;
  const std::vector<Bytes> upRows = AtlasRows(hUp);
  const std::vector<Bytes> upPacked = Packed(upRows, 2);
  std::vector<int> filters(hUp, 2);
  for (int b = 0; b < 30; ++b) filters[13 * b] = b == 21 || b == 25 ? 2 : 0;
  const Flushed upData = CompressInBlocks(FilteredRows(upPacked, filters), upPacked[0].size() + 1, hUp, 13);
  Bytes upIdat = upData.idat;
  upIdat[PngBe32ForTest(upData.offsets.data() + 4 * 20)] = 0x07;
  const Bytes failedUpPng = MakePng(384, hUp, 2, 3, 0, kPalette, upIdat,
                                    {{"ceLL", SumsIndex(hUp, 2, upIdat, upData.offsets, 1 << 30)}});

  // A small atlas of the real width, for chunks added after its data.
  const Bytes small = MakePng(384, 13 * 13, 8, 3, 0, kPalette, Compress(Filtered(AtlasRows(13 * 13), 0)));

  struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* refusal;  // a part of the reason it is refused, or nullptr: it loads
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"a copied cell in the cut last row of cells", [&] { return cutCellPng; }, nullptr,
       [&] {
         // The copy is used before its row is decoded, within the picture.
         EXPECT_EQ(AtlasRowsReady(App.FontAtlas), kStartRows);
         EXPECT_TRUE(AtlasCellReady(App.FontAtlas, cutCells[1]));
         for (int y = 260; y < hCut; ++y) {
           const Uint8* p = static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch;
           EXPECT_EQ(memcmp(p + 12 * 7, cutRows[y].data() + 12 * 7, 12), 0) << "line " << y;
         }
       }},
      {"glYF before image data split over chunks", [&] { return splitPng; }, nullptr,
       [&] {
         // Every copied cell below the start rows is drawn from its copy,
         // and is the shipped atlas's cell.
         SDL_Surface* whole = IMG_Load(std::string(std::string(ZENTORA_SOURCE_DIR) + "/data/font.dat").c_str());
         ASSERT_NE(whole, nullptr);
         const int count = shippedCells[0] << 8 | shippedCells[1];
         int later = 0;
         for (int i = 0; i < count; ++i) {
           const int cell = shippedCells[2 + 41 * i] << 8 | shippedCells[3 + 41 * i];
           if (cell / 32 * 13 < kStartRows) continue;
           ++later;
           EXPECT_TRUE(AtlasCellReady(App.FontAtlas, cell)) << "cell " << cell;
           for (int y = cell / 32 * 13; y < cell / 32 * 13 + 13; ++y) {
             ASSERT_EQ(memcmp(static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch + cell % 32 * 12,
                              static_cast<Uint8*>(whole->pixels) + y * whole->pitch + cell % 32 * 12, 12),
                       0)
                 << "cell " << cell << " line " << y;
           }
         }
         EXPECT_GT(later, 10);
         SDL_FreeSurface(whole);
       }},
      {"a damaged row of cells, the next starting with filter Up", [&] { return failedUpPng; }, nullptr,
       [&] {
         StderrCapture err;
         for (int i = 0; i < 3; ++i) DecodeAtlasRows(App.FontAtlas, 21 * kCellH, 22 * kCellH);
         DecodeAtlasRows(App.FontAtlas, 25 * kCellH, 26 * kCellH);
         int calls = 0;
         while (DecodeSomeAtlasRows()) ASSERT_LT(++calls, 100);
         EXPECT_EQ(AtlasRowsReady(App.FontAtlas), INT_MAX);
         // Row of cells 20 failed, and 21 with it (its first line is lost);
         // each said once. Every other row is the picture's.
         const std::string said = err.Text();
         EXPECT_EQ(Count(said, "damaged image data"), 2U) << said;
         for (int y = 0; y < hUp; ++y) {
           if (y / kCellH == 20 || y / kCellH == 21) {
             ASSERT_TRUE(RowIsZero(y)) << "row " << y;
           } else {
             ASSERT_EQ(memcmp(static_cast<Uint8*>(App.FontAtlas->pixels) + y * App.FontAtlas->pitch,
                              upRows[y].data(), 384),
                       0)
                 << "row " << y;
           }
         }
       }},
      {"RGB, 4096 x 8192", [] { return MakePng(4096, 8192, 8, 2, 0, {}, CompressedZeroRows(8192, 3 * 4096)); },
       "larger", nullptr},
      {"RGBA, 4096 x 8192", [] { return MakePng(4096, 8192, 8, 6, 0, {}, CompressedZeroRows(8192, 4 * 4096)); },
       "larger", nullptr},
      {"RGBA, the real atlas's sides and a third more rows",
       [] { return MakePng(384, 13 * 218 * 4 / 3, 8, 6, 0, {}, CompressedZeroRows(13 * 218 * 4 / 3, 4 * 384)); },
       "larger", nullptr},
      // What a drawing program makes of font.dat loads.
      {"RGB, the real atlas's sides",
       [] { return MakePng(384, 13 * 218, 8, 2, 0, {}, CompressedZeroRows(13 * 218, 3 * 384)); }, nullptr, nullptr},
      {"RGBA, the real atlas's sides",
       [] { return MakePng(384, 13 * 218, 8, 6, 0, {}, CompressedZeroRows(13 * 218, 4 * 384)); }, nullptr, nullptr},
      {"a million empty IDAT chunks (held)", [&] { return WithEmptyDataChunks(small, 1000000); }, "chunks", nullptr},
      {"5 million empty IDAT chunks (too big to hold)", [&] { return WithEmptyDataChunks(small, 5000000); }, "chunks",
       nullptr},
      {"4000 empty IDAT chunks", [&] { return WithEmptyDataChunks(small, 4000); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("font.dat", c.make());
    SDL_ClearError();
    const bool loaded = LoadFontAtlas();
    if (c.refusal != nullptr) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(App.FontAtlas, nullptr);
      EXPECT_NE(std::string(SDL_GetError()).find(c.refusal), std::string::npos) << SDL_GetError();
      continue;
    }
    ASSERT_TRUE(loaded) << SDL_GetError();
    if (c.check) c.check();
    FreeFontAtlas();
  }
}

// The skin in the screen's 16 bits: every pixel as SDL_ConvertSurface makes
// it, for every value of every channel, four pixels at a time and the ones
// left over at the end of a row.
TEST_F(StartDecode, SkinConvertedAsSdlConvertsIt) {
  for (int w : {320, 319, 2}) {
  SCOPED_TRACE(w);
  ASSERT_EQ(system("rm -rf skin && mkdir skin"), 0);
  Bytes raw;
  for (int y = 0; y < 240; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      raw.push_back(static_cast<unsigned char>(x + y));
      raw.push_back(static_cast<unsigned char>(x * 3 + 7 * y));
      raw.push_back(static_cast<unsigned char>(255 - x - 11 * y));
    }
  }
  WriteBytes("skin/a.png", MakePng(w, 240, 8, 2, 0, {}, Compress(raw)));
  SDL_Surface* decoded = IMG_Load("skin/a.png");
  ASSERT_NE(decoded, nullptr);
  SDL_Surface* expected = SDL_ConvertSurface(decoded, App.ScreenSurface->format, SDL_SWSURFACE);
  ASSERT_NE(expected, nullptr);
  App.Wallpaper = nullptr;
  EXPECT_EQ(ChooseSkin(0), 0);
  ASSERT_NE(App.Wallpaper, nullptr);
  EXPECT_EQ(App.Wallpaper->format->BitsPerPixel, 16);
  EXPECT_EQ(App.Wallpaper->format->Rmask, expected->format->Rmask);
  EXPECT_EQ(App.Wallpaper->flags, expected->flags);
  ASSERT_EQ(App.Wallpaper->w, w);
  for (int y = 0; y < 240; ++y) {
    ASSERT_EQ(memcmp(static_cast<Uint8*>(App.Wallpaper->pixels) + y * App.Wallpaper->pitch,
                     static_cast<Uint8*>(expected->pixels) + y * expected->pitch, 2 * static_cast<size_t>(w)),
              0)
        << "row " << y;
  }
  SDL_FreeSurface(expected);
  SDL_FreeSurface(decoded);
  SDL_FreeSurface(App.Wallpaper);
  App.Wallpaper = nullptr;
  }
}

}  // namespace
