// The PNG check on files made here chunk by chunk: whole, cut, damaged,
// oversized, and with more compressed data than their rows hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "display/png/png_check.h"
#include "png_bytes.h"

namespace {

using pngbytes::Be32;
using pngbytes::Chunk;

// Builds PNG files byte by byte with `pngbytes::Chunk` and runs the three entry points on them:
// `PngCheckBuffer`, `PngCheckFd` and `PngCheckStream`. `Check` wraps the buffer call and also
// requires that `facts.reason` is never null and is empty exactly when the result is `PngOk`.
// `CheckEveryWay` writes the same bytes after a six-byte prefix to a temporary file, seeks to
// offset 6, and requires the descriptor and stream checks to return the buffer's result and leave
// the position at 6. The tests cover whole, cut and bit-flipped files, IDAT CRCs left unchecked,
// chunk order and lengths, caller limits, and how much compressed data the rows may carry.
std::string Header(unsigned long w, unsigned long h, int depth, int colour, int interlace = 0) {
  std::string d = Be32(w) + Be32(h);
  d += static_cast<char>(depth);
  d += static_cast<char>(colour);
  d += '\0';
  d += '\0';
  d += static_cast<char>(interlace);
  return Chunk("IHDR", d);
}

// Given an explicit length of 8; the "not a PNG" case lacks it and must give `PngNotPng`.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// `compress2` writes the zlib format, with its two-byte header and closing adler32, as IDAT needs.
// The 64 spare bytes over `compressBound` keep it from running out of room.
std::string Deflate(const std::string& raw, int level) {
  std::vector<unsigned char> out(compressBound(raw.size()) + 64);
  uLongf n = out.size();
  EXPECT_EQ(compress2(out.data(), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), level), Z_OK);
  return std::string(reinterpret_cast<char*>(out.data()), n);
}

// An 8-bit grey image of w x h, its rows compressed at level.
std::string Grey(unsigned long w, unsigned long h, int level = 9) {
  // Each row is a filter byte of 0 followed by w samples of `x*7 + y*13` truncated to a byte. For
  // example, in `Grey(5, 3)` the last sample of row 2 is 28 + 26 = 54.
  std::string raw;
  for (unsigned long y = 0; y < h; ++y) {
    raw += '\0';
    for (unsigned long x = 0; x < w; ++x) raw += static_cast<char>(x * 7 + y * 13);
  }
  // The tEXt data is 17 bytes: "Comment" (7), a NUL separator, then "made here" (9). The length is
  // given because the string holds a NUL.
  return kSignature + Header(w, h, 8, 0) + Chunk("tEXt", std::string("Comment\0made here", 17)) +
         Chunk("IDAT", Deflate(raw, level)) + Chunk("IEND", "");
}

// Zero in each field means no limit. The named fields, in order, are maxWidth, maxHeight,
// maxPixels and maxFileBytes; `skipDataCrcs` is set separately below.
const PngLimits kNoLimits = {0, 0, 0, 0, 0};

int Check(const std::string& bytes, const PngLimits& limits = kNoLimits) {
  PngFacts facts;
  int r = PngCheckBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &limits, &facts);
  EXPECT_NE(facts.reason, nullptr);
  EXPECT_EQ(r == PngOk, std::string(facts.reason).empty()) << facts.reason;
  return r;
}

