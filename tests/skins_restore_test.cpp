// The skin list, the fallbacks of ChooseSkin, and the restores that copy the
// Wallpaper back over the screen. In-process, on plain surfaces.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <string>

#include "app/context.h"
#include "app/settings.h"
#include "display/restore.h"
#include "display/skins.h"
#include "harness.h"

namespace {

Uint16 Rgb565(unsigned rgb) {
  return static_cast<Uint16>((((rgb >> 16) & 0xF8) << 8) | (((rgb >> 8) & 0xFC) << 3) | ((rgb & 0xF8) >> 3));
}

Uint16 Pixel(SDL_Surface* s, int x, int y) {
  return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x];
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(run_.run.c_str()), 0);
    ASSERT_EQ(system("rm -rf skin && mkdir skin"), 0);
    App.ScreenSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    App.Wallpaper = nullptr;
    Fill(0x123456);
  }
  void TearDown() override {
    if (App.Wallpaper != nullptr) SDL_FreeSurface(App.Wallpaper);
    App.Wallpaper = nullptr;
    SDL_FreeSurface(App.ScreenSurface);
    App.ScreenSurface = nullptr;
    ASSERT_EQ(chdir(old_), 0);
    harness::Remove(run_);
  }
  void Fill(unsigned rgb) { SDL_FillRect(App.ScreenSurface, nullptr, Rgb565(rgb)); }
  // The colour at the top-left of the screen after ChooseSkin names the skin.
  Uint16 Shown() { return Pixel(App.ScreenSurface, 100, 100); }
  // Skin files in the order the directory returns them.
  std::vector<std::string> ReaddirOrder() {
    std::vector<std::string> names;
    DIR* d = opendir("skin");
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  harness::Run run_;
  char old_[4096];
};

TEST_F(Screen, OnlyLowerCasePngFilesAreSkins) {
  harness::WritePng("skin/a.png", 320, 240, 0x00FF00);
  harness::WritePng("skin/b.PNG", 320, 240, 0xFF0000);
  harness::WritePng("skin/c.png.bak", 320, 240, 0xFF0000);
  harness::MakeDirs("skin/d.png");
  harness::WritePng("skin/d.png/x.png", 320, 240, 0xFF0000);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(ChooseSkin(SkinAny), 0);  // one skin: always index 0
    EXPECT_EQ(Shown(), Rgb565(0x00FF00));
  }
}

TEST_F(Screen, IndexOfAMissingOrDamagedSkinFallsBackToSlotZero) {
  harness::WritePng("skin/one.png", 320, 240, 0x00FF00);
  harness::WritePng("skin/two.png", 320, 240, 0x0000FF);
  harness::WriteFile("skin/bad.png", "\x89PNG\r\n\x1a\nnot really");
  std::vector<std::string> order;
  for (const std::string& n : ReaddirOrder()) {
    if (n != "." && n != "..") order.push_back(n);
  }
  ASSERT_EQ(order.size(), 3u);
  unsigned first = order[0] == "one.png" ? 0x00FF00 : order[0] == "two.png" ? 0x0000FF : 0;
  int bad = static_cast<int>(std::find(order.begin(), order.end(), "bad.png") - order.begin());

  // An index past the list (a saved 5 with three skins left).
  EXPECT_EQ(ChooseSkin(5), 0);
  if (first != 0) {
    EXPECT_EQ(Shown(), Rgb565(first));
  }
  // The damaged image.
  if (bad != 0) {
    EXPECT_EQ(ChooseSkin(bad), 0);
    EXPECT_EQ(Shown(), Rgb565(first));
  }
  // A good index loads and is returned as it is.
  for (int i = 0; i < 3; ++i) {
    if (i == bad) continue;
    EXPECT_EQ(ChooseSkin(i), i);
    EXPECT_EQ(Shown(), Rgb565(order[i] == "one.png" ? 0x00FF00 : 0x0000FF));
  }
}

