// PNGs decoded straight into a 16-bit screen format against SDL_image's
// picture converted by SDL, the way skins and icons were shown before: every
// pixel the same, and what SDL_image refuses refused. The rows are random
// bytes under every filter type, so SDL_image's libpng, not a second encoder
// written here, says what they show.
#include <gtest/gtest.h>
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "display/png/png_decode16.h"
#include "display/png/png_load.h"
#include "harness.h"
#include "png_bytes.h"

namespace {

using pngbytes::Be32;
using pngbytes::Chunk;

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// What is done to a picture's image data after it is made.
enum Damage {
  kWhole,
  kCutStream,     // the deflate stream cut in its middle, chunks whole
  kShortRows,     // a whole stream of one byte fewer than the rows
  kExtraData,     // a whole stream of a row more than the picture has
  kNoSum,         // the stream without its closing adler32
  kWrongSum,      // a wrong adler32, every chunk's CRC right
  kUnclosed,      // all the rows, flushed, but no last block and no sum
  kBadFilter,     // a row of filter type 5
  kBadHeader,     // a zlib header of another method
  kDictionary,    // a zlib header asking for a preset dictionary
};

// What the rows hold.
enum Content {
  kNoise,  // random bytes under the rows' filters
  kRuns,   // unfiltered: six colours (two alike once cut to the
           // screen's bits, others that differ in one channel alone) in runs of
           // 1 to 12 pixels, about half the rows the same as the row above (a
           // skin's pattern), some of those but for their last byte
  kSpots,  // unfiltered RGB: groups of four pixels of one colour, each
           // other group with one of its pixels changed in one channel
};

struct Picture {
  const char* name;
  int w, h, colour, depth;
  const char* filters;  // the filter type of each row, repeated
  int paletteEntries;   // indexed: PLTE's entries (indices stay below them)
  int piece;            // IDAT chunks of this many bytes (0: one chunk)
  int level;            // deflate level (0: stored blocks)
  Damage damage;
  int expect;           // PngDecodeResult
  Content content;
};

unsigned Next(unsigned* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 16;
}

std::string Deflate(const std::string& raw, int level, int flush = Z_FINISH) {
  z_stream z = {};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  std::vector<unsigned char> out(compressBound(raw.size()) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = raw.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
  std::string s(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
  deflateEnd(&z);
  return s;
}

std::string Make(const Picture& p) {
  unsigned seed = static_cast<unsigned>(p.w * 131 + p.h * 7 + p.depth + p.colour * 1000);
  const int channels = p.colour == 2 ? 3 : p.colour == 6 ? 4 : p.colour == 4 ? 2 : 1;
  const size_t rowBytes = (static_cast<size_t>(p.w) * channels * p.depth + 7) / 8;
  std::string raw;
  const int rows = p.damage == kExtraData ? p.h + 1 : p.h;
  const size_t nFilters = strlen(p.filters);
  for (int y = 0; y < rows; ++y) {
    int filter = p.filters[y % nFilters] - '0';
    if (p.damage == kBadFilter && y == p.h / 2) filter = 5;
    raw += static_cast<char>(filter);
    if (p.content == kRuns) {
      const size_t bytes = static_cast<size_t>(p.w) * channels;
      if (y > 0 && Next(&seed) % 2 == 0) {
        raw += raw.substr(raw.size() - 1 - bytes, bytes);
        // Now and then one that differs in its very last byte.
        if (Next(&seed) % 3 == 0) raw.back() = static_cast<char>(raw.back() ^ (p.colour == 3 ? 1 : 0x08));
        continue;
      }
      const char kColours[6][3] = {{'\x10', '\x20', '\x30'}, {'\x11', '\x20', '\x30'}, {'\x18', '\x20', '\x30'},
                                   {'\x10', '\x28', '\x30'}, {'\x10', '\x20', '\x38'}, {'\xF0', '\x08', '\x04'}};
      for (int x = 0; x < p.w;) {
        const unsigned k = Next(&seed) % 6;
        const std::string c = p.colour == 3 ? std::string(1, static_cast<char>(k)) : std::string(kColours[k], 3);
        for (int n = 1 + Next(&seed) % 12; n > 0 && x < p.w; --n, ++x) raw += c;
      }
    } else if (p.content == kSpots) {
      for (int x = 0; x < p.w; ++x) {
        const int group = x / 4, spot = group / 2 % 12;
        std::string c("\x40\x40\x40", 3);
        if (group % 2 == 1 && x % 4 == spot / 3) c[spot % 3] = '\x48';
        raw += c;
      }
    } else if (p.colour == 3) {
      // Indices below the palette's length, whatever the filter makes of
      // them: only unfiltered rows are written for a short palette.
      const int per = 8 / p.depth;
      for (size_t i = 0; i < rowBytes; ++i) {
        unsigned v = 0;
        for (int k = 0; k < per; ++k) v = (v << p.depth) | (Next(&seed) % p.paletteEntries);
        raw += static_cast<char>(p.depth == 8 ? Next(&seed) % p.paletteEntries : v);
      }
    } else {
      for (size_t i = 0; i < rowBytes; ++i) raw += static_cast<char>(Next(&seed));
    }
  }
  if (p.damage == kShortRows) raw.pop_back();
  std::string z = p.damage == kUnclosed ? Deflate(raw, p.level, Z_SYNC_FLUSH) : Deflate(raw, p.level);
  if (p.damage == kUnclosed) z = z.substr(0, z.size() - 4);  // the empty block a sync flush ends with
  if (p.damage == kCutStream) z = z.substr(0, z.size() / 2);
  if (p.damage == kNoSum) z = z.substr(0, z.size() - 4);
  if (p.damage == kWrongSum) z[z.size() - 1] ^= 1;
  if (p.damage == kBadHeader) z[0] = 0x79;
  if (p.damage == kDictionary) {
    z[1] = static_cast<char>((z[1] & 0xC0) | 0x20);
    z[1] = static_cast<char>(z[1] + (31 - ((0x78 * 256 + (z[1] & 0xFF)) % 31)) % 31);
  }
  std::string ihdr = Be32(p.w) + Be32(p.h);
  ihdr += static_cast<char>(p.depth);
  ihdr += static_cast<char>(p.colour);
  ihdr += std::string(2, '\0');
  ihdr += '\0';
  std::string png = kSignature + Chunk("IHDR", ihdr);
  if (p.colour == 3) {
    std::string pal;
    for (int i = 0; i < p.paletteEntries * 3; ++i) pal += static_cast<char>(Next(&seed));
    png += Chunk("PLTE", pal);
  }
  png += Chunk("tEXt", std::string("Comment\0made here", 17));
  const size_t piece = p.piece > 0 ? static_cast<size_t>(p.piece) : z.size();
  for (size_t at = 0; at < z.size(); at += piece) png += Chunk("IDAT", z.substr(at, piece));
  return png + Chunk("IEND", "");
}

const Picture kPictures[] = {
    {"RGB, no filter, odd width", 7, 5, 2, 8, "0", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, Sub", 9, 4, 2, 8, "1", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, Up", 9, 4, 2, 8, "2", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, Average", 9, 4, 2, 8, "3", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, Paeth", 41, 12, 2, 8, "4", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, every filter in turn", 13, 11, 2, 8, "0123443210", 0, 0, 6, kWhole, PngDecodeDone, kNoise},
    {"RGB, runs of colours and repeated rows", 37, 40, 2, 8, "0", 0, 0, 9, kWhole, PngDecodeDone, kRuns},
    {"RGB, a pixel of four changed in one channel", 4 * 24 + 3, 2, 2, 8, "0", 0, 0, 9, kWhole, PngDecodeDone, kSpots},
    {"indexed, runs and repeated rows", 37, 40, 3, 8, "0", 6, 0, 9, kWhole, PngDecodeDone, kRuns},
    {"RGB, one pixel wide", 1, 6, 2, 8, "01234", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, one row", 5, 1, 2, 8, "4", 0, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"RGB, stored blocks in 7-byte IDATs", 6, 5, 2, 8, "0213", 0, 7, 0, kWhole, PngDecodeDone, kNoise},
    {"RGB, in 1-byte IDATs", 5, 3, 2, 8, "4", 0, 1, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 8-bit, every filter", 11, 6, 3, 8, "012340", 256, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 8-bit, no filter, a short palette", 11, 3, 3, 8, "0", 5, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 4-bit, odd width", 13, 4, 3, 4, "0", 16, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 2-bit, width not a whole byte", 7, 3, 3, 2, "0", 4, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 1-bit, width not a whole byte", 11, 3, 3, 1, "0", 2, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"indexed 1-bit, Sub and Paeth", 21, 4, 3, 1, "14", 2, 0, 9, kWhole, PngDecodeDone, kNoise},
    {"more data than rows", 6, 4, 2, 8, "1", 0, 0, 9, kExtraData, PngDecodeDone, kNoise},
    {"stream cut in its middle", 40, 10, 2, 8, "0", 0, 0, 0, kCutStream, PngDecodeRefused, kNoise},
    {"a byte short of the rows", 6, 4, 2, 8, "2", 0, 0, 9, kShortRows, PngDecodeRefused, kNoise},
    {"without its closing sum", 6, 4, 2, 8, "2", 0, 0, 9, kNoSum, PngDecodeRefused, kNoise},
    // The one difference, chosen: the sum is not computed (the chunks' CRCs
    // vouch for the bytes), so a writer's wrong sum does not hide the
    // picture its data holds. SDL_image refuses it.
    {"a wrong closing sum", 6, 4, 2, 8, "4", 0, 0, 9, kWrongSum, PngDecodeDone, kNoise},
    {"never closed", 6, 4, 2, 8, "2", 0, 0, 9, kUnclosed, PngDecodeRefused, kNoise},
    {"a filter type 5", 6, 4, 2, 8, "3", 0, 0, 9, kBadFilter, PngDecodeRefused, kNoise},
    {"a zlib header of another method", 6, 4, 2, 8, "0", 0, 0, 9, kBadHeader, PngDecodeRefused, kNoise},
    {"a zlib header asking for a dictionary", 6, 4, 2, 8, "0", 0, 0, 9, kDictionary, PngDecodeRefused, kNoise},
    {"grey: SDL_image's", 6, 4, 0, 8, "0", 0, 0, 9, kWhole, PngDecodeNotHandled, kNoise},
    {"RGBA: SDL_image's", 6, 4, 6, 8, "0", 0, 0, 9, kWhole, PngDecodeNotHandled, kNoise},
    {"16-bit RGB: SDL_image's", 6, 4, 2, 16, "0", 0, 0, 9, kWhole, PngDecodeNotHandled, kNoise},
};

// The screen formats: the console's, and two others through the general
// path.
struct Format {
  const char* name;
  Uint32 r, g, b;
};
const Format kFormats[] = {
    {"RGB565", 0xF800, 0x07E0, 0x001F},
    {"RGB555", 0x7C00, 0x03E0, 0x001F},
    {"BGR565", 0x001F, 0x07E0, 0xF800},
};

// SDL_image's picture, converted to the screen's format as SDL does it.
SDL_Surface* OldWay(const std::string& png, SDL_PixelFormat* to) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* s = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (s == nullptr) return nullptr;
  SDL_Surface* c = SDL_ConvertSurface(s, to, SDL_SWSURFACE);
  SDL_FreeSurface(s);
  return c;
}

int NewWay(const std::string& png, SDL_PixelFormat* to, SDL_Surface** out) {
  const PngLimits none = {0, 0, 0, 0, 0};
  PngFacts facts;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(png.data());
  EXPECT_EQ(PngCheckBuffer(b, png.size(), &none, &facts), PngOk) << facts.reason;
  return DecodePng16(b, static_cast<unsigned long>(facts.endBytes), &facts, to, out);
}

// The first pixel that differs, or "" when none does.
std::string Differ(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return "sides differ";
  if (a->format->BitsPerPixel != 16 || b->format->BitsPerPixel != 16) return "not 16 bits";
  if (a->format->Rmask != b->format->Rmask || a->format->Gmask != b->format->Gmask ||
      a->format->Bmask != b->format->Bmask || a->format->Amask != b->format->Amask) {
    return "formats differ";
  }
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      Uint16 p = static_cast<Uint16*>(a->pixels)[y * a->pitch / 2 + x];
      Uint16 q = static_cast<Uint16*>(b->pixels)[y * b->pitch / 2 + x];
      if (p != q) return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p) + " for " + std::to_string(q);
    }
  }
  return "";
}

TEST(PngDecode16, SamePixelsAsSdlImageOrRefusedAsThere) {
  for (const Format& f : kFormats) {
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, f.r, f.g, f.b, 0);
    ASSERT_NE(screen, nullptr);
    for (const Picture& p : kPictures) {
      const std::string what = std::string(p.name) + " in " + f.name;
      const std::string png = Make(p);
      SDL_Surface* mine = nullptr;
      const int r = NewWay(png, screen->format, &mine);
      EXPECT_EQ(r, p.expect) << what;
      EXPECT_EQ(mine != nullptr, r == PngDecodeDone) << what;
      Picture whole = p;
      whole.damage = kWhole;
      SDL_Surface* old = OldWay(p.damage == kWrongSum ? Make(whole) : png, screen->format);
      if (r == PngDecodeRefused) {
        EXPECT_EQ(old, nullptr) << what << ": SDL_image shows it";
      }
      if (r == PngDecodeDone) {
        EXPECT_NE(old, nullptr) << what << ": SDL_image refuses it";
        if (old != nullptr) {
          EXPECT_EQ(Differ(mine, old), "") << what;
        }
      }
      if (mine != nullptr) SDL_FreeSurface(mine);
      if (old != nullptr) SDL_FreeSurface(old);
    }
    SDL_FreeSurface(screen);
  }
}

// Kinds SDL_image shows keyed or blended, and screens without 16 bits, stay
// SDL_image's.
TEST(PngDecode16, OtherKindsAndScreensLeftToSdlImage) {
  Picture rgb = {"", 6, 4, 2, 8, "0", 0, 0, 9, kWhole, 0, kNoise};
  Picture indexed = {"", 6, 4, 3, 8, "0", 4, 0, 9, kWhole, 0, kNoise};
  auto withTrns = [](std::string png, const std::string& trns) {
    const size_t at = png.find("tEXt") - 4;
    return png.insert(at, Chunk("tRNS", trns));
  };
  auto interlaced = [](std::string png) {
    png[8 + 8 + 12] = 1;
    const std::string ihdr = png.substr(8 + 4, 4 + 13);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size());
    return png.replace(8 + 8 + 13, 4, Be32(crc));
  };
  struct Case {
    const char* name;
    std::string png;
    Uint32 r, g, b, a;
    int bits;
  } cases[] = {
      {"RGB with a tRNS colour", withTrns(Make(rgb), std::string(6, '\0')), 0xF800, 0x07E0, 0x001F, 0, 16},
      {"indexed with a tRNS entry", withTrns(Make(indexed), std::string(1, '\0')), 0xF800, 0x07E0, 0x001F, 0, 16},
      {"interlaced RGB", interlaced(Make(rgb)), 0xF800, 0x07E0, 0x001F, 0, 16},
      {"a 16-bit screen with alpha", Make(rgb), 0xF00, 0xF0, 0xF, 0xF000, 16},
      {"a 32-bit screen", Make(rgb), 0xFF0000, 0xFF00, 0xFF, 0, 32},
  };
  for (const Case& c : cases) {
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, c.bits, c.r, c.g, c.b, c.a);
    SDL_Surface* out = nullptr;
    EXPECT_EQ(NewWay(c.png, screen->format, &out), PngDecodeNotHandled) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
    SDL_FreeSurface(screen);
  }
}

