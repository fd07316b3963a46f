// Launcher mode, replayed through the real program: start-up with the saved
// mode byte 1 opens the launcher first.
#include <gtest/gtest.h>
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/context.h"
#include "display/messages.h"
#include "display/sjis.h"
#include "display/skins.h"
#include "launcher/launcher_loop.h"
#include "platform/platform.h"
#include "harness.h"

namespace {

// A pixel of any surface as 16-bit RGB565, to compare what the screen showed.
int Rgb565At(SDL_Surface* s, int x, int y) {
  SDL_LockSurface(s);
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  memcpy(&v, p, s->format->BytesPerPixel);
  SDL_UnlockSurface(s);
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}


using Lines = std::vector<std::string>;

// A Shift-JIS text as the trace shows it.
std::string Traced(const char* sjis) {
  char buf[512];
  SjisToUtf8(sjis, buf, sizeof buf);
  return buf;
}
const std::string kRunJa = Traced("\x8b\x4e\x93\xae\x81\x46");  // 起動：
const std::string kEmptyJa =
    Traced("GPE/GPU\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
const std::string kEmptyEn = "GPE/GPU FILE NOT FOUND";

std::string Field(const std::string& line, int n) {
  size_t pos = 0;
  for (int i = 0; i < n; ++i) pos = line.find('\t', pos) + 1;
  return line.substr(pos, line.find('\t', pos) - pos);
}

// Every full redraw of the list: the names drawn at x 12 from row 0 on.
std::vector<std::vector<std::string>> Pages(const Lines& lines) {
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : harness::Grep(lines, "text\t12\t")) {
    int y = std::stoi(Field(l, 2));
    if (y == 36) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(Field(l, 3));
  }
  return pages;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override { run_ = harness::Make(); }
  void TearDown() override { harness::Remove(run_); }

  // Saved settings: language, mode 1 (the launcher first), skin.
  void Saved(int language, int skin = 0) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string{char(language), char(1), char(skin)});
  }
  std::string SavedBytes() { return harness::ReadFile(run_.run + "/zentora.sav"); }
  void Put(const std::string& consolePath, const std::string& bytes = "#!/bin/sh\nexit 0\n") {
    harness::WriteFile(run_.root + consolePath, bytes);
  }
  void Programs(const std::string& folder, int n) {
    for (int i = 0; i < n; ++i) {
      char name[32];
      snprintf(name, sizeof name, "/p%02d.gpe", i);
      Put(folder + name);
    }
  }
  // The trace up to the launcher's return: the save of filer mode that follows it.
  Lines Replay(const std::string& script) {
    Lines lines = harness::Start(run_, script);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].compare(0, 5, "save\t") == 0 && Field(lines[i], 2) == "0") {
        lines.resize(i + 1);
        break;
      }
    }
    return lines;
  }
  harness::Run run_;
};

TEST_F(Launcher, SeventeenProgramsMakeTwoPagesThatWrap) {
  Saved(1);
  Programs("/mnt/sd/games", 17);
  Lines lines = Replay(
      "-\n"
      "Right\n-\n"  // page 2: one row
      "Up\n-\n"     // stays on that row
      "Right\n-\n"  // back to page 1
      "Left\n-\n"   // page 1 -> the last page
      "Left\n-\n"   // page 2 -> page 1
      "A\n-\n");
  auto pages = Pages(lines);
  ASSERT_EQ(pages.size(), 5u);
  ASSERT_EQ(pages[0].size(), 16u);
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[2], pages[0]);
  EXPECT_EQ(pages[3], pages[1]);
  EXPECT_EQ(pages[4], pages[0]);
  std::set<std::string> all(pages[0].begin(), pages[0].end());
  all.insert(pages[1][0]);
  ASSERT_EQ(all.size(), 17u);
  for (const std::string& n : all) EXPECT_EQ(n.compare(0, 9, "/games/p0") == 0 || n.compare(0, 9, "/games/p1") == 0, true) << n;
  // The header names the root with its '/'.
  EXPECT_EQ(harness::TextsAt(lines, 10, 24).front(), "RUN:/mnt/sd/");
  // Up on the single row of page 2 leaves the cursor on row 0 (y 36): it is
  // drawn on every page shown, never lower.
  Lines cursors = harness::Grep(lines, "text\t0\t");
  EXPECT_GE(cursors.size(), pages.size());
  for (const std::string& l : cursors) {
    EXPECT_EQ(Field(l, 2), "36") << l;
    EXPECT_EQ(Field(l, 3), ">") << l;
  }
  // The status line of each page shown, in order.
  EXPECT_EQ(harness::TextsAt(lines, 10, 228),
            (Lines{"PAGE:1/2 FILE:17 MODE:RUN", "PAGE:2/2 FILE:17 MODE:RUN", "PAGE:1/2 FILE:17 MODE:RUN",
                   "PAGE:2/2 FILE:17 MODE:RUN", "PAGE:1/2 FILE:17 MODE:RUN"}));
}