TEST(PngCheck, WholeFileAcceptedWithItsFactsFromBufferStreamAndDescriptor) {
  // The appended text is 25 bytes, so `endBytes` at 290 must stop exactly at the end of IEND and
  // ignore anything after it.
  const std::string png = Grey(5, 3) + "trailing bytes after IEND";
  PngFacts facts;
  ASSERT_EQ(PngCheckBuffer(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &kNoLimits, &facts), PngOk);
  EXPECT_EQ(facts.width, 5u);
  EXPECT_EQ(facts.height, 3u);
  EXPECT_EQ(facts.bitDepth, 8);
  EXPECT_EQ(facts.colourType, 0);
  EXPECT_EQ(facts.interlace, 0);
  EXPECT_EQ(facts.endBytes, png.size() - 25);

  // A stream and a descriptor that start inside a file, and are put back.
  char path[] = "/tmp/png_check_XXXXXX";
  // The file starts with the six bytes "prefix". Both checks must read from the current position
  // and seek back to it, which the `lseek` and `ftell` checks prove.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string file = "prefix" + png;
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ASSERT_EQ(lseek(fd, 6, SEEK_SET), 6);
  PngFacts fromFd;
  EXPECT_EQ(PngCheckFd(fd, &kNoLimits, &fromFd), PngOk);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 6);
  EXPECT_EQ(fromFd.idatBytes, facts.idatBytes);
  FILE* f = fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseek(f, 6, SEEK_SET), 0);
  PngFacts fromStream;
  EXPECT_EQ(PngCheckStream(f, &kNoLimits, &fromStream), PngOk);
  EXPECT_EQ(ftell(f), 6);
  EXPECT_EQ(fromStream.endBytes, facts.endBytes);
  // The same file cut inside its image data: refused through the stream too.
  ASSERT_EQ(ftruncate(fd, 6 + facts.endBytes - 20), 0);
  EXPECT_EQ(PngCheckStream(f, &kNoLimits, &fromStream), PngDamaged);
  EXPECT_EQ(PngCheckFd(fd, &kNoLimits, &fromFd), PngDamaged);
  fclose(f);
  close(fd);
  unlink(path);

  // Neither a pipe nor a directory is a file whose size can be trusted.
  int pipes[2];
  // A pipe's read end cannot be sized, so the descriptor check gives `PngUnreadable` rather than
  // trying to read it.
  ASSERT_EQ(pipe(pipes), 0);
  EXPECT_EQ(PngCheckFd(pipes[0], &kNoLimits, &fromFd), PngUnreadable);
  close(pipes[0]);
  close(pipes[1]);
}

TEST(PngCheck, EveryCutBeforeTheEndOfIendIsRefused) {
  const std::string png = Grey(4, 4);
  // Every length from 0 up to one byte short is tried. Below 8 bytes the signature itself is
  // incomplete, so `PngNotPng` is also allowed there.
  for (size_t n = 0; n < png.size(); ++n) {
    int r = Check(png.substr(0, n));
    EXPECT_TRUE(r == PngDamaged || (n < 8 && r == PngNotPng)) << "cut at " << n << " gave " << r;
  }
  EXPECT_EQ(Check(png), PngOk);
}

TEST(PngCheck, EveryFlippedByteIsRefused) {
  const std::string png = Grey(3, 2);
  for (size_t i = 0; i < png.size(); ++i) {
    std::string bad = png;
    // Flips one bit in each byte in turn: signature, lengths, types, data and CRCs alike.
    bad[i] = static_cast<char>(bad[i] ^ 0x10);
    EXPECT_NE(Check(bad), PngOk) << "byte " << i;
  }
}

// Checks bytes from a buffer, and from a stream and a descriptor on a file
// holding them after a few other bytes; all three must agree.
int CheckEveryWay(const std::string& bytes, const PngLimits& limits) {
  const int fromBuffer = Check(bytes, limits);
  char path[] = "/tmp/png_check_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  const std::string file = "prefix" + bytes;
  EXPECT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  EXPECT_EQ(lseek(fd, 6, SEEK_SET), 6);
  PngFacts facts;
  EXPECT_EQ(PngCheckFd(fd, &limits, &facts), fromBuffer) << facts.reason;
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 6);
  // `fdopen` shares the descriptor and its offset, so `fclose` closes `fd` too. That is why
  // `close` is only called when `fdopen` failed.
  FILE* f = fdopen(fd, "rb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    EXPECT_EQ(fseek(f, 6, SEEK_SET), 0);
    EXPECT_EQ(PngCheckStream(f, &limits, &facts), fromBuffer) << facts.reason;
    EXPECT_EQ(ftell(f), 6);
    fclose(f);
  } else {
    close(fd);
  }
  unlink(path);
  return fromBuffer;
}

