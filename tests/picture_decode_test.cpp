// The header readers against SDL_image itself, on pictures written by PIL
// and ImageMagick (tests/picture_files.py): the sizes and the pixel depth
// they predict are those of the surface the decoder makes, so the memory
// check before decoding counts what decoding takes. And the rows read back
// from every kind of surface show the picture's colours, see-through parts
// over black.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "picture_folder_fixture.h"
#include "viewer/picture_header.h"
#include "viewer/picture_surface.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct DecodeCase {
  const char* name;
  int format;
  long width, height;
  // The colours at the middle of the four quarters: top left, top right,
  // bottom left, bottom right.
  Rgb quarters[4];
};

const Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kWhite = {255, 255, 255};
const Rgb kGreyQuarters[4] = {{76, 76, 76}, {150, 150, 150}, {29, 29, 29}, {255, 255, 255}};

const DecodeCase kCases[] = {
    {"rgb.png", PicturePng, 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"rgba.png", PicturePng, 400, 300, {kRed, {0, 128, 0}, kBlue, {128, 128, 128}}},
    {"grey16.png", PicturePng, 50, 40, {kGreyQuarters[0], kGreyQuarters[1], kGreyQuarters[2], kGreyQuarters[3]}},
    {"palette.png", PicturePng, 100, 80, {kRed, kGreen, kBlue, kWhite}},
    {"palette_key.png", PicturePng, 100, 80, {{0, 0, 0}, kGreen, kBlue, kWhite}},  // entry 0, red, is see-through
    {"grey_alpha.png", PicturePng, 30, 20, {kGreyQuarters[0], kGreyQuarters[1], kGreyQuarters[2], kGreyQuarters[3]}},
    {"interlaced.png", PicturePng, 500, 100, {kRed, kGreen, kBlue, kWhite}},
    {"baseline.jpg", PictureJpeg, 640, 480, {kRed, kGreen, kBlue, kWhite}},
    {"progressive.jpg", PictureJpeg, 640, 480, {kRed, kGreen, kBlue, kWhite}},
    {"grey.jpg", PictureJpeg, 40, 30, {kGreyQuarters[0], kGreyQuarters[1], kGreyQuarters[2], kGreyQuarters[3]}},
    {"rgb24.bmp", PictureBmp, 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"rgba32.bmp", PictureBmp, 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"palette8.bmp", PictureBmp, 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"mono1.bmp", PictureBmp, 64, 48, {{0, 0, 0}, kWhite, {0, 0, 0}, kWhite}},
    {"rle8.bmp", PictureBmp, 640, 480, {kRed, kGreen, kBlue, kWhite}},
    {"screen_smaller.gif", PictureGif, 50, 40, {kRed, kGreen, kBlue, kWhite}},
    {"screen_larger.gif", PictureGif, 50, 40, {kRed, kGreen, kBlue, kWhite}},
    {"animated.gif", PictureGif, 640, 480, {kRed, kGreen, kBlue, kWhite}},
};

class PictureDecode : public PictureFolderTest<PictureDecode> {
 public:
  static std::string Names() {
    std::string names;
    for (const DecodeCase& c : kCases) names += std::string(" ") + c.name;
    return names + " cmyk.jpg";
  }
};

struct Opened {
  int result;
  PictureHeader header;
  SDL_Surface* surface;
};

Opened Open(const std::string& path) {
  Opened o;
  FILE* f = fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << path;
  o.result = ReadPictureHeader(f, &o.header);
  fclose(f);
  o.surface = IMG_Load(path.c_str());
  return o;
}

TEST_F(PictureDecode, HeaderPredictsTheDecodedSurface) {
  for (const DecodeCase& c : kCases) {
    Opened o = Open(dir_ + "/" + c.name);
    ASSERT_EQ(o.result, HeaderOk) << c.name;
    ASSERT_NE(o.surface, nullptr) << c.name << ": " << IMG_GetError();
    EXPECT_EQ(o.header.format, c.format) << c.name;
    EXPECT_EQ(o.header.width, c.width) << c.name;
    EXPECT_EQ(o.header.height, c.height) << c.name;
    EXPECT_EQ(o.surface->w, c.width) << c.name;
    EXPECT_EQ(o.surface->h, c.height) << c.name;
    // Never fewer bytes than the decoder takes: the budget would be passed.
    EXPECT_GE(o.header.bytesPerPixel, o.surface->format->BytesPerPixel) << c.name;
    SDL_FreeSurface(o.surface);
  }
  // CMYK: four bytes a pixel.
  Opened o = Open(dir_ + "/cmyk.jpg");
  ASSERT_EQ(o.result, HeaderOk);
  ASSERT_NE(o.surface, nullptr);
  EXPECT_EQ(o.header.bytesPerPixel, 4);
  EXPECT_EQ(o.surface->format->BytesPerPixel, 4);
  SDL_FreeSurface(o.surface);
}

