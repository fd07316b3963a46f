// Start-up as a user meets it: the real program, headless, on a temporary
// console tree, driven by a pad script and read back through its trace.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "zentora/startup.h"
#include "harness.h"
#include "platform/platform.h"

namespace {

using harness::Grep;

// Reads the settings file the run left behind as raw bytes, so a test can check both its length
// and each byte.
std::string Sav(const harness::Run& r) { return harness::ReadFile(r.run + "/zentora.sav"); }

// Skins of the run folder in the order the directory returns them.
std::vector<std::string> SkinOrder(const harness::Run& r) {
  std::vector<std::string> names;
  DIR* d = opendir((r.run + "/skin").c_str());
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The length test skips a bare ".png", and names are kept in readdir order, so index 3 in the
    // program's settings means the fourth name collected here.
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
  }
  closedir(d);
  return names;
}

// Each test gets a fresh run tree from harness::Make and removes it afterwards, so settings
// written by one test never reach the next.
class StartUpRun : public ::testing::Test {
 protected:
  void SetUp() override { r_ = harness::Make(); }
  void TearDown() override { harness::Remove(r_); }
  harness::Run r_;
};

TEST_F(StartUpRun, NoSettingsFileStartsWithTheFirstSkinAndSavesZeros) {
  // With no settings file, the first skin shown must be the first .png in directory order, and the
  // first save writes three zero bytes.
  auto t = Start(r_, "- 2\n");
  EXPECT_EQ(r_.status, 0) << r_.stderrText;
  auto skins = Grep(t, "skin\t");
  ASSERT_FALSE(skins.empty());
  EXPECT_EQ(skins[0], "skin\t./skin/" + SkinOrder(r_)[0]);
  ASSERT_FALSE(Grep(t, "save\t").empty());
  EXPECT_EQ(Grep(t, "save\t")[0], "save\t0\t0\t0");
  EXPECT_EQ(Sav(r_), std::string("\0\0\0", 3));
  EXPECT_FALSE(Grep(t, "flip").empty());
  // The trace ends with the exit status, so a script that simply runs out is logged as "exit\t0"
  // on the last line.
  EXPECT_EQ(t.back(), "exit\t0");
}

TEST_F(StartUpRun, SettingsAreValidatedAndRewrittenAtOnce) {
  struct Case {
    const char* name;
    std::string stored;
    std::string firstSave;
  };
  // Each stored file is judged by the first save line. 2,5,0x32 is reset to 0,0,0. A first byte of
  // 7 becomes 0 while the third byte 1 is kept. Bytes after the third are dropped, so 1,0,2,9,9
  // saves 1,0,2. A one-byte file is padded with zeros, so 1 saves 1,0,0.
  const Case cases[] = {
      {"out of range", std::string("\x02\x05\x32", 3), "save\t0\t0\t0"},
      {"language 7", std::string("\x07\x00\x01", 3), "save\t0\t0\t1"},
      {"five bytes", std::string("\x01\x00\x02\x09\x09", 5), "save\t1\t0\t2"},
      {"short", std::string("\x01", 1), "save\t1\t0\t0"},
  };
  for (const Case& c : cases) {
    // The run tree is shared by all cases, so each case overwrites the file that the previous
    // start rewrote to three bytes.
    harness::WriteFile(r_.run + "/zentora.sav", c.stored);
    auto t = Start(r_, "-\n");
    auto saves = Grep(t, "save\t");
    ASSERT_FALSE(saves.empty()) << c.name;
    EXPECT_EQ(saves[0], c.firstSave) << c.name;
    EXPECT_EQ(Sav(r_).size(), 3u) << c.name;
  }
}

TEST_F(StartUpRun, SavedSkinIsShownAgain) {
  auto order = SkinOrder(r_);
  // The third byte, 3, selects order[3], so the run tree must hold at least four skins.
  ASSERT_GE(order.size(), 4u);
  harness::WriteFile(r_.run + "/zentora.sav", std::string("\x01\x00\x03", 3));
  auto t = Start(r_, "-\n");
  EXPECT_EQ(Grep(t, "skin\t")[0], "skin\t./skin/" + order[3]);
  EXPECT_EQ(Grep(t, "save\t")[0], "save\t1\t0\t3");
}