// A caller that checks the image data its own way (the glyph atlas, by its
// sums) leaves the CRCs of the IDAT chunks out, and only those: a damaged
// CRC of any other chunk is still refused, and so is a file cut short
// anywhere. Two IDAT chunks, so the walk must stay in step past a skipped
// one.
TEST(PngCheck, SkippingDataCrcsLeavesOnlyTheIdatCrcsOut) {
  std::string raw;
  // Six rows, each a filter byte of 0 and 6 samples of `y*40`, giving 42 raw bytes.
  for (int y = 0; y < 6; ++y) raw += std::string(1, '\0') + std::string(6, static_cast<char>(y * 40));
  const std::string z = Deflate(raw, 9);
  // The first IDAT holds only the first 5 bytes: the zlib header and 3 bytes of deflate data. The
  // stream therefore crosses a chunk boundary, and the walk must find the second IDAT's length
  // after skipping the first one's CRC.
  const std::string chunks[] = {Header(6, 6, 8, 0), Chunk("tEXt", "a comment"), Chunk("IDAT", z.substr(0, 5)),
                                Chunk("IDAT", z.substr(5)), Chunk("IEND", "")};
  const bool isData[] = {false, false, true, true, false};
  std::string png = kSignature;
  std::vector<size_t> crcAt;
  for (const std::string& c : chunks) {
    png += c;
    // Records the last byte of each chunk, which is the low byte of its CRC.
    crcAt.push_back(png.size() - 1);
  }
  PngLimits skip = kNoLimits;
  skip.skipDataCrcs = 1;
  EXPECT_EQ(CheckEveryWay(png, skip), PngOk);
  for (size_t i = 0; i < crcAt.size(); ++i) {
    SCOPED_TRACE(i);
    std::string bad = png;
    bad[crcAt[i]] = static_cast<char>(bad[crcAt[i]] ^ 0x01);
    // Only the two IDAT CRCs may be wrong when `skipDataCrcs` is set. Without it, every damaged
    // CRC is refused.
    EXPECT_EQ(CheckEveryWay(bad, skip), isData[i] ? PngOk : PngDamaged);
    EXPECT_EQ(CheckEveryWay(bad, kNoLimits), PngDamaged);
  }
  PngFacts facts;
  ASSERT_EQ(PngCheckBuffer(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &skip, &facts), PngOk);
  // `idatBytes` sums both IDATs' data, 5 + (z.size() - 5).
  EXPECT_EQ(facts.idatBytes, z.size());
  EXPECT_EQ(facts.endBytes, png.size());
  for (size_t n = 8; n < png.size(); ++n) EXPECT_EQ(Check(png.substr(0, n), skip), PngDamaged) << "cut at " << n;
}

struct LayoutCase {
  const char* name;
  std::string bytes;
  int result;
};

