// The EXIF orientation reader on APP1 bodies written byte by byte: both byte
// orders, the tag among others, and every way a body can lie about where
// its directory or entries are.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "viewer/picture_exif.h"

namespace {

typedef std::vector<unsigned char> Bytes;

void Put16(Bytes* b, unsigned v, bool big) {
  if (big) {
    b->push_back(static_cast<unsigned char>(v >> 8));
    b->push_back(static_cast<unsigned char>(v));
  } else {
    b->push_back(static_cast<unsigned char>(v));
    b->push_back(static_cast<unsigned char>(v >> 8));
  }
}

void Put32(Bytes* b, unsigned long v, bool big) {
  if (big) {
    Put16(b, static_cast<unsigned>(v >> 16), true);
    Put16(b, static_cast<unsigned>(v & 0xFFFF), true);
  } else {
    Put16(b, static_cast<unsigned>(v & 0xFFFF), false);
    Put16(b, static_cast<unsigned>(v >> 16), false);
  }
}

struct Entry {
  unsigned tag, type;
  unsigned long count;
  unsigned value;
};

// "Exif\0\0", a TIFF header pointing at a directory at dirOffset (padding
// before it), the entries, then `cut` bytes taken off the end.
Bytes Body(bool big, const std::vector<Entry>& entries, unsigned long dirOffset = 8, unsigned claimed = ~0u,
           size_t cut = 0) {
  // Built from the signature rather than inserted into an empty vector:
  // GCC 12's optimiser takes that insert for an overflow (stringop-overflow).
  static const unsigned char kSig[] = {'E', 'x', 'i', 'f', 0, 0};
  Bytes b(kSig, kSig + sizeof kSig);
  b.push_back(big ? 'M' : 'I');
  b.push_back(big ? 'M' : 'I');
  Put16(&b, 42, big);
  Put32(&b, dirOffset, big);
  while (b.size() < 6 + dirOffset && dirOffset < 64) b.push_back(0);
  Put16(&b, claimed == ~0u ? static_cast<unsigned>(entries.size()) : claimed, big);
  for (const Entry& e : entries) {
    Put16(&b, e.tag, big);
    Put16(&b, e.type, big);
    Put32(&b, e.count, big);
    Put16(&b, e.value, big);
    Put16(&b, 0, big);
  }
  Put32(&b, 0, big);  // no next directory
  b.resize(b.size() - cut);
  return b;
}

// Read from a block of exactly the body's size, so that AddressSanitizer
// sees any read past it.
int Orientation(const Bytes& b) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[b.size() + (b.empty() ? 1 : 0)]);
  std::copy(b.begin(), b.end(), exact.get());
  return ExifOrientation(exact.get(), static_cast<unsigned>(b.size()));
}

const Entry kWidth = {0x0100, 3, 1, 4000};
const Entry kMake = {0x010F, 2, 6, 0};

TEST(ExifOrientation, EveryValueInBothByteOrdersAmongOtherTags) {
  for (int big = 0; big < 2; ++big) {
    for (unsigned o = 1; o <= 8; ++o) {
      const Entry tag = {0x0112, 3, 1, o};
      EXPECT_EQ(static_cast<int>(o), Orientation(Body(big != 0, {kWidth, tag, kMake}))) << big << " " << o;
      // Past padding: the directory where its offset says, not right after the header.
      EXPECT_EQ(static_cast<int>(o), Orientation(Body(big != 0, {tag}, 20))) << big << " " << o;
    }
  }
}

TEST(ExifOrientation, DamagedOrStrangeBodiesReadAsUpright) {
  const Entry six = {0x0112, 3, 1, 6};
  const Bytes good = Body(true, {kWidth, six});
  ASSERT_EQ(6, Orientation(good));
  struct Case {
    const char* what;
    Bytes body;
  };
  Bytes noSignature = good;
  noSignature[0] = 'e';
  Bytes badOrder = good;
  badOrder[6] = 'X';
  Bytes not42 = good;
  not42[9] = 43;
  // The directory's offset (big-endian, bytes 10-13) at the body's last
  // byte: its count would run past the end.
  Bytes lastByte = good;
  const size_t last = good.size() - 6 - 1;
  lastByte[12] = static_cast<unsigned char>(last >> 8);
  lastByte[13] = static_cast<unsigned char>(last);
  const std::vector<Case> cases = {
      {"no tag", Body(true, {kWidth, kMake})},
      {"value 0", Body(true, {{0x0112, 3, 1, 0}})},
      {"value 9", Body(true, {{0x0112, 3, 1, 9}})},
      {"a long, not a short", Body(true, {{0x0112, 4, 1, 6}})},
      {"two values", Body(true, {{0x0112, 3, 2, 6}})},
      {"no signature", noSignature},
      {"unknown byte order", badOrder},
      {"not 42", not42},
      {"directory past the end", Body(true, {six}, 0xFFFFFFF0ul)},
      {"directory at the last byte", lastByte},
      {"more entries claimed than held", Body(true, {kWidth}, 8, 2, 4)},
      {"the tag's entry cut short", Body(true, {kWidth, six}, 8, ~0u, 8)},
      {"only the header", Bytes(good.begin(), good.begin() + 14)},
      {"nothing", Bytes()},
  };
  for (const Case& c : cases) EXPECT_EQ(1, Orientation(c.body)) << c.what;
  EXPECT_EQ(1, ExifOrientation(nullptr, 100));
}

// A turn composed with every orientation shows the same as turning the
// shown picture: checked on a 3 x 2 picture of distinct pixels, each
// orientation shown by its meaning (the row and column the stored picture's
// first pixel goes to), not by the table.
typedef std::vector<std::vector<int> > Grid;  // [y][x]

Grid Shown(int o, const Grid& s) {
  const int w = static_cast<int>(s[0].size()), h = static_cast<int>(s.size());
  const bool turns = o >= 5;
  const int dw = turns ? h : w, dh = turns ? w : h;
  Grid d(dh, std::vector<int>(dw));
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      int sx = x, sy = y;
      switch (o) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      d[y][x] = s[sy][sx];
    }
  }
  return d;
}

Grid Clockwise(const Grid& s) { return Shown(6, s); }
Grid Anticlockwise(const Grid& s) { return Shown(8, s); }

TEST(TurnOrientation, BothWaysFromEveryOrientation) {
  const Grid stored = {{1, 2, 3}, {4, 5, 6}};
  for (int o = 1; o <= 8; ++o) {
    const Grid shown = Shown(o, stored);
    struct Case {
      int quarters;
      Grid want;
    };
    const Case cases[] = {
        {1, Clockwise(shown)},
        {-1, Anticlockwise(shown)},
        {2, Clockwise(Clockwise(shown))},
        {-2, Clockwise(Clockwise(shown))},
        {3, Anticlockwise(shown)},
        {-3, Clockwise(shown)},
        {4, shown},
        {0, shown},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(Shown(TurnOrientation(o, c.quarters), stored), c.want) << "orientation " << o << " turned "
                                                                     << c.quarters;
    }
  }
  // A value no camera writes is taken as upright, as the reader takes it.
  EXPECT_EQ(TurnOrientation(0, 1), 6);
  EXPECT_EQ(TurnOrientation(9, -1), 8);
}

}  // namespace