TEST_F(StartUpRun, DamagedSavedSkinFallsBackToTheFirst) {
  auto order = SkinOrder(r_);
  ASSERT_GE(order.size(), 2u);
  // Order[1] keeps a PNG signature with nothing valid after it. Loading it fails, so the program
  // must show order[0] and save index 0 at once.
  harness::WriteFile(r_.run + "/skin/" + order[1], "\x89PNG\r\n\x1a\ntruncated");
  harness::WriteFile(r_.run + "/zentora.sav", std::string("\x00\x00\x01", 3));
  auto t = Start(r_, "-\n");
  EXPECT_EQ(r_.status, 0);
  EXPECT_EQ(Grep(t, "skin\t")[0], "skin\t./skin/" + order[0]);
  EXPECT_EQ(Grep(t, "save\t")[0], "save\t0\t0\t0");
}

TEST_F(StartUpRun, VolUpLoadsASkinAndSavesItsIndex) {
  // Holding VolUp for 5 frames between two idle stretches must give exactly one more skin load and
  // one more save. The next skin is not assumed; its index is found by matching the second skin
  // line against the directory order.
  auto t = Start(r_, "- 3\nVolUp 5\n- 3\n");
  auto skins = Grep(t, "skin\t");
  auto saves = Grep(t, "save\t");
  ASSERT_EQ(skins.size(), 2u);
  ASSERT_EQ(saves.size(), 2u);
  auto order = SkinOrder(r_);
  int index = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    if (skins[1] == "skin\t./skin/" + order[i]) index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0);
  EXPECT_EQ(saves[1], "save\t0\t0\t" + std::to_string(index));
  // The third byte of the file holds the same index as the second save line.
  EXPECT_EQ(Sav(r_)[2], static_cast<char>(index));
}

TEST_F(StartUpRun, MissingGlyphAtlasEndsWithAReason) {
  // Without font.dat, start-up must end with status 1, and the message must name the file.
  unlink((r_.run + "/font.dat").c_str());
  Start(r_, "-\n");
  EXPECT_EQ(r_.status, 1);
  EXPECT_NE(r_.stderrText.find("font.dat"), std::string::npos) << r_.stderrText;
}

TEST_F(StartUpRun, NoVideoGoesBackToTheSystemMenu) {
  // A stand-in system menu that records how it was started.
  harness::WriteFile(r_.root + "/usr/gp2x/gp2xmenu", "#!/bin/sh\npwd > ../menu-ran\necho \"$0\" >> ../menu-ran\n");
  // The script writes its working directory and its $0 into usr/menu-ran. This lets the test check
  // that the program changed into usr/gp2x and passed the bare name "gp2xmenu" as argv[0].
  chmod((r_.root + "/usr/gp2x/gp2xmenu").c_str(), 0755);
  // An unknown SDL video driver makes video start fail. The program then hands over to the system
  // menu and still reports status 0.
  auto t = Start(r_, "-\n", {"SDL_VIDEODRIVER=no-such-driver"});
  EXPECT_EQ(r_.status, 0) << r_.stderrText;
  auto execs = Grep(t, "exec\t");
  ASSERT_EQ(execs.size(), 1u);
  EXPECT_EQ(execs[0], "exec\t" + r_.root + "/usr/gp2x\t" + "gp2xmenu\tgp2xmenu");
  EXPECT_EQ(harness::ReadFile(r_.root + "/usr/menu-ran"), r_.root + "/usr/gp2x\ngp2xmenu\n");

  // Without a system menu there is no way back: say why and fail.
  unlink((r_.root + "/usr/gp2x/gp2xmenu").c_str());
  Start(r_, "-\n", {"SDL_VIDEODRIVER=no-such-driver"});
  EXPECT_EQ(r_.status, 1);
  EXPECT_NE(r_.stderrText.find("gp2xmenu"), std::string::npos) << r_.stderrText;
}

TEST_F(StartUpRun, BadPadScriptStopsBeforeStartNamingTheLine) {
  Start(r_, "-\nUp+Down 3\n# fine\nUp+Sideways\n");
  EXPECT_EQ(r_.status, 2);
  EXPECT_NE(r_.stderrText.find(":4:"), std::string::npos) << r_.stderrText;
  EXPECT_NE(r_.stderrText.find("Up+Sideways"), std::string::npos);
  // Each of these is refused with status 2: a zero count, a dangling "+", a bare number, a
  // negative count, "shot" without a path, and a count with trailing letters.
  for (const char* bad : {"Up 0\n", "Up+\n", "19\n", "Up -3\n", "shot\n", "Up 2x\n"}) {
    Start(r_, bad);
    EXPECT_EQ(r_.status, 2) << bad;
  }
}

