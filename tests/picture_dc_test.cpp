// The DC-only progressive decoder against libjpeg's own `djpeg -scale 1/8`
// on files cjpeg writes in every sampling, with and without restart
// markers; a file whose AC scans are cut still shows its DC whole; and JPEGs
// that end early (their end marker, a marker where data should be, the
// file's end) cost what their bytes hold, not what their sides claim, at
// every DCT scale: a bound on the rows or blocks decoded, not on time.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "viewer/picture_jpeg.h"
#include "viewer/picture_jpeg_dc.h"

namespace {

std::string g_dir;

bool Shell(const std::string& cmd) { return system(cmd.c_str()) == 0; }

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::vector<unsigned char> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  fclose(f);
  return out;
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

// A binary PPM's pixels (P6, 255), or empty.
std::vector<unsigned char> ReadPpm(const std::string& path, int* w, int* h) {
  std::vector<unsigned char> all = ReadAll(path);
  int max = 0, at = 0;
  if (sscanf(reinterpret_cast<const char*>(all.data()), "P6 %d %d %d%n", w, h, &max, &at) != 3 || max != 255) return {};
  return std::vector<unsigned char>(all.begin() + at + 1, all.end());
}

// A photo-like picture (gradients under noise) as a PPM, the source of
// every JPEG here.
void WriteSource(const std::string& path, int w, int h) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fprintf(f, "P6 %d %d 255\n", w, h);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = static_cast<int>((seed >> 16) & 31) - 16;
      int px[3] = {x * 255 / w + noise, y * 255 / h - noise, ((x + y) * 255 / (w + h)) ^ (x / 16 % 2 * 64)};
      for (int c = 0; c < 3; ++c) fputc(px[c] < 0 ? 0 : px[c] > 255 ? 255 : px[c], f);
    }
  }
  fclose(f);
}

class PictureDc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/cjpeg", X_OK) != 0 || access("/usr/bin/djpeg", X_OK) != 0) return;
    char tmpl[] = "/tmp/picture-dc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_dir = tmpl;
    WriteSource(g_dir + "/source.ppm", 701, 523);
  }
  static void TearDownTestSuite() {
    if (!g_dir.empty()) {
      EXPECT_TRUE(Shell("rm -rf " + g_dir));
    }
  }
  void SetUp() override {
    if (g_dir.empty()) GTEST_SKIP() << "no cjpeg and djpeg (libjpeg-turbo-progs) to write and check the files";
  }
};

// Decodes path with the DC-only decoder: the 1/8 picture's rows.
int DecodeDc(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgb) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  int result = DcDecode(f, nullptr, nullptr, w, h);
  fclose(f);
  if (result == DcOk || result == DcCut) {
    rgb->assign(static_cast<size_t>(*w) * *h * 3, 0);
    for (int y = 0; y < *h; ++y) DcRow(y, rgb->data() + static_cast<size_t>(y) * *w * 3);
  }
  DcRelease();
  return result;
}

double MeanError(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += abs(a[i] - b[i]);
  return sum / a.size();
}

struct SamplingCase {
  const char* name;
  const char* options;  // cjpeg's
  double error;         // the mean difference allowed, per channel byte
};

// libjpeg makes every component from its DC alone at 1/8, but for 4:2:0,
// whose chroma it scales up through a 2 x 2 inverse DCT (the lowest AC
// coefficients) instead of repeating it: there the DC-only picture is the
// blocks' means, a few levels off in the chroma's detail.
const SamplingCase kSamplings[] = {
    {"444", "-sample 1x1", 0.01},
    {"422", "-sample 2x1", 0.01},
    {"420", "-sample 2x2", 4},
    {"440", "-sample 1x2", 0.01},
    {"grey", "-grayscale", 0.01},
    {"444 restart every MCU", "-sample 1x1 -restart 1b", 0.01},
    {"422 restart every 3 MCUs", "-sample 2x1 -restart 3b", 0.01},
    {"420 restart every row", "-sample 2x2 -restart 1", 4},
    {"grey restart every 5 blocks", "-grayscale -restart 5b", 0.01},
};