TEST(PngCheck, ChunksInPlaceAndOfLengthsTheColourTypeAllows) {
  // A 1 x 1 image at depth 8 with one sample per pixel has one row of 2 bytes (filter 0 and one
  // sample). Every accepted case below uses such an image, so this one IDAT fits them all.
  const std::string data = Chunk("IDAT", Deflate(std::string("\0\0", 2), 9));
  // Six bytes is two palette entries. A one-byte tRNS fits within them; the three-byte tRNS case
  // has more entries than the palette.
  const std::string plte2 = Chunk("PLTE", std::string(6, '\x10'));
  const std::string end = Chunk("IEND", "");
  const LayoutCase cases[] = {
      {"palette image", kSignature + Header(1, 1, 8, 3) + plte2 + Chunk("tRNS", "\x01") + data + end, PngOk},
      {"palette image, no PLTE", kSignature + Header(1, 1, 8, 3) + data + end, PngDamaged},
      {"PLTE not a multiple of 3", kSignature + Header(1, 1, 8, 3) + Chunk("PLTE", "abcd") + data + end, PngDamaged},
      {"PLTE longer than the depth allows",
       kSignature + Header(1, 1, 1, 3) + Chunk("PLTE", std::string(9, 'a')) + data + end, PngDamaged},
      {"PLTE in a grey image", kSignature + Header(1, 1, 8, 0) + plte2 + data + end, PngDamaged},
      {"PLTE after IDAT", kSignature + Header(1, 1, 8, 2) + data + plte2 + end, PngDamaged},
      {"tRNS with more entries than PLTE",
       kSignature + Header(1, 1, 8, 3) + plte2 + Chunk("tRNS", "abc") + data + end, PngDamaged},
      {"tRNS of a grey image", kSignature + Header(1, 1, 8, 0) + Chunk("tRNS", "ab") + data + end, PngOk},
      {"tRNS of a grey image, wrong length", kSignature + Header(1, 1, 8, 0) + Chunk("tRNS", "abc") + data + end,
       PngDamaged},
      {"tRNS in an RGBA image", kSignature + Header(1, 1, 8, 6) + Chunk("tRNS", "abcdef") + data + end, PngDamaged},
      {"IHDR not first", kSignature + Chunk("tEXt", "a") + Header(1, 1, 8, 0) + data + end, PngDamaged},
      {"two IHDR", kSignature + Header(1, 1, 8, 0) + Header(1, 1, 8, 0) + data + end, PngDamaged},
      {"IHDR too short", kSignature + Chunk("IHDR", std::string(12, '\1')) + data + end, PngDamaged},
      {"zero width", kSignature + Header(0, 1, 8, 0) + data + end, PngDamaged},
      {"depth 16 palette", kSignature + Header(1, 1, 16, 3) + plte2 + data + end, PngDamaged},
      {"colour type 5", kSignature + Header(1, 1, 8, 5) + data + end, PngDamaged},
      {"interlace 2", kSignature + Header(1, 1, 8, 0, 2) + data + end, PngDamaged},
      {"no IDAT", kSignature + Header(1, 1, 8, 0) + end, PngDamaged},
      {"IDAT apart", kSignature + Header(1, 1, 8, 0) + data + Chunk("tEXt", "a") + data + end, PngDamaged},
      {"IEND with data", kSignature + Header(1, 1, 8, 0) + data + Chunk("IEND", "x"), PngDamaged},
      {"no IEND", kSignature + Header(1, 1, 8, 0) + data, PngDamaged},
      {"unknown critical chunk", kSignature + Header(1, 1, 8, 0) + Chunk("ZZZZ", "") + data + end, PngDamaged},
      {"unknown ancillary chunk", kSignature + Header(1, 1, 8, 0) + Chunk("zzZZ", "") + data + end, PngOk},
      {"chunk length past the file", kSignature + Header(1, 1, 8, 0) + Be32(0x7FFFFFF0) + "tEXt" + data + end,
       PngDamaged},
      {"not a PNG", std::string("GIF89a") + std::string(40, '\0'), PngNotPng},
  };
  // For reference: at depth 1 a palette may hold 2 entries, so nine bytes (3 entries) is too long.
  // A grey tRNS is one 2-byte sample, so three bytes is wrong. A lowercase first letter in "zzZZ"
  // marks the chunk ancillary and skippable, while "ZZZZ" is critical and unknown.
  for (const LayoutCase& c : cases) EXPECT_EQ(Check(c.bytes), c.result) << c.name;
}

TEST(PngCheck, CallersLimitsOnSidesPixelsAndFileBytes) {
  // 40 x 30 is 1200 pixels. The first case sets every limit to the exact value and passes, so
  // limits are inclusive. Each later case lowers just one of them by one.
  const std::string png = Grey(40, 30);
  struct Case {
    PngLimits limits;
    int result;
  } cases[] = {
      {{40, 30, 1200, png.size(), 0}, PngOk},
      {{39, 0, 0, 0, 0}, PngTooLarge},
      {{0, 29, 0, 0, 0}, PngTooLarge},
      {{0, 0, 1199, 0, 0}, PngTooLarge},
      {{0, 0, 0, png.size() - 1, 0}, PngTooLarge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(png, c.limits), c.result) << c.limits.maxWidth << " " << c.limits.maxHeight << " "
                                              << c.limits.maxPixels << " " << c.limits.maxFileBytes;
  }
}

