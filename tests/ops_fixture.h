// Running the filer's operations in this process: a temporary console tree as
// storage root, off-screen surfaces, a pad script and a trace file, so each
// procedure can be called directly and its drawing and its effect on disk
// checked afterwards.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/context.h"
#include "display/messages.h"
#include "display/sjis.h"
#include "harness.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace opsfix {

// A pad script used up inside a procedure ends the process with exit(0);
// a test must not pass that way.
inline bool g_inProcedure = false;
inline void FailOnExitInsideProcedure() {
  if (g_inProcedure) {
    fprintf(stderr, "the pad script ran out inside the procedure\n");
    _exit(3);
  }
}

// What DrawText writes to the trace for Shift-JIS text.
inline std::string Traced(const std::string& sjis) {
  std::vector<char> out(sjis.size() * 4 + 16);
  SjisToUtf8(sjis.c_str(), out.data(), out.size());
  return out.data();
}

// UTF-8 as the program draws it: converted to Shift-JIS, then as traced.
inline std::string Shown(const std::string& utf8) {
  iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::vector<char> out(utf8.size() * 2 + 8);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size() - 1;
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1)) << utf8;
  *o = '\0';
  iconv_close(cd);
  return Traced(out.data());
}

// The traced form of a catalogue message.
inline std::string Msg(int language, int id) { return Traced(Message(language, id)); }

// Every file, folder and link below a folder: path -> kind and content.
using Tree = std::map<std::string, std::string>;
inline Tree Snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  Tree t;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().string().substr(dir.size());
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    char mode[16];
    snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode));
    if (S_ISLNK(st.st_mode)) {
      t[rel] = std::string("link ") + mode + " " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream f(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      t[rel] = std::string("file ") + mode + " " + ss.str();
    } else {
      t[rel] = std::string("other ") + mode;
    }
  }
  return t;
}

class OpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool guarded = false;
    if (!guarded) {
      atexit(FailOnExitInsideProcedure);
      guarded = true;
    }
    run_ = harness::Make();
    root_ = run_.root;
    snprintf(plat::g_plat.root, sizeof plat::g_plat.root, "%s", root_.c_str());
    plat::g_plat.rootLen = static_cast<int>(root_.size());
    plat::g_plat.traceFd = open(run_.trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(plat::g_plat.traceFd, 0);
    plat::g_plat.replay = true;  // no real waits
    plat::g_plat.scriptLeft = 0;
    plat::g_plat.scriptState = 0;

    App.ScreenSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
    App.Wallpaper = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(App.ScreenSurface, nullptr);
    ASSERT_NE(App.Wallpaper, nullptr);
    // A dim blue gradient, so restored areas show in screenshots.
    for (int y = 0; y < kScreenH; ++y) {
      SDL_Rect r{0, static_cast<Sint16>(y), kScreenW, 1};
      SDL_FillRect(App.Wallpaper, &r, SDL_MapRGB(App.Wallpaper->format, 20, 30, 60 + y / 3));
    }
    SDL_BlitSurface(App.Wallpaper, nullptr, App.ScreenSurface, nullptr);
    SDL_Surface* atlas = IMG_Load((run_.run + "/font.dat").c_str());
    if (atlas != nullptr) {
      App.FontAtlas = SDL_ConvertSurface(atlas, App.ScreenSurface->format, SDL_SWSURFACE);
      SDL_FreeSurface(atlas);
      if (App.FontAtlas != nullptr) SDL_SetColorKey(App.FontAtlas, SDL_SRCCOLORKEY, 0);
    }
    plat::g_plat.presented = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
    plat::g_plat.presentedValid = false;
    plat::g_plat.replayShots = true;

    InitMessages();
    App.Language = 1;
    App.ModelFlags = kModelF100;
    for (int slot = 0; slot < 10; ++slot) App.ModeLabels[slot][0] = '\0';
    for (int id = 0; id <= 5; ++id) snprintf(App.ModeLabels[id], 20, "%s", Message(App.Language, id));
    snprintf(App.ModeLabels[9], 20, "%s", Message(App.Language, MsgFile));
    App.ClipboardMode = kClipEmpty;
    App.ClipboardPath[0] = '\0';
    App.PageIndex = 0;
    App.LastPage = 1;
    App.EntryCount = 20;
    SetDir("/mnt/sd");
  }

  void TearDown() override {
    if (plat::g_plat.script != nullptr) fclose(plat::g_plat.script);
    plat::g_plat.script = nullptr;
    plat::g_plat.replay = false;
    plat::g_plat.replayShots = false;
    close(plat::g_plat.traceFd);
    plat::g_plat.traceFd = -1;
    plat::g_plat.rootLen = 0;
    plat::g_plat.root[0] = '\0';
    SDL_FreeSurface(plat::g_plat.presented);
    plat::g_plat.presented = nullptr;
    SDL_FreeSurface(App.ScreenSurface);
    SDL_FreeSurface(App.Wallpaper);
    if (App.FontAtlas != nullptr) SDL_FreeSurface(App.FontAtlas);
    App.ScreenSurface = App.Wallpaper = App.FontAtlas = nullptr;
    harness::Remove(run_);
  }

  // The current folder, as the browse loop keeps it.
  void SetDir(const std::string& dir) {
    harness::MakeDirs(root_ + dir);
    snprintf(App.CurrentPath, kPathBuf, "%s", dir.c_str());
    snprintf(App.DirPrefix, kPathBuf, "%s", dir == "/" ? "/" : (dir + "/").c_str());
  }

  // The buttons for the next procedure call; a long idle tail keeps a
  // procedure that waits too long from ending the process unnoticed.
  void Pad(const std::string& script) {
    if (plat::g_plat.script != nullptr) fclose(plat::g_plat.script);
    plat::g_plat.script = nullptr;
    std::string text = script + "\n- 100000\n";
    harness::WriteFile(run_.pad, text);
    tailLine_ = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    plat::g_plat.scriptLine = 0;
    plat::g_plat.script = fopen(run_.pad.c_str(), "r");
    ASSERT_NE(plat::g_plat.script, nullptr);
    plat::g_plat.scriptLeft = 0;
    plat::g_plat.scriptState = 0;
  }
  // True when the procedure went on reading buttons after the script's end.
  bool ReadPastScript() const { return plat::g_plat.scriptLine >= tailLine_; }

  std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    std::istringstream in(harness::ReadFile(run_.trace));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  void ClearTrace() { ASSERT_EQ(ftruncate(plat::g_plat.traceFd, 0), 0); }

  std::string Host(const std::string& consolePath) const { return root_ + consolePath; }
  void Put(const std::string& consolePath, const std::string& bytes) { harness::WriteFile(Host(consolePath), bytes); }
  std::string Get(const std::string& consolePath) const { return harness::ReadFile(Host(consolePath)); }
  bool Exists(const std::string& consolePath) const {
    struct stat st;
    return lstat(Host(consolePath).c_str(), &st) == 0;
  }
  // The screen as it is now, as BMP (for looking at what was drawn).
  void Shot(const std::string& path) { SDL_SaveBMP(App.ScreenSurface, path.c_str()); }

  harness::Run run_;
  std::string root_;
  int tailLine_ = 0;
};

// Runs a procedure with the exit guard armed.
template <typename F>
void Guarded(F f) {
  g_inProcedure = true;
  f();
  g_inProcedure = false;
}

inline int BlockY(int anchor, int row) { return 48 + 12 * (anchor + row); }

// The editor's character set, in its cycle order (j stands twice).
inline const std::string kCharset = " _.-abcdefghijjklmnopqrstuvwxyz0123456789";

// One press and release of a button, n times.
inline std::string Press(const std::string& button, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += button + "\n-\n";
  return s;
}

// The editor presses that type name from position 0 and accept it.
inline std::string Type(const std::string& name) {
  std::string s;
  for (char c : name) s += Press("Up", static_cast<int>(kCharset.find(c))) + Press("Right");
  return s + Press("B");
}

}  // namespace opsfix