TEST_F(Launcher, ThirtyTwoProgramsFillTheLastPage) {
  Saved(1);
  Programs("/mnt/sd", 32);
  Lines lines = Replay("-\nRight\n-\nDown\n-\nUp\n-\nUp\n-\nA\n-\n");
  auto pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 16u);
  EXPECT_EQ(pages[1].size(), 16u);
  std::set<std::string> all(pages[0].begin(), pages[0].end());
  all.insert(pages[1].begin(), pages[1].end());
  EXPECT_EQ(all.size(), 32u);
  // Down to row 1, Up to row 0, Up wraps to row 15 of the full last page.
  std::vector<std::string> cursorYs;
  for (const std::string& l : harness::Grep(lines, "text\t0\t")) cursorYs.push_back(Field(l, 2));
  EXPECT_NE(std::find(cursorYs.begin(), cursorYs.end(), "48"), cursorYs.end());
  EXPECT_EQ(cursorYs.back(), std::to_string(36 + 12 * 15));
}

TEST_F(Launcher, BothRootsEmptyOnF100ShowTheMessageTwiceThenTheFiler) {
  harness::SetModel(run_, 3);
  Saved(0, 1);
  harness::MakeDirs(run_.root + "/mnt/sd");  // there but empty; /mnt/nand missing
  Lines lines = Replay("-\n-\n-\n");
  EXPECT_EQ(harness::TextsAt(lines, 10, 24), (std::vector<std::string>{kRunJa + "/mnt/sd", kRunJa + "/mnt/nand"}));
  EXPECT_EQ(harness::TextsAt(lines, 10, 48), (std::vector<std::string>{kEmptyJa, kEmptyJa}));
  // Each message is presented, then held 2.5 s.
  int held = 0;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] == "text\t10\t48\t" + kEmptyJa) {
      EXPECT_EQ(lines[i + 1], "flip");
      EXPECT_EQ(lines[i + 2], "delay\t2500");
      ++held;
    }
  }
  EXPECT_EQ(held, 2);
  EXPECT_TRUE(Pages(lines).empty());
  // Back in the filer, the settings say so; the skin is kept.
  EXPECT_EQ(SavedBytes(), std::string("\x00\x00\x01", 3));
}

struct SecondRoot {
  int model;
  const char* root;
  const char* header;
  const char* program;  // below the root
  const char* shown;
};

TEST_F(Launcher, SelectGoesToTheModelsSecondRootAndThenBack) {
  const SecondRoot cases[] = {
      {12, "/usr/games", "RUN:/usr/games/", "/emu/snes.gpu", "/emu/snes.gpu"},
      {3, "/mnt/nand", "RUN:/mnt/nand/", "/tool.gpe", "/tool.gpe"},
      {0, "/mnt/nand", "RUN:/mnt/nand/", "/a/b.gpe", "/a/b.gpe"},
  };
  for (const SecondRoot& c : cases) {
    SCOPED_TRACE(c.root);
    harness::Remove(run_);
    run_ = harness::Make();
    harness::SetModel(run_, c.model);
    Saved(1);
    Put("/mnt/sd/first.gpe");
    // A program in the other model's second root, never to be listed.
    Put(c.model == 12 ? "/mnt/nand/decoy.gpe" : "/usr/games/decoy.gpe");
    Put(std::string(c.root) + c.program);
    Lines lines = Replay("-\nSelect\n-\nSelect\n-\n-\n");
    auto pages = Pages(lines);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], std::vector<std::string>{"/first.gpe"});
    EXPECT_EQ(pages[1], std::vector<std::string>{c.shown});
    std::vector<std::string> headers = harness::TextsAt(lines, 10, 24);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers.back(), c.header);
    EXPECT_TRUE(harness::TextsAt(lines, 10, 48).empty());
    EXPECT_EQ(SavedBytes()[1], '\0');
  }
}

// The outputs themselves, from LauncherLoop run in a forked copy of the test
// on the replayed pad.
struct Outputs {
  int language = -1, skin = -1;
};