TEST(PngCheck, ImageDataBeyondWhatTheRowsHoldIsRefused) {
  // Worst honest encoders first: stored blocks (level 0) and a flush after
  // every row, for every colour type, depth and interlace, are accepted.
  const int kinds[][2] = {{0, 1}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 4}, {4, 8}, {6, 16}};
  const unsigned long sides[][2] = {{1, 1}, {7, 1}, {1, 9}, {33, 17}, {300, 200}};
  for (const auto& k : kinds) {
    for (const auto& s : sides) {
      for (int interlace = 0; interlace <= 1; ++interlace) {
        const unsigned long long bound = PngMaxImageData(s[0], s[1], k[1], k[0], interlace);
        // The rows' bytes, compressed at level 0 and row by row with flushes.
        const int channels = k[0] == 2 ? 3 : k[0] == 4 ? 2 : k[0] == 6 ? 4 : 1;
        // Filter byte plus the packed samples. For example, colour 0 at depth 1 and width 7 gives
        // 1 + (7 + 7) / 8 = 2 bytes. The same non-interlaced size is used for both interlace
        // values.
        const unsigned long long rowBytes = 1 + (s[0] * channels * k[1] + 7) / 8;
        std::string raw(rowBytes * s[1], '\x55');
        std::string stored = Deflate(raw, 0);
        EXPECT_LE(stored.size(), bound) << k[0] << "/" << k[1] << " " << s[0] << "x" << s[1];
        z_stream z = {};
        ASSERT_EQ(deflateInit(&z, 1), Z_OK);
        // Room for level-1 output that may grow on this data, plus the overhead of one full flush
        // per row.
        std::vector<unsigned char> out(2 * raw.size() + 64 * s[1] + 64);
        z.next_out = out.data();
        z.avail_out = out.size();
        for (unsigned long y = 0; y < s[1]; ++y) {
          z.next_in = reinterpret_cast<Bytef*>(&raw[y * rowBytes]);
          z.avail_in = rowBytes;
          // A full flush after each row adds per-row block overhead. Even this output must stay
          // within the bound.
          ASSERT_EQ(deflate(&z, y + 1 == s[1] ? Z_FINISH : Z_FULL_FLUSH), y + 1 == s[1] ? Z_STREAM_END : Z_OK);
        }
        EXPECT_LE(z.total_out, bound);
        deflateEnd(&z);
      }
    }
  }

  // A 1 x 1 image and a megabyte of compressed zeros after its one row.
  std::string zeros(1 << 20, '\0');
  // The 1 x 1 image's 2-byte row is followed by a megabyte of zeros in the same stream, and 300
  // more IDATs each carry another compressed megabyte. The IDAT total is far past what one row can
  // honestly need.
  std::string bomb = kSignature + Header(1, 1, 8, 0) + Chunk("IDAT", Deflate(std::string("\0\0", 2) + zeros, 9));
  const std::string more = Chunk("IDAT", Deflate(zeros, 9));
  for (int i = 0; i < 300; ++i) bomb += more;
  bomb += Chunk("IEND", "");
  EXPECT_EQ(Check(bomb), PngTooMuchData);

  // The bound is exact: one byte more than it allows is refused.
  const unsigned long long bound = PngMaxImageData(2, 2, 8, 0, 0);
  const std::string body = kSignature + Header(2, 2, 8, 0);
  // The IDAT holds plain 'x' bytes, not a zlib stream, and is still `PngOk`. This shows the check
  // weighs only the IDAT byte count against the bound, without inflating it.
  EXPECT_EQ(Check(body + Chunk("IDAT", std::string(bound, 'x')) + Chunk("IEND", "")), PngOk);
  EXPECT_EQ(Check(body + Chunk("IDAT", std::string(bound + 1, 'x')) + Chunk("IEND", "")), PngTooMuchData);
}

}  // namespace