// A FIFO named like a skin is no skin: opening it would wait for a writer
// that never comes. Run in a child with an alarm, so a hang fails the test.
TEST_F(Screen, OnlyRegularFilesAreSkins) {
  harness::WritePng("skin/plain.png", 320, 240, 0x00FF00);
  ASSERT_EQ(mkfifo("skin/pipe.png", 0644), 0);
  std::vector<std::string> order;
  for (const std::string& n : ReaddirOrder()) {
    if (n != "." && n != "..") order.push_back(n);
  }
  ASSERT_EQ(order.size(), 2u);
  const int asked[] = {0, 1, SkinAny};
  for (int index : asked) {
    Fill(0x123456);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(5);
      int got = ChooseSkin(index);
      _exit(got == 0 && Shown() == Rgb565(0x00FF00) ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
        << "index " << index << (WIFSIGNALED(st) ? ": hung on the FIFO" : ": wrong skin or index");
  }
}

TEST_F(Screen, NoSkinAtAllLeavesABlackScreen) {
  EXPECT_EQ(ChooseSkin(SkinAny), 0);
  EXPECT_EQ(App.Wallpaper, nullptr);
  EXPECT_EQ(Shown(), 0);
  ASSERT_EQ(system("rm -rf skin"), 0);  // no folder either
  Fill(0xFFFFFF);
  EXPECT_EQ(ChooseSkin(3), 0);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(Screen, RandomChoiceStaysAmongTheFirst49) {
  for (int i = 0; i < 60; ++i) {
    char name[32];
    snprintf(name, sizeof name, "skin/s%02d.png", i);
    harness::WritePng(name, 4, 4, 0x000000);
  }
  for (int i = 0; i < 200; ++i) {
    int k = ChooseSkin(SkinAny);
    EXPECT_GE(k, 0);
    EXPECT_LT(k, 49);
  }
  // Slot 49 holds the last skin found beyond the 49th and can still be asked for.
  EXPECT_EQ(ChooseSkin(49), 49);
}

TEST_F(Screen, RestoresCopyExactlyTheirArea) {
  harness::WritePng("skin/w.png", 320, 240, 0x00FF00);
  ASSERT_EQ(ChooseSkin(0), 0);
  const Uint16 wall = Rgb565(0x00FF00), paint = Rgb565(0xFF00FF);

  struct Case {
    const char* name;
    void (*restore)();
    int x0, y0, x1, y1;  // restored area, inclusive
  };
  const Case cases[] = {
      {"row 228", [] { RestoreRow(228); }, 0, 228, 319, 239},
      {"row 36", [] { RestoreRow(36); }, 0, 36, 319, 47},
      {"cell 0,36", [] { RestoreCell(0, 36); }, 0, 36, 11, 48},
      {"cell 310,36 clipped", [] { RestoreCell(310, 36); }, 310, 36, 319, 48},
      {"screen", [] { RestoreScreen(); }, 0, 0, 319, 239},
  };
  for (const Case& c : cases) {
    Fill(0xFF00FF);
    c.restore();
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        ASSERT_EQ(Pixel(App.ScreenSurface, x, y), inside ? wall : paint) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Screen, SmallWallpaperLeavesTheRestOfTheScreen) {
  harness::WritePng("skin/w.png", 100, 50, 0x00FF00);
  ASSERT_EQ(ChooseSkin(0), 0);
  Fill(0xFF00FF);
  RestoreScreen();
  EXPECT_EQ(Pixel(App.ScreenSurface, 99, 49), Rgb565(0x00FF00));
  EXPECT_EQ(Pixel(App.ScreenSurface, 100, 49), Rgb565(0xFF00FF));
  EXPECT_EQ(Pixel(App.ScreenSurface, 99, 50), Rgb565(0xFF00FF));
}

TEST_F(Screen, BlitRegionHonoursTheSourceColourKey) {
  SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_FillRect(src, nullptr, 0);
  SDL_Rect dot{1, 1, 1, 1};
  SDL_FillRect(src, &dot, Rgb565(0xFFFFFF));
  SDL_SetColorKey(src, SDL_SRCCOLORKEY, 0);
  Fill(0x0000FF);
  BlitRegion(src, App.ScreenSurface, 0, 0, 10, 20, 4, 4);
  EXPECT_EQ(Pixel(App.ScreenSurface, 11, 21), Rgb565(0xFFFFFF));
  EXPECT_EQ(Pixel(App.ScreenSurface, 10, 20), Rgb565(0x0000FF));  // black is see-through
  SDL_FreeSurface(src);
}

}  // namespace