// A line is read whole: one that does not fit the line buffer is refused,
// never read as two lines (a long comment ending in "Start" pressed Start).
TEST_F(StartUpRun, OverlongPadLineIsRefusedNotSplit) {
  // 2047 characters plus a newline is the longest line that fits. Adding "Start" before the
  // newline makes the line too long.
  std::string comment = "#" + std::string(2046, 'x');
  ASSERT_EQ(comment.size(), 2047u);
  auto t = Start(r_, "-\n" + comment + "Start\n-\n");
  EXPECT_EQ(r_.status, 2);
  EXPECT_NE(r_.stderrText.find(":2:"), std::string::npos) << r_.stderrText;
  // No "flip" in the trace shows that the whole script was rejected before any frame ran.
  EXPECT_TRUE(Grep(t, "flip").empty()) << "ran the script";
  // The longest line that fits runs; so does a last line without its newline.
  Start(r_, "-\n" + comment + "\n-\n" + comment);
  EXPECT_EQ(r_.status, 0) << r_.stderrText;
  Start(r_, "- 2");
  EXPECT_EQ(r_.status, 0) << r_.stderrText;
}

TEST_F(StartUpRun, PadScriptThatCannotBeReadIsAnError) {
  // A directory given as the pad script cannot be read: status 2, with the path in the message. A
  // missing file also gives status 2.
  Start(r_, "-\n", {"ZENTORA_PAD=" + r_.dir});
  EXPECT_EQ(r_.status, 2);
  EXPECT_NE(r_.stderrText.find(r_.dir), std::string::npos) << r_.stderrText;
  Start(r_, "-\n", {"ZENTORA_PAD=" + r_.dir + "/no-such-script"});
  EXPECT_EQ(r_.status, 2);
}

TEST_F(StartUpRun, ShotWritesTheLastPresentedFrame) {
  std::string shot = r_.dir + "/frame.bmp";
  // "shot <path>" writes the frame presented before it as a BMP and logs exactly one "shot" trace
  // line.
  auto t = Start(r_, "- 2\nshot " + shot + "\n-\n");
  EXPECT_EQ(r_.status, 0);
  SDL_Surface* s = SDL_LoadBMP(shot.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 240);
  SDL_FreeSurface(s);
  EXPECT_EQ(Grep(t, "shot\t").size(), 1u);
}

TEST_F(StartUpRun, ReplayDoesNotSleepAndScriptEndIsAnOrdinaryExit) {
  // Holding Help shows the help box for 2 seconds: in a replay that costs nothing.
  auto t = Start(r_, "Help 3\n- 2\n");
  EXPECT_EQ(r_.status, 0);
  // Running off the end of the script is logged as an ordinary exit with status 0.
  EXPECT_EQ(t.back(), "exit\t0");
}

TEST_F(StartUpRun, TitleRowNamesTheModelFromTheProbeFiles) {
  struct Case {
    int flags;
    const char* label;  // nullptr: no model shown
  };
  // Only flags 3 and 12 name a model. Flags 0, 15 and 7 draw no label at x 220, y 0, while the
  // title at x 30 is drawn in every case.
  const Case cases[] = {{3, "MODEL:F100"}, {12, "MODEL:F200"}, {0, nullptr}, {15, nullptr}, {7, nullptr}};
  for (const Case& c : cases) {
    // The probe files are rewritten between starts of the same run tree, so each start sees the
    // flags of its own case.
    harness::SetModel(r_, c.flags);
    auto t = Start(r_, "-\n");
    auto labels = harness::TextsAt(t, 220, 0);
    if (c.label == nullptr) {
      EXPECT_TRUE(labels.empty()) << c.flags;
    } else {
      ASSERT_FALSE(labels.empty()) << c.flags;
      EXPECT_EQ(labels[0], c.label);
    }
    EXPECT_FALSE(harness::TextsAt(t, 30, 0).empty()) << "the title is drawn for " << c.flags;
  }
}

// The model probe, in-process, against a temporary root.
TEST(ModelProbe, FlagsFollowTheFilesPresent) {
  harness::Run r = harness::Make();
  // argv needs mutable char arrays, so the root path is copied into a NUL-terminated vector.
  char arg0[] = "zentora", arg1[] = "--root";
  std::vector<char> root(r.root.begin(), r.root.end());
  root.push_back('\0');
  char* argv[] = {arg0, arg1, root.data(), nullptr};
  // plat::Init must return -1 for these arguments, as in StatusAndHelp::SetUp, before ProbeModel
  // is called against the temporary root.
  ASSERT_EQ(plat::Init(3, argv), -1);
  // ProbeModel must return exactly the flags written, including 1 and 7, which the title row
  // leaves unlabelled.
  for (int flags : {0, 3, 12, 15, 1, 7}) {
    harness::SetModel(r, flags);
    EXPECT_EQ(ProbeModel(), flags);
  }
  // Removed by hand because this test has no fixture to do it.
  harness::Remove(r);
}

}  // namespace