TEST_F(Launcher, SkinResultFollowsVolUpUntilTheRootChanges) {
  Put("/mnt/sd/a.gpe");
  Put("/mnt/nand/b.gpe");
  harness::SetModel(run_, 3);
  struct Flow {
    const char* script;
    bool skinHandedBack;
    int language;
  } flows[] = {
      {"-\nVolUp\n-\nSelect\n-\nSelect\n-\n", false, 0},  // the second root starts afresh
      {"-\nVolUp\n-\nA\n-\n", true, 0},
      {"-\nSelect\n-\nVolUp\n-\nR\n-\nStart\n-\n", true, 1},
      {"-\nR\n-\nR\n-\nR\n-\nA\n-\n", false, 1},
  };
  for (const Flow& f : flows) {
    SCOPED_TRACE(f.script);
    Saved(0, 0);
    harness::WriteFile(run_.pad, std::string(f.script) + "-\n");  // never used up inside the loop
    std::string out = run_.dir + "/outputs", trace = run_.dir + "/trace";
    unlink(out.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(run_.run.c_str()) != 0) _exit(120);
      setenv("ZENTORA_ROOT", run_.root.c_str(), 1);
      setenv("ZENTORA_PAD", run_.pad.c_str(), 1);
      setenv("ZENTORA_TRACE", trace.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      std::string a0 = "zentora";
      char* argv[] = {a0.data(), nullptr};
      if (plat::Init(1, argv) != -1) _exit(121);
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) _exit(122);
      App.ScreenSurface = plat::SetVideoMode(320, 240, 16, 0);
      if (App.ScreenSurface == nullptr) _exit(123);
      App.Pad = plat::PadOpen(0);
      App.FontAtlas = IMG_Load("./font.dat");
      InitMessages();
      ChooseSkin(0);
      int language = -1, skin = -1;
      LauncherLoop(0, 3, &language, &skin);
      harness::WriteFile(out, std::to_string(language) + " " + std::to_string(skin));
      _exit(99);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 99) << st;
    int language = -1, skin = -1;
    ASSERT_EQ(sscanf(harness::ReadFile(out).c_str(), "%d %d", &language, &skin), 2);
    EXPECT_EQ(language, f.language);
    Lines saves;
    std::istringstream in(harness::ReadFile(trace));
    for (std::string l; std::getline(in, l);) {
      if (l.compare(0, 5, "save\t") == 0) saves.push_back(l);
    }
    if (f.skinHandedBack) {
      // The index that VolUp chose and saved, in launcher mode.
      ASSERT_FALSE(saves.empty());
      EXPECT_EQ(skin, std::stoi(Field(saves[0], 3)));
      EXPECT_EQ(Field(saves[0], 2), "1");
    } else {
      EXPECT_EQ(skin, 99);
    }
  }
}

TEST_F(Launcher, RSwitchesHeaderStatusAndLaterMessagesNotNames) {
  harness::SetModel(run_, 3);
  Saved(1, 2);
  Put("/mnt/sd/games/x.gpe");
  harness::MakeDirs(run_.root + "/mnt/nand");
  Lines lines = Replay("-\nR\n-\nSelect\n-\n-\n");
  EXPECT_EQ(harness::TextsAt(lines, 10, 24),
            (std::vector<std::string>{"RUN:/mnt/sd/", kRunJa + "/mnt/sd/", kRunJa + "/mnt/nand"}));
  auto pages = Pages(lines);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_EQ(pages[0], std::vector<std::string>{"/games/x.gpe"});
  EXPECT_EQ(harness::TextsAt(lines, 10, 48), std::vector<std::string>{kEmptyJa});
  Lines saves = harness::Grep(lines, "save\t");
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(saves[1], "save\t0\t1\t2");  // at once, in launcher mode, skin kept
  EXPECT_EQ(SavedBytes(), std::string("\x00\x00\x02", 3));
}

TEST_F(Launcher, StartUpInLauncherModeLeavesFilerModeSaved) {
  Saved(1, 3);
  Put("/mnt/sd/a.gpe");
  Lines lines = Replay("-\nA\n-\n-\n");
  // The launcher is the first screen.
  Lines texts = harness::Grep(lines, "text\t");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(harness::TextsAt(lines, 10, 24).front(), "RUN:/mnt/sd/");
  Lines skins = harness::Grep(lines, "skin\t");
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(SavedBytes(), std::string("\x01\x00\x03", 3));
}