// The file is read once and only its checked bytes decoded: bytes after IEND
// change nothing, and the limit bounds the bytes read, not the file.
TEST(PngDecode16, LoadedFromAFileWithinItsLimit) {
  harness::Run run = harness::Make();
  SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
  const Picture p = {"", 13, 11, 2, 8, "0123443210", 0, 0, 6, kWhole, 0, kNoise};
  const std::string png = Make(p);
  SDL_Surface* want = OldWay(png, screen->format);
  ASSERT_NE(want, nullptr);
  const unsigned long long limit = png.size() + 100;
  struct Case {
    const char* name;
    std::string bytes;
    bool shown;
  } cases[] = {
      {"whole", png, true},
      {"bytes after IEND, within the limit", png + std::string(50, 'x'), true},
      {"bytes after IEND, past the limit", png + std::string(5000, 'x'), true},
      {"IEND past the limit", png.substr(0, png.size() - 12) + Chunk("tEXt", std::string(200, 'y')) +
                                  Chunk("IEND", ""), false},
      {"cut short", png.substr(0, png.size() - 1), false},
      {"empty", "", false},
  };
  const PngLimits limits = {64, 64, 64 * 64, limit, 0};
  for (const Case& c : cases) {
    const std::string path = run.dir + "/p.png";
    harness::WriteFile(path, c.bytes);
    SDL_Surface* got = LoadCheckedPng(path.c_str(), &limits, screen->format);
    EXPECT_EQ(got != nullptr, c.shown) << c.name;
    if (got != nullptr) {
      EXPECT_EQ(Differ(got, want), "") << c.name;
      SDL_FreeSurface(got);
    }
  }
  // Without a screen format, SDL_image's own picture, as before.
  const std::string path = run.dir + "/p.png";
  harness::WriteFile(path, png);
  SDL_Surface* own = LoadCheckedPng(path.c_str(), &limits, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->format->BitsPerPixel, 24);
  SDL_FreeSurface(own);
  SDL_FreeSurface(want);
  SDL_FreeSurface(screen);
  harness::Remove(run);
}

}  // namespace
