// The picture header readers, on headers written byte by byte here: each
// format's sizes, where a decoder takes them when the file holds other
// sizes too (a GIF's logical screen, a JPEG thumbnail's frame), every cut
// of a header, sizes no decoder takes, and the memory a picture would cost.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "viewer/picture_header.h"

namespace {

using Bytes = std::string;

Bytes Be16(unsigned v) { return Bytes{char(v >> 8), char(v & 255)}; }
Bytes Be32(unsigned long v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
Bytes Le16(unsigned v) { return Bytes{char(v & 255), char(v >> 8)}; }
Bytes Le32(unsigned long v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

Bytes PngChunk(const char* type, const Bytes& data) { return Be32(data.size()) + type + data + Bytes(4, '\0'); }
Bytes Png(unsigned long w, unsigned long h, int depth, int type, const Bytes& between = "") {
  Bytes ihdr = Be32(w) + Be32(h) + char(depth) + char(type) + Bytes(3, '\0');
  return Bytes("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + between + PngChunk("IDAT", Bytes(10, 'x'));
}

Bytes JpegSegment(int marker, const Bytes& body) { return Bytes{'\xff', char(marker)} + Be16(body.size() + 2) + body; }
// A frame of 3 components: luma sampled hv, both chroma 1x1.
Bytes JpegFrame(int marker, unsigned w, unsigned h, int hv = 0x22) {
  Bytes b = Bytes{8} + Be16(h) + Be16(w) + Bytes{3};
  b += Bytes{1, char(hv), 0} + Bytes{2, 0x11, 1} + Bytes{3, 0x11, 1};
  return JpegSegment(marker, b);
}
Bytes JpegScan(int components) {
  Bytes b{char(components)};
  for (int i = 0; i < components; ++i) b += Bytes{char(i + 1), 0};
  b += Bytes{0, 63, 0};
  return JpegSegment(0xDA, b) + Bytes(20, 'e');
}
Bytes Jpeg(const Bytes& segments) { return Bytes("\xff\xd8", 2) + segments + Bytes("\xff\xd9", 2); }

Bytes BmpInfo(long w, long h, int bits, unsigned long compression = 0) {
  Bytes info = Le32(40) + Le32(static_cast<unsigned long>(w)) + Le32(static_cast<unsigned long>(h)) + Le16(1) +
               Le16(bits) + Le32(compression) + Bytes(20, '\0');
  return Bytes("BM") + Le32(54 + info.size()) + Le32(0) + Le32(54) + info + Bytes(16, 'p');
}
Bytes BmpCore(unsigned w, unsigned h, int bits) {
  Bytes info = Le32(12) + Le16(w) + Le16(h) + Le16(1) + Le16(bits);
  return Bytes("BM") + Le32(26) + Le32(0) + Le32(26) + info + Bytes(16, 'p');
}

// Logical screen sw x sh with a 4-entry global table, then the blocks
// given, then a frame w x h.
Bytes Gif(unsigned sw, unsigned sh, const Bytes& before, unsigned w, unsigned h) {
  Bytes b = Bytes("GIF89a") + Le16(sw) + Le16(sh) + Bytes{'\x81', 0, 0} + Bytes(12, 'c');
  b += before;
  b += Bytes{','} + Le16(0) + Le16(0) + Le16(w) + Le16(h) + Bytes{0};
  return b + Bytes{2, 2, 'L', 'Z', 0, ';'};
}

struct Read {
  int result;
  PictureHeader header;
};

Read ReadBytes(const Bytes& bytes) {
  FILE* f = tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  rewind(f);
  Read r;
  r.result = ReadPictureHeader(f, &r.header);
  fclose(f);
  return r;
}

struct HeaderCase {
  const char* what;
  Bytes bytes;
  int format;
  long width, height;
  int bytesPerPixel;
};

std::vector<HeaderCase> GoodCases() {
  // A comment and a thumbnail's frame in the metadata come before the
  // picture's own frame; the decoder takes the frame outside them.
  Bytes thumbnail = Bytes("Exif\0\0", 6) + Bytes("\xff\xd8", 2) + JpegFrame(0xC0, 160, 120) + Bytes("\xff\xd9", 2);
  Bytes gifExtensions = Bytes{'!', '\xf9', 4, 1, 0, 0, 0, 0} +                  // graphic control
                        Bytes{'!', '\xfe', 3, 'a', 'b', 'c', 2, 'd', 'e', 0};  // a comment in two blocks
  return {
      {"png rgb", Png(640, 480, 8, 2), PicturePng, 640, 480, 3},
      {"png rgba 16-bit", Png(3, 70000, 16, 6), PicturePng, 3, 70000, 4},
      {"png grey", Png(100, 1, 8, 0), PicturePng, 100, 1, 1},
      {"png palette", Png(33, 44, 4, 3, PngChunk("PLTE", Bytes(48, 'q'))), PicturePng, 33, 44, 1},
      {"png palette, tRNS", Png(33, 44, 8, 3, PngChunk("PLTE", Bytes(6, 'q')) + PngChunk("tRNS", Bytes{0, 127})),
       PicturePng, 33, 44, 4},
      {"png grey+alpha", Png(5, 6, 8, 4), PicturePng, 5, 6, 4},
      {"jpeg baseline", Jpeg(JpegFrame(0xC0, 2048, 1536) + JpegScan(3)), PictureJpeg, 2048, 1536, 3},
      {"jpeg, frame past thumbnail and comment",
       Jpeg(JpegSegment(0xE1, thumbnail) + JpegSegment(0xFE, "made here") + JpegFrame(0xC1, 800, 600) + JpegScan(3)),
       PictureJpeg, 800, 600, 3},
      {"jpeg, fill bytes before a marker", Jpeg(Bytes("\xff\xff\xff", 3) + JpegFrame(0xC0, 9, 7).substr(1) + JpegScan(3)),
       PictureJpeg, 9, 7, 3},
      {"bmp info", BmpInfo(320, 200, 24), PictureBmp, 320, 200, 3},
      {"bmp top down", BmpInfo(17, -5, 32), PictureBmp, 17, 5, 4},
      {"bmp 4-bit rle", BmpInfo(64, 64, 4, 2), PictureBmp, 64, 64, 1},
      {"bmp 16-bit", BmpInfo(64, 64, 16), PictureBmp, 64, 64, 2},
      {"bmp os/2 core", BmpCore(1000, 2, 8), PictureBmp, 1000, 2, 1},
      {"gif, frame larger than its screen", Gif(10, 10, gifExtensions, 5000, 4000), PictureGif, 5000, 4000, 1},
      {"gif, frame smaller than its screen", Gif(640, 480, "", 16, 8), PictureGif, 16, 8, 1},
  };
}

TEST(PictureHeader, SizesAsTheDecoderTakesThem) {
  for (const HeaderCase& c : GoodCases()) {
    Read r = ReadBytes(c.bytes);
    ASSERT_EQ(r.result, HeaderOk) << c.what;
    EXPECT_EQ(r.header.format, c.format) << c.what;
    EXPECT_EQ(r.header.width, c.width) << c.what;
    EXPECT_EQ(r.header.height, c.height) << c.what;
    EXPECT_EQ(r.header.bytesPerPixel, c.bytesPerPixel) << c.what;
  }
}

// A header cut anywhere is broken, never read as some other size; cut
// before its magic is complete it is no picture at all.
TEST(PictureHeader, EveryCutIsBroken) {
  for (const HeaderCase& c : GoodCases()) {
    Read whole = ReadBytes(c.bytes);
    ASSERT_EQ(whole.result, HeaderOk) << c.what;
    // Up to the last byte the reader needs: the image data's start, or the
    // field that settles the decoded depth.
    size_t end = c.bytes.size();
    if (c.format == PicturePng) end = std::min(c.bytes.find("IDAT"), c.bytes.find("tRNS")) + 4;
    if (c.format == PictureJpeg) end = c.bytes.rfind("\xff\xda") + 5;
    if (c.format == PictureBmp) end = c.bytes[14] == 12 ? 26 : 34;
    if (c.format == PictureGif) end = c.bytes.size() - 5;  // up to the LZW code size
    for (size_t n = 0; n < end; ++n) {
      Read r = ReadBytes(c.bytes.substr(0, n));
      // JPEG and BMP are told by two bytes, PNG and GIF by four.
      size_t magic = c.format == PictureJpeg || c.format == PictureBmp ? 2 : 4;
      EXPECT_EQ(r.result, n < magic ? HeaderUnknown : HeaderBroken) << c.what << " cut at " << n;
    }
  }
}

TEST(PictureHeader, SizesNoDecoderTakesAreBroken) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"png width 0", Png(0, 10, 8, 2)},
      {"png height past 2^31", Png(10, 0x80000000ul, 8, 2)},
      {"png depth 3", Png(10, 10, 3, 0)},
      {"png palette of 16 bits", Png(10, 10, 16, 3)},
      {"png colour type 5", Png(10, 10, 8, 5)},
      {"png first chunk not IHDR", Bytes("\x89PNG\r\n\x1a\n", 8) + PngChunk("IDAT", Bytes(13, '\0'))},
      {"png signature damaged", Bytes("\x89PNG\n\n\x1a\n", 8) + Png(10, 10, 8, 2).substr(8)},
      {"jpeg height 0", Jpeg(JpegFrame(0xC0, 100, 0) + JpegScan(3))},
      {"jpeg width 0", Jpeg(JpegFrame(0xC0, 0, 100) + JpegScan(3))},
      {"jpeg sampling 5", Jpeg(JpegFrame(0xC0, 100, 100, 0x51) + JpegScan(3))},
      {"jpeg two frames", Jpeg(JpegFrame(0xC0, 100, 100) + JpegFrame(0xC0, 10, 10) + JpegScan(3))},
      {"jpeg scan before frame", Jpeg(JpegScan(3) + JpegFrame(0xC0, 100, 100))},
      {"jpeg end before scan", Jpeg(JpegFrame(0xC0, 100, 100))},
      {"jpeg frame length wrong", Jpeg(JpegSegment(0xC0, Bytes{8, 0, 10, 0, 10, 3, 1, 0x11, 0}) + JpegScan(3))},
      {"jpeg segment length 1", Jpeg(Bytes("\xff\xe0\x00\x01", 4) + JpegFrame(0xC0, 10, 10) + JpegScan(3))},
      {"bmp width 0", BmpInfo(0, 10, 24)},
      {"bmp width negative", BmpInfo(-10, 10, 24)},
      {"bmp height 0", BmpInfo(10, 0, 24)},
      {"bmp height -2^31", BmpInfo(10, -2147483647L - 1, 24)},
      {"bmp 7 bits", BmpInfo(10, 10, 7)},
      {"bmp with a jpeg inside", BmpInfo(10, 10, 24, 4)},
      {"bmp header size 8", Bytes("BM") + Le32(30) + Le32(0) + Le32(26) + Le32(8) + Bytes(12, '\1')},
      {"gif frame width 0", Gif(10, 10, "", 0, 10)},
      // LZW code sizes SDL_image's decoder loops on for ever.
      {"gif code size 13", Gif(10, 10, "", 4, 4).substr(0, Gif(10, 10, "", 4, 4).size() - 6) + Bytes{13, '!', '\xf9'}},
      {"gif code size 33", Gif(10, 10, "", 4, 4).substr(0, Gif(10, 10, "", 4, 4).size() - 6) + Bytes{33, '!', '\xf9'}},
      {"gif code size 0", Gif(10, 10, "", 4, 4).substr(0, Gif(10, 10, "", 4, 4).size() - 6) + Bytes{0, 0, ';'}},
      {"gif with no frame", Bytes("GIF89a") + Le16(4) + Le16(4) + Bytes{0, 0, 0, ';'}},
      {"gif version 88a", Bytes("GIF88a") + Gif(4, 4, "", 4, 4).substr(6)},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBytes(c.bytes).result, HeaderBroken) << c.what;
  EXPECT_EQ(ReadBytes("").result, HeaderUnknown);
  EXPECT_EQ(ReadBytes("hello, world").result, HeaderUnknown);
  EXPECT_EQ(ReadBytes(Bytes("\0\0\0\0", 4)).result, HeaderUnknown);
}

// What a picture would cost, and so whether it is taken: the decoded
// surface, plus, for a JPEG whose scans do not each hold every component,
// the decoder's store of every coefficient (128 bytes a block).
TEST(PictureHeader, CostAndBudget) {
  struct Case {
    const char* what;
    Bytes bytes;
    long bytesExpected;
    bool fits;
  };
  // 2048 x 1024 with 2x2 luma: luma 256 x 128 blocks, each chroma 128 x 64;
  // 2560 x 1024: luma 320 x 128, chroma 160 x 64.
  const long coefficients = (256L * 128 + 2 * 128L * 64) * 128;
  const long wider = (320L * 128 + 2 * 160L * 64) * 128;
  const long limitRows = kPictureBudget / 4096;
  const Case cases[] = {
      {"baseline 2048x2048", Jpeg(JpegFrame(0xC0, 2048, 2048) + JpegScan(3)), 2048L * 2048 * 3, true},
      {"baseline 4096x2048", Jpeg(JpegFrame(0xC0, 4096, 2048) + JpegScan(3)), 4096L * 2048 * 3, false},
      {"progressive 2048x1024", Jpeg(JpegFrame(0xC2, 2048, 1024) + JpegScan(1)), 2048L * 1024 * 3 + coefficients,
       true},
      {"baseline 2560x1024, one component a scan", Jpeg(JpegFrame(0xC0, 2560, 1024) + JpegScan(1)),
       2560L * 1024 * 3 + wider, false},
      {"png rgba 1800x1800", Png(1800, 1800, 8, 6), 1800L * 1800 * 4, true},
      {"png rgba 1803x1803", Png(1803, 1803, 8, 6), 1803L * 1803 * 4, false},
      {"gif 16000x812", Gif(1, 1, "", 16000, 812), 16000L * 812, true},
      {"gif 5000x4000", Gif(1, 1, "", 5000, 4000), 5000L * 4000, false},
      {"bmp 24-bit 3x2: rows padded to 4 bytes", BmpInfo(3, 2, 24), 24, true},
      {"png grey at the limit", Png(4096, limitRows, 8, 0), limitRows * 4096, true},
      {"png grey one row past", Png(4096, limitRows + 1, 8, 0), limitRows * 4096 + 4096, false},
      {"png grey 16001x10: a side too long", Png(16001, 10, 8, 0), -1, false},
      {"png grey 10x16001", Png(10, 16001, 8, 0), -1, false},
      {"png rgba 16000x16000", Png(16000, 16000, 8, 6), 16000L * 16000 * 4, false},
  };
  for (const Case& c : cases) {
    Read r = ReadBytes(c.bytes);
    ASSERT_EQ(r.result, HeaderOk) << c.what;
    EXPECT_EQ(PictureBytes(r.header), c.bytesExpected) << c.what;
    EXPECT_EQ(PictureFits(r.header), c.fits) << c.what;
  }
}

// What a JPEG's DC scans alone take: 2 bytes a block, only for the
// progressive Huffman frames of grey or three components the DC-only
// decoder takes.
TEST(PictureHeader, DcBytes) {
  struct Case {
    const char* what;
    Bytes bytes;
    long dcBytes;
  };
  // 65500 x 65500 with 2x2 luma: 4094 x 4094 MCUs of 4 luma and 2 chroma blocks.
  const Case cases[] = {
      {"progressive 4096x2048", Jpeg(JpegFrame(0xC2, 4096, 2048) + JpegScan(1)), (512L * 256 + 2 * 256L * 128) * 2},
      {"progressive 65500x65500", Jpeg(JpegFrame(0xC2, 65500, 65500) + JpegScan(1)), 4094L * 4094 * 6 * 2},
      {"baseline", Jpeg(JpegFrame(0xC0, 4096, 2048) + JpegScan(3)), 0},
      {"baseline, one component a scan", Jpeg(JpegFrame(0xC0, 4096, 2048) + JpegScan(1)), 0},
      {"progressive arithmetic", Jpeg(JpegFrame(0xCA, 4096, 2048) + JpegScan(1)), 0},
  };
  for (const Case& c : cases) {
    Read r = ReadBytes(c.bytes);
    ASSERT_EQ(r.result, HeaderOk) << c.what;
    EXPECT_EQ(r.header.dcBytes, c.dcBytes) << c.what;
  }
}

}  // namespace
