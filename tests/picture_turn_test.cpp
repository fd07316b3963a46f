// Pictures turned as they are written: the shared row writer in each of
// the eight EXIF orientations and both surface depths the screen may have,
// and libpng's rows turned by hand at the picture's size and fitted.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "picture_folder_fixture.h"
#include "viewer/picture_exif.h"
#include "viewer/picture_png.h"
#include "viewer/picture_surface.h"

namespace {

// A 3 x 2 picture of six greys, 1 to 6 (times 40) in reading order, as each
// orientation shows it, row by row.
struct TurnCase {
  int orientation;
  int w, h;
  int shown[6];
};

const TurnCase kTurns[] = {
    {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
    {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
    {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}},
};

TEST(PictureTurn, EveryOrientationInBothDepths) {
  const int bits[2] = {16, 32};
  for (int depth : bits) {
    for (const TurnCase& c : kTurns) {
      SCOPED_TRACE(testing::Message() << depth << " bits, orientation " << c.orientation);
      SDL_Surface* s = depth == 16 ? SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 16, 0xF800, 0x07E0, 0x001F, 0)
                                   : SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
      ASSERT_NE(s, nullptr);
      SDL_FillRect(s, nullptr, 0);
      for (int y = 0; y < 2; ++y) {
        unsigned char row[9];
        for (int x = 0; x < 3; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<unsigned char>(40 * (3 * y + x + 1));
        WriteTurnedRow(s, c.orientation, 3, 2, y, row);
      }
      for (int i = 0; i < 6; ++i) {
        unsigned char rgb[3];
        ReadPictureRow(s, i / c.w, i % c.w, 1, rgb);
        // 16 bits keep the top 5 bits of red: within a step of 8.
        EXPECT_NEAR(rgb[0], 40 * c.shown[i], 8) << "pixel " << i % c.w << "," << i / c.w;
      }
      SDL_FreeSurface(s);
    }
  }
}

class PictureTurnPng : public PictureFolderTest<PictureTurnPng> {
 public:
  static std::string Names() { return " rgb.png"; }
};

// rgb.png (64 x 48 quarters: red, green, blue, white) turned by hand no
// quarter, a quarter right, upside down, a quarter left, each at its own
// size and fitted to half of it: the colours at the middle of the turned
// picture's quarters (top left, top right, bottom left, bottom right).
TEST_F(PictureTurnPng, RowsTurnedAtTheirSizeAndFitted) {
  struct Case {
    int quarters;
    unsigned colours[4];
  };
  const unsigned red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
  const Case cases[] = {{0, {red, green, blue, white}},
                        {1, {blue, red, white, green}},
                        {2, {white, blue, green, red}},
                        {-1, {green, white, red, blue}}};
  for (const Case& c : cases) {
    const int orientation = TurnOrientation(1, c.quarters);
    const bool turns = OrientationTurns(orientation);
    for (int shrink = 1; shrink <= 2; ++shrink) {
      SCOPED_TRACE(testing::Message() << c.quarters << " quarters, 1/" << shrink);
      const int w = (turns ? 48 : 64) / shrink, h = (turns ? 64 : 48) / shrink;
      SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
      ASSERT_NE(s, nullptr);
      FILE* f = fopen((dir_ + "/rgb.png").c_str(), "rb");
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(DecodePng(f, orientation, s, nullptr, nullptr), PngRowsOk);
      fclose(f);
      for (int q = 0; q < 4; ++q) {
        const int x = w / 4 + q % 2 * (w / 2), y = h / 4 + q / 2 * (h / 2);
        const Uint32 got = static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
        EXPECT_EQ(got, c.colours[q]) << "quarter " << q;
      }
      SDL_FreeSurface(s);
    }
  }
}

}  // namespace
