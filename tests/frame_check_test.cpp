// The console's check of a changed frame, as a replay makes it: a frame
// counts as changed exactly when a pixel of the area drawn on differs from
// the frame shown, wherever in a row that pixel lies (the rows are compared
// a word at a time where they can be). Only what changed is copied to the
// display, and after every frame the display holds the frame, whole.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/platform_state.h"

namespace {

bool SameFrame(SDL_Surface* a, SDL_Surface* b) {
  for (int y = 0; y < a->h; ++y) {
    if (memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
               static_cast<size_t>(a->w) * 2) != 0) {
      return false;
    }
  }
  return true;
}

struct Step {
  const char* what;
  int x, y, w, h;       // the area drawn on (w 0: nothing drawn)
  int px, py;           // the pixel changed in it (px -1: none)
  bool changed;
};

TEST(FrameCheck, ChangedFramesAreCountedByTheirPixels) {
  plat::PlatformState saved = plat::g_plat;
  SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_Surface* shown = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(shown, nullptr);
  // The display shows something else before the first frame.
  SDL_Surface* display = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(display, nullptr);
  SDL_FillRect(display, nullptr, 0xFFFF);
  plat::g_plat.display = display;
  plat::g_plat.traceFd = -1;
  plat::g_plat.replay = true;
  plat::g_plat.replayShots = false;
  plat::g_plat.screen = screen;
  plat::g_plat.presented = shown;
  plat::g_plat.presentedValid = false;
  plat::g_plat.changedAny = false;
  const Step steps[] = {
      {"the first frame", 0, 0, 320, 240, -1, -1, true},
      {"nothing drawn", 0, 0, 0, 0, -1, -1, false},
      {"drawn over with the same pixels", 10, 20, 100, 12, -1, -1, false},
      {"the last pixel of a row", 0, 5, 320, 1, 319, 5, true},
      {"an odd pixel, an area from an odd x", 1, 7, 3, 2, 3, 8, true},
      {"the first pixel of an area at x 1", 1, 30, 12, 13, 1, 42, true},
      {"the middle of a wide area", 0, 100, 320, 40, 161, 139, true},
      {"a glyph's cell redrawn alike", 33, 60, 12, 13, -1, -1, false},
      {"the bottom right corner", 300, 228, 20, 12, 319, 239, true},
  };
  unsigned long before = plat::FramesChanged();
  Uint16 shade = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.px >= 0) {
      Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen->pixels) + s.py * screen->pitch);
      row[s.px] = static_cast<Uint16>(row[s.px] + shade++);
    }
    if (s.w > 0) plat::Drew(screen, s.x, s.y, s.w, s.h);
    plat::Flip(screen);
    const unsigned long now = plat::FramesChanged();
    EXPECT_EQ(now - before, s.changed ? 1u : 0u);
    EXPECT_TRUE(SameFrame(screen, display));
    before = now;
  }
  SDL_FreeSurface(screen);
  SDL_FreeSurface(shown);
  SDL_FreeSurface(display);
  plat::g_plat = saved;
}

}  // namespace
