// Damaged and oversized PNGs as the skin and as a program's icon, through the
// real program with a time limit: each is shown when whole and within
// limits, and otherwise treated as missing, never hanging the start.
#include <gtest/gtest.h>
#include <SDL/SDL.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "png_bytes.h"

namespace {

using pngbytes::Be32;
using pngbytes::Chunk;

// A w x h RGB picture of one colour, its rows compressed a row at a time
// (no picture here needs them all in memory), then extraZeros compressed
// zero bytes more in the image data.
std::string Png(unsigned long w, unsigned long h, unsigned rgb, const std::string& beforeData = "",
                unsigned long extraZeros = 0) {
  std::string row(1 + 3 * w, '\0');
  for (unsigned long x = 0; x < w; ++x) {
    row[1 + 3 * x] = static_cast<char>(rgb >> 16);
    row[2 + 3 * x] = static_cast<char>(rgb >> 8);
    row[3 + 3 * x] = static_cast<char>(rgb);
  }
  z_stream z = {};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  std::string out;
  std::vector<unsigned char> buf(1 << 16);
  const std::string zeros(1 << 16, '\0');
  auto feed = [&](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = bytes.size();
    do {
      z.next_out = buf.data();
      z.avail_out = buf.size();
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_in > 0 || z.avail_out == 0);
  };
  for (unsigned long y = 0; y < h; ++y) feed(row, Z_NO_FLUSH);
  for (unsigned long n = 0; n < extraZeros; n += zeros.size()) feed(zeros, Z_NO_FLUSH);
  feed("", Z_FINISH);
  deflateEnd(&z);
  std::string ihdr = Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + beforeData + Chunk("IDAT", out) +
         Chunk("IEND", "");
}

const std::string kComment = Chunk("tEXt", std::string("Comment\0a skin of my own", 24));

struct Case {
  const char* name;
  std::function<std::string(unsigned rgb, int side)> make;  // side: the size a real one has
  bool shown;
};

const unsigned kRed = 0xFF0000;

std::vector<Case> Cases() {
  return {
      {"whole", [](unsigned c, int s) { return Png(s, s * 3 / 4, c, kComment); }, true},
      {"cut in the header",
       [](unsigned c, int s) { return Png(s, s * 3 / 4, c, kComment).substr(0, 20); }, false},
      // 33 bytes of signature and IHDR, cut 8 bytes into the comment.
      {"cut in a comment before the image data",
       [](unsigned c, int s) { return Png(s, s * 3 / 4, c, kComment).substr(0, 33 + 16); }, false},
      {"cut in the image data",
       [](unsigned c, int s) {
         std::string p = Png(s, s * 3 / 4, c, kComment);
         return p.substr(0, p.size() - 30);
       },
       false},
      {"no IEND",
       [](unsigned c, int s) {
         std::string p = Png(s, s * 3 / 4, c, kComment);
         return p.substr(0, p.size() - 12);
       },
       false},
      {"a wrong CRC in the comment",
       [](unsigned c, int s) {
         std::string p = Png(s, s * 3 / 4, c, kComment);
         p[33 + 10] ^= 1;
         return p;
       },
       false},
      {"sides beyond the limits",
       [](unsigned c, int s) { return Png(s == 320 ? 1000 : 300, s == 320 ? 750 : 300, c); }, false},
      {"1 x 1 and 64 MB of compressed zeros", [](unsigned c, int) { return Png(1, 1, c, "", 64UL << 20); }, false},
  };
}

class HostilePng : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    run_.timeoutMs = 30000;
  }
  void TearDown() override { harness::Remove(run_); }
  // The screen after start, in the launcher (mode byte 1) or the filer.
  SDL_Surface* Shot(int mode, const std::string& what) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string{char(1), char(mode), char(0)});
    std::string shot = run_.dir + "/shot.bmp";
    unlink(shot.c_str());
    harness::Start(run_, "-\nshot " + shot + "\n");
    EXPECT_TRUE(run_.status == 0 || run_.status == 1) << what << ": status " << run_.status << run_.stderrText;
    return SDL_LoadBMP(shot.c_str());
  }
  harness::Run run_;
};

bool IsRed(SDL_Surface* s, int x, int y) {
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  memcpy(&v, p, s->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return r > 0xF0 && g < 0x10 && b < 0x10;
}

TEST_F(HostilePng, AsTheOnlySkin) {
  for (const Case& c : Cases()) {
    ASSERT_EQ(system(("rm -rf '" + run_.run + "/skin' && mkdir '" + run_.run + "/skin'").c_str()), 0);
    harness::WriteFile(run_.run + "/skin/only.png", c.make(kRed, 320));
    SDL_Surface* s = Shot(0, c.name);
    EXPECT_NE(s, nullptr) << c.name << ": no screen (hung or crashed?)";
    if (s == nullptr) continue;
    // The top-left pixel: all a 1 x 1 skin covers, and no text's.
    EXPECT_EQ(IsRed(s, 0, 0), c.shown) << c.name;
    SDL_FreeSurface(s);
  }
}

TEST_F(HostilePng, AsTheIconOfTheProgramUnderTheCursor) {
  harness::WriteFile(run_.root + "/mnt/sd/a.gpe", "#!/bin/sh\nexit 0\n");
  for (const Case& c : Cases()) {
    harness::WriteFile(run_.root + "/mnt/sd/a.png", c.make(kRed, 32));
    SDL_Surface* s = Shot(1, c.name);
    EXPECT_NE(s, nullptr) << c.name << ": no screen (hung or crashed?)";
    if (s == nullptr) continue;
    EXPECT_EQ(IsRed(s, 180, 0), c.shown) << c.name;
    SDL_FreeSurface(s);
  }
}

}  // namespace