TEST_F(PictureDecode, RowsShowTheColoursOverBlack) {
  for (const DecodeCase& c : kCases) {
    SDL_Surface* s = IMG_Load((dir_ + "/" + c.name).c_str());
    ASSERT_NE(s, nullptr) << c.name;
    const int xs[2] = {s->w / 4, 3 * s->w / 4}, ys[2] = {s->h / 4, 3 * s->h / 4};
    for (int q = 0; q < 4; ++q) {
      unsigned char rgb[3];
      ReadPictureRow(s, ys[q / 2], xs[q % 2], 1, rgb);
      // JPEG's colours come back within a few steps; the rest exactly.
      const int slack = c.format == PictureJpeg ? 6 : 1;
      EXPECT_NEAR(rgb[0], c.quarters[q].r, slack) << c.name << " quarter " << q;
      EXPECT_NEAR(rgb[1], c.quarters[q].g, slack) << c.name << " quarter " << q;
      EXPECT_NEAR(rgb[2], c.quarters[q].b, slack) << c.name << " quarter " << q;
    }
    SDL_FreeSurface(s);
  }
}

// Written into a 16-bit surface as the screen's, a row keeps each colour's
// top bits; into a 32-bit one, all of them.
TEST(PictureSurface, RowsIntoTheScreensFormats) {
  const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x84, 0x86, 0x88};
  SDL_Surface* s16 = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_Surface* s32 = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  WritePictureRow(s16, 0, 0, rgb, 4);
  WritePictureRow(s32, 1, 0, rgb, 4);
  const Uint16* p16 = static_cast<const Uint16*>(s16->pixels);
  EXPECT_EQ(p16[0], 0xF800);
  EXPECT_EQ(p16[1], 0x07E0);
  EXPECT_EQ(p16[2], 0x001F);
  EXPECT_EQ(p16[3], (0x84 >> 3) << 11 | (0x86 >> 2) << 5 | (0x88 >> 3));
  const Uint32* p32 = static_cast<const Uint32*>(s32->pixels);
  EXPECT_EQ(p32[0], 0u);  // left alone
  EXPECT_EQ(p32[1], 0xFF0000u);
  EXPECT_EQ(p32[4], 0x848688u);
  // And read back from 16 bits, full intensity stays full.
  unsigned char back[12];
  ReadPictureRow(s16, 0, 0, 4, back);
  EXPECT_EQ(back[0], 255);
  EXPECT_EQ(back[4], 255);
  EXPECT_EQ(back[8], 255);
  EXPECT_EQ(back[1], 0);
  SDL_FreeSurface(s16);
  SDL_FreeSurface(s32);
}

// Every pixel of a row, from a pixel inside it to its end, in each kind of
// surface the decoders give: palette, 24 bits in either byte order (the
// straight path and the general one), 32 bits with alpha, 16 bits. Each
// pixel a colour of its own, so a reader stuck on one pixel shows.
TEST(PictureSurface, EveryPixelOfARowReadBack) {
  struct Format {
    const char* name;
    int bits;
    Uint32 r, g, b, a;
  };
  const Format formats[] = {
      {"8-bit palette", 8, 0, 0, 0, 0},
      {"24-bit, red in the first byte", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0},
      {"24-bit, blue in the first byte", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
      {"32-bit with opaque alpha", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
      {"16-bit 565", 16, 0xF800, 0x07E0, 0x001F, 0},
  };
  const int w = 37, y = 2;
  auto colour = [](int x, int c) { return static_cast<Uint8>(c == 0 ? x * 7 : c == 1 ? 255 - x * 5 : x * 13 + 40); };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, 4, f.bits, f.r, f.g, f.b, f.a);
    ASSERT_NE(s, nullptr);
    if (f.bits == 8) {
      SDL_Color pal[256];
      for (int i = 0; i < 256; ++i) pal[i] = SDL_Color{colour(i, 0), colour(i, 1), colour(i, 2), 0};
      SDL_SetColors(s, pal, 0, 256);
    }
    unsigned char want[w * 3];
    for (int x = 0; x < w; ++x) {
      Uint32 pixel = f.bits == 8 ? static_cast<Uint32>(x) : SDL_MapRGB(s->format, colour(x, 0), colour(x, 1), colour(x, 2));
      SDL_Rect one = {static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
      SDL_FillRect(s, &one, pixel);
      SDL_GetRGB(pixel, s->format, &want[3 * x], &want[3 * x + 1], &want[3 * x + 2]);
    }
    for (int x0 : {0, 5}) {
      unsigned char got[w * 3];
      memset(got, 0xEE, sizeof got);
      ReadPictureRow(s, y, x0, w - x0, got);
      for (int x = x0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          // 16 bits widen their top bits down: within one step of SDL's.
          EXPECT_NEAR(got[3 * (x - x0) + c], want[3 * x + c], f.bits == 16 ? 8 : 0) << "from " << x0 << ", pixel " << x;
        }
      }
    }
    unsigned char buffer[w * 3];
    const unsigned char* row = PictureRowRgb(s, y, buffer);
    for (int x = 0; x < w; ++x) {
      EXPECT_NEAR(row[3 * x], want[3 * x], f.bits == 16 ? 8 : 0) << "whole row, pixel " << x;
      EXPECT_NEAR(row[3 * x + 2], want[3 * x + 2], f.bits == 16 ? 8 : 0) << "whole row, pixel " << x;
    }
    SDL_FreeSurface(s);
  }
}

}  // namespace