// The 32 x 32 area at (180, 0) shows the icon beside the program, and the
// Wallpaper again for a program without one.
TEST_F(Launcher, IconOfTheProgramUnderTheCursor) {
  Saved(1);
  Put("/mnt/sd/a.gpe");
  Put("/mnt/sd/b.gpe");
  // A 40 x 40 pure red icon: only its top-left 32 x 32 is shown.
  SDL_Surface* red = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 40, 24, 0xFF0000, 0xFF00, 0xFF, 0);
  ASSERT_NE(red, nullptr);
  SDL_FillRect(red, nullptr, SDL_MapRGB(red->format, 255, 0, 0));
  std::string bmp = run_.dir + "/icon.bmp";
  ASSERT_EQ(SDL_SaveBMP(red, bmp.c_str()), 0);
  SDL_FreeSurface(red);
  ASSERT_EQ(system(("/usr/bin/convert " + bmp + " " + run_.root + "/mnt/sd/a.png").c_str()), 0);
  Lines lines = Replay("-\nshot " + run_.dir + "/one.bmp\nDown\n-\nshot " + run_.dir + "/two.bmp\nA\n-\n");
  auto pages = Pages(lines);
  ASSERT_EQ(pages.size(), 1u);
  bool aFirst = pages[0][0] == "/a.gpe";
  SDL_Surface* one = SDL_LoadBMP((run_.dir + "/one.bmp").c_str());
  SDL_Surface* two = SDL_LoadBMP((run_.dir + "/two.bmp").c_str());
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  SDL_Surface* withIcon = aFirst ? one : two;
  SDL_Surface* without = aFirst ? two : one;
  const int red565 = 0x1F << 11;
  for (int y : {0, 16, 31}) {
    for (int x : {180, 195, 211}) EXPECT_EQ(Rgb565At(withIcon, x, y), red565) << x << "," << y;
    EXPECT_NE(Rgb565At(withIcon, 212, y), red565);  // cut at 32 pixels
    EXPECT_NE(Rgb565At(without, 195, y), red565);   // restored
  }
  EXPECT_NE(Rgb565At(withIcon, 195, 32), red565);
  SDL_FreeSurface(one);
  SDL_FreeSurface(two);
}

// What a long name draws past x 312, or wraps below its row, is erased.
TEST_F(Launcher, LongNameIsCutAtTheRightEdge) {
  Saved(1);
  const std::string name = std::string(40, 'W') + ".gpe";
  Put("/mnt/sd/" + name);
  Lines lines = Replay("-\nshot " + run_.dir + "/long.bmp\nA\n-\n");
  EXPECT_EQ(harness::TextsAt(lines, 12, 36), std::vector<std::string>{"/" + name});
  Lines skins = harness::Grep(lines, "skin\t");
  ASSERT_FALSE(skins.empty());
  std::string skinPath = run_.run + "/" + Field(skins[0], 1);
  SDL_Surface* shot = SDL_LoadBMP((run_.dir + "/long.bmp").c_str());
  SDL_Surface* wall = IMG_Load(skinPath.c_str());
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(wall, nullptr) << skinPath;
  int differ = 0;
  for (int y = 48; y < 84; ++y) {
    for (int x = 0; x < 320; ++x) differ += Rgb565At(shot, x, y) != Rgb565At(wall, x, y);
  }
  for (int y = 36; y < 48; ++y) {
    for (int x = 312; x < 320; ++x) differ += Rgb565At(shot, x, y) != Rgb565At(wall, x, y);
  }
  EXPECT_EQ(differ, 0);
  SDL_FreeSurface(shot);
  SDL_FreeSurface(wall);
}

TEST_F(Launcher, BRunsTheProgramAndRetriesWhileHeldOnOneThatCannotStart) {
  Saved(1);
  Put("/mnt/sd/games/go.gpe", "#!/bin/sh\npwd -P > '" + run_.dir + "/ran'\n");
  ASSERT_EQ(chmod((run_.root + "/mnt/sd/games/go.gpe").c_str(), 0755), 0);
  Lines lines = Replay("-\nB\n-\n");
  Lines execs = harness::Grep(lines, "exec\t");
  ASSERT_EQ(execs.size(), 1u);
  EXPECT_EQ(Field(execs[0], 2), "go.gpe");
  EXPECT_EQ(Field(execs[0], 3), "go.gpe");
  char real[4096];
  ASSERT_NE(realpath((run_.root + "/mnt/sd/games").c_str(), real), nullptr);
  EXPECT_EQ(harness::ReadFile(run_.dir + "/ran"), std::string(real) + "\n");
  // Settings saved in launcher mode: a restart after the program comes back here.
  EXPECT_EQ(SavedBytes()[1], '\1');

  // Not executable: every pass with B held tries again, and the page is redrawn.
  ASSERT_EQ(chmod((run_.root + "/mnt/sd/games/go.gpe").c_str(), 0644), 0);
  lines = Replay("-\nB 3\n-\nA\n-\n");
  EXPECT_EQ(harness::Grep(lines, "exec\t").size(), 3u);
  EXPECT_EQ(Pages(lines).size(), 4u);
  EXPECT_EQ(SavedBytes()[1], '\0');
}

}  // namespace