TEST_F(PictureDc, EverySamplingMatchesLibjpegAtAnEighth) {
  for (const SamplingCase& c : kSamplings) {
    SCOPED_TRACE(c.name);
    const std::string jpg = g_dir + "/p.jpg", ref = g_dir + "/ref.ppm";
    ASSERT_TRUE(Shell(std::string("cjpeg -progressive -quality 85 ") + c.options + " -outfile " + jpg + " " + g_dir +
                    "/source.ppm"));
    // djpeg writes grey as PGM: asked for colour, it widens grey to RGB.
    ASSERT_TRUE(Shell("djpeg -scale 1/8 -rgb -outfile " + ref + " " + jpg + " 2>/dev/null || djpeg -scale 1/8 -outfile " +
                    ref + " " + jpg));
    int rw = 0, rh = 0;
    std::vector<unsigned char> want = ReadPpm(ref, &rw, &rh);
    ASSERT_FALSE(want.empty());
    int w = 0, h = 0;
    std::vector<unsigned char> got;
    ASSERT_EQ(DecodeDc(jpg, &w, &h, &got), DcOk);
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
    EXPECT_LE(MeanError(got, want), c.error);
  }
}

// Where the file's scans are: the offsets of its SOS markers.
std::vector<size_t> ScanStarts(const std::vector<unsigned char>& b) {
  std::vector<size_t> out;
  for (size_t i = 2; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xDA) out.push_back(i);
  }
  return out;
}

// The offsets of the scans whose band starts at 0: the DC scans.
std::vector<size_t> DcScans(const std::vector<unsigned char>& b) {
  std::vector<size_t> out;
  for (size_t at : ScanStarts(b)) {
    const size_t ss = at + 5 + 2 * b[at + 4];
    if (ss < b.size() && b[ss] == 0) out.push_back(at);
  }
  return out;
}

TEST_F(PictureDc, CutFilesShowWhatCame) {
  const std::string jpg = g_dir + "/p.jpg", ref = g_dir + "/ref.ppm";
  ASSERT_TRUE(Shell("cjpeg -progressive -quality 85 -sample 2x1 -outfile " + jpg + " " + g_dir + "/source.ppm"));
  ASSERT_TRUE(Shell("djpeg -scale 1/8 -outfile " + ref + " " + jpg));
  int rw = 0, rh = 0;
  std::vector<unsigned char> want = ReadPpm(ref, &rw, &rh);
  const std::vector<unsigned char> whole = ReadAll(jpg);
  const std::vector<size_t> scans = ScanStarts(whole);
  // cjpeg's progressive script: the DC's first scan, AC scans, the DC's
  // refinement, the AC's refinements.
  const std::vector<size_t> dc = DcScans(whole);
  ASSERT_EQ(dc.size(), 2u);
  size_t next = 0;
  while (next < scans.size() && scans[next] <= dc[1]) ++next;
  ASSERT_LT(next + 1, scans.size());
  int w = 0, h = 0;
  std::vector<unsigned char> got;
  // Cut in the middle of the AC scan after the DC's last: the DC is whole,
  // the same picture as the whole file's.
  std::vector<unsigned char> bytes(whole.begin(), whole.begin() + (scans[next] + scans[next + 1]) / 2);
  WriteAll(g_dir + "/cut_ac.jpg", bytes);
  EXPECT_EQ(DecodeDc(g_dir + "/cut_ac.jpg", &w, &h, &got), DcCut);
  EXPECT_LE(MeanError(got, want), 0.01);
  // Cut in the middle of the DC scan: the top is the picture, then grey;
  // fewer blocks decoded than the picture holds.
  bytes.assign(whole.begin(), whole.begin() + (scans[0] + scans[1]) / 2);
  WriteAll(g_dir + "/cut_dc.jpg", bytes);
  ASSERT_EQ(DecodeDc(g_dir + "/cut_dc.jpg", &w, &h, &got), DcCut);
  const long blocks = DcBlocksDecoded();
  EXPECT_GT(blocks, 0);
  EXPECT_LT(blocks, static_cast<long>(w) * h * 2);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_LT(MeanError(std::vector<unsigned char>(got.begin(), got.begin() + w * 3),
                      std::vector<unsigned char>(want.begin(), want.begin() + w * 3)),
            2);  // the DC's last bit, in its refinement, never came
  EXPECT_EQ(got[got.size() - 3], 128);  // the last block never came: grey
  // Nothing but the headers: no DC at all.
  bytes.assign(whole.begin(), whole.begin() + scans[0]);
  WriteAll(g_dir + "/headers.jpg", bytes);
  EXPECT_EQ(DecodeDc(g_dir + "/headers.jpg", &w, &h, &got), DcBroken);
  // A baseline file is not this decoder's.
  ASSERT_TRUE(Shell("cjpeg -quality 85 -outfile " + g_dir + "/baseline.jpg " + g_dir + "/source.ppm"));
  EXPECT_EQ(DecodeDc(g_dir + "/baseline.jpg", &w, &h, &got), DcBroken);
}

