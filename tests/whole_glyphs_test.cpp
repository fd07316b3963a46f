// Letters on screen are whole: replays of the real program take screenshots,
// and the test paints what the frame must show (the skin, then each glyph
// cell of the atlas where the program drew it) and compares pixel by pixel.
// A row drawn below another must not take the lower part of its letters
// (the hook of g, the foot of [), and moving the editor's arrows must not
// leave anything behind.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "display/text.h"
#include "filer_replay.h"
#include "harness.h"
#include "ops_fixture.h"

namespace {

using opsfix::Press;

// A surface as 16-bit RGB565 values, the screen's format.
std::vector<int> As565(SDL_Surface* s) {
  std::vector<int> out(static_cast<size_t>(s->w) * s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      Uint32 v = 0;
      memcpy(&v, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
      Uint8 r, g, b;
      SDL_GetRGB(v, s->format, &r, &g, &b);
      out[static_cast<size_t>(y) * s->w + x] = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    }
  }
  SDL_UnlockSurface(s);
  return out;
}

struct Image {
  int w = 0, h = 0;
  std::vector<int> px;
  int At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Image Load(const std::string& path) {
  Image img;
  SDL_Surface* s = IMG_Load(path.c_str());
  EXPECT_NE(s, nullptr) << path;
  if (s == nullptr) return img;
  img.w = s->w, img.h = s->h;
  img.px = As565(s);
  SDL_FreeSurface(s);
  return img;
}

// The frame a replay must have shown, painted the way the program paints:
// restores copy the skin back, glyphs copy their cell but its black.
class Frame {
 public:
  Frame(const Image& wall, const Image& atlas) : wall_(wall), atlas_(atlas), px_(wall.px) {}
  void Restore(int x, int y, int w, int h) {
    for (int j = y; j < y + h && j < kScreenH; ++j)
      for (int i = x; i < x + w && i < kScreenW; ++i) px_[j * kScreenW + i] = wall_.At(i, j);
  }
  // Shift-JIS text at (x, y), one cell per character, 10 pixels apart.
  void Text(int x, int y, const std::string& sjis) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis.c_str());
    for (size_t i = 0; i < sjis.size(); x += kTextStep) {
      unsigned twin = SingleByteTwin(s[i]);
      int cell = twin != 0 ? GlyphIndex(twin >> 8, twin & 0xFF) : GlyphIndex(s[i], s[i + 1]);
      i += twin != 0 ? 1 : 2;
      ASSERT_GE(cell, 0) << sjis;
      const int cx = kCellW * (cell % kAtlasColumns), cy = kCellH * (cell / kAtlasColumns);
      for (int j = 0; j < kCellH; ++j) {
        for (int k = 0; k < kCellW; ++k) {
          int v = atlas_.At(cx + k, cy + j);
          if (v != 0 && x + k < kScreenW && y + j < kScreenH) px_[(y + j) * kScreenW + x + k] = v;
        }
      }
    }
  }
  // Pixels of the band y0..y1-1, x0..x1-1, that differ from the shot.
  int Differ(const Image& shot, int y0, int y1, int x0 = 0, int x1 = kScreenW) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += shot.At(x, y) != px_[y * kScreenW + x];
    return n;
  }

 private:
  const Image& wall_;
  const Image& atlas_;
  std::vector<int> px_;
};

class WholeGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    atlas_ = Load(run_.run + "/font.dat");
  }
  void TearDown() override { harness::Remove(run_); }
  // Plays the script (English) and loads its one screenshot and the skin shown.
  std::vector<std::string> Play(const std::string& script) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string("\1\0\0", 3));
    std::vector<std::string> lines = harness::Start(run_, script + "shot " + run_.dir + "/shot.bmp\n-\n");
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    shot_ = Load(run_.dir + "/shot.bmp");
    std::vector<std::string> skins = harness::Grep(lines, "skin\t");
    EXPECT_FALSE(skins.empty());
    if (!skins.empty()) wall_ = Load(run_.run + "/" + skins.back().substr(5));
    EXPECT_EQ(shot_.w, kScreenW);
    EXPECT_EQ(wall_.w, kScreenW);
    return lines;
  }
  harness::Run run_;
  Image atlas_, wall_, shot_;
};

// Names with descenders and brackets on consecutive rows: every row shows
// all of its letters, the lowest line of g, j, p, q, y and [ ] ( ) included,
// and nothing of them lies on the row below.
TEST_F(WholeGlyphs, ListRowsKeepTheirLowestLines) {
  const char* names[] = {"gpqy.txt", "[jig].pgp", "(yqp)", "jaggy[0].qq", "pyjama.jpg", "song.mp3"};
  for (const char* n : names) harness::WriteFile(run_.root + "/" + n, "x");
  std::vector<std::string> lines = Play("- 2\n");
  ASSERT_EQ(shot_.w, kScreenW);
  ASSERT_EQ(wall_.w, kScreenW);
  std::vector<filer_replay::Page> pages = filer_replay::Pages(lines);
  ASSERT_FALSE(pages.empty());
  const filer_replay::Page& page = pages.back();
  ASSERT_EQ(page.rows.size(), 7u);
  Frame want(wall_, atlas_);
  for (const auto& row : page.rows) {
    // The parent entry shows the up arrow; the names here are ASCII.
    want.Text(30, row.first, row.first == filer_replay::RowY(0) ? "\x81\xAA" : row.second.name);
  }
  // From the names' column to the size column, the list and the row below it.
  EXPECT_EQ(want.Differ(shot_, filer_replay::RowY(0), filer_replay::RowY(8), 30, 240), 0);
}

// The editor after moves both ways (and a wrap from position 0 to 24): the
// arrows stand only at the current position, the typed letters are whole,
// and the rows between and below them hold nothing else.
TEST_F(WholeGlyphs, EditorArrowsLeaveNothingBehind) {
  harness::WriteFile(run_.root + "/a.txt", "x");
  // Parent, a.txt: RENAME (third item) from row 1; type g j p q y at 0 to 4.
  std::string script = "-\n" + Press("Down") + "A\n-\n" + Press("Down", 2) + "B\n- 2\n";
  const std::string typed = "gjpqy";
  for (char c : typed) script += Press("Up", static_cast<int>(opsfix::kCharset.find(c))) + Press("Right");
  script += Press("Left", 7) + Press("Right", 5);  // 5 -> 23 -> 3
  std::vector<std::string> lines = Play(script);
  ASSERT_EQ(shot_.w, kScreenW);
  ASSERT_EQ(wall_.w, kScreenW);
  // Block row 2 is where "[" stands.
  std::vector<std::string> opens = harness::Grep(lines, "text\t18\t");
  ASSERT_FALSE(opens.empty());
  const int row2 = std::stoi(filer_replay::Split(opens.back())[2]);
  const int row1 = row2 - kLineHeight, row3 = row2 + kLineHeight;

  Frame want(wall_, atlas_);
  want.Restore(0, row1, kScreenW, 4 * kLineHeight);
  want.Text(18, row2, "[");
  want.Text(280, row2, "]");
  for (size_t p = 0; p < typed.size(); ++p) {
    want.Restore(30 + 10 * static_cast<int>(p), row2, kCellW, kCellH);
    want.Text(30 + 10 * static_cast<int>(p), row2, std::string(1, typed[p]));
  }
  want.Text(30 + 10 * 3, row1, "\x81\xAB");  // down arrow above
  want.Text(30 + 10 * 3, row3, "\x81\xAA");  // up arrow below
  EXPECT_EQ(want.Differ(shot_, row1, row3 + 2 * kLineHeight), 0);
}

}  // namespace