// The frame's sides written over: the file claims width x height.
void Claim(std::vector<unsigned char>* b, int width, int height) {
  for (size_t i = 2; i + 8 < b->size(); ++i) {
    if ((*b)[i] == 0xFF && ((*b)[i + 1] == 0xC0 || (*b)[i + 1] == 0xC2)) {
      (*b)[i + 5] = static_cast<unsigned char>(height >> 8);
      (*b)[i + 6] = static_cast<unsigned char>(height);
      (*b)[i + 7] = static_cast<unsigned char>(width >> 8);
      (*b)[i + 8] = static_cast<unsigned char>(width);
      return;
    }
  }
  FAIL() << "no frame header";
}

struct EarlyEnd {
  const char* name;
  const unsigned char tail[4];  // what comes where the data stops
  size_t tailSize;
};

const EarlyEnd kEnds[] = {
    {"end marker", {0xFF, 0xD9}, 2},
    {"a table marker in the data", {0xFF, 0xC4, 0x00, 0x02}, 4},
    {"a second start marker", {0xFF, 0xD8}, 2},
    {"the file's end", {0}, 0},
};

// A 2 KB baseline file claiming 16000 x 16000 (the longest side taken) and
// 65500 x 65500 whose data ends early: at every DCT scale libjpeg is asked
// for no more than the rows its bytes reach, and the result says it is cut.
TEST_F(PictureDc, BaselineEndingEarlyDecodesOnlyItsRows) {
  ASSERT_TRUE(Shell("cjpeg -quality 95 -sample 2x2 -outfile " + g_dir + "/noise.jpg " + g_dir + "/source.ppm"));
  const std::vector<unsigned char> whole = ReadAll(g_dir + "/noise.jpg");
  const std::vector<size_t> scans = ScanStarts(whole);
  ASSERT_EQ(scans.size(), 1u);
  SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, 1000, 1000, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(out, nullptr);
  for (const EarlyEnd& e : kEnds) {
    for (int side : {16000, 65500}) {
      std::vector<unsigned char> bytes(whole.begin(), whole.begin() + scans[0] + 2000);
      Claim(&bytes, side, side);
      bytes.insert(bytes.end(), e.tail, e.tail + e.tailSize);
      const std::string path = g_dir + "/early.jpg";
      WriteAll(path, bytes);
      for (int denom : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::string(e.name) + " " + std::to_string(side) + " 1/" + std::to_string(denom));
        if (side / denom > 16000) continue;  // past the longest row: refused before decoding
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(DecodeJpeg(f, denom, 1, out, nullptr, nullptr), JpegCut);
        fclose(f);
        // 2000 bytes reach into the first row of MCUs (16 rows at 1/1):
        // at most two rows of MCUs are asked for.
        EXPECT_GT(JpegRowsRead(), 0);
        EXPECT_LE(JpegRowsRead(), 32 / denom);
      }
    }
  }
  SDL_FreeSurface(out);
}

// The same for the DC-only decoder: a progressive file claiming 32000 x
// 32000 whose DC scan ends early decodes no more blocks than its bits.
TEST_F(PictureDc, ProgressiveEndingEarlyDecodesOnlyItsBits) {
  ASSERT_TRUE(Shell("cjpeg -progressive -quality 95 -sample 2x2 -outfile " + g_dir + "/noise.jpg " + g_dir +
                  "/source.ppm"));
  const std::vector<unsigned char> whole = ReadAll(g_dir + "/noise.jpg");
  const std::vector<size_t> scans = ScanStarts(whole);
  ASSERT_GE(scans.size(), 2u);
  for (const EarlyEnd& e : kEnds) {
    SCOPED_TRACE(e.name);
    const size_t keep = scans[0] + (scans[1] - scans[0]) / 2;
    std::vector<unsigned char> bytes(whole.begin(), whole.begin() + keep);
    Claim(&bytes, 32000, 32000);
    bytes.insert(bytes.end(), e.tail, e.tail + e.tailSize);
    WriteAll(g_dir + "/early.jpg", bytes);
    FILE* f = fopen((g_dir + "/early.jpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(DcDecode(f, nullptr, nullptr, &w, &h), DcCut);
    fclose(f);
    DcRelease();
    EXPECT_EQ(w, 4000);
    EXPECT_GT(DcBlocksDecoded(), 0);
    EXPECT_LE(DcBlocksDecoded(), static_cast<long>(8 * (keep - scans[0])));
  }
}

}  // namespace
