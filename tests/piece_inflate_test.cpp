// InflatePiece against zlib: pieces of streams zlib writes (its dynamic,
// fixed and stored blocks, a full flush between pieces) and font.dat's own
// rows of cells (one Huffman code repeated), each inflated alone, in an
// order that makes a kept code wrong if it is reused where it must not be;
// and damaged pieces refused without reading outside their bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/png/piece_inflate.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Pieces that look like atlas rows: runs, repeats and noise, varied by seed.
Bytes MakePiece(unsigned seed, size_t n) {
  Bytes b(n);
  unsigned x = seed * 2654435761U + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245U + 12345U;
    const unsigned r = x >> 16;
    if (i >= 8 && r % 4 == 0) {
      b[i] = b[i - 1 - (r >> 4) % 8];  // a repeat
    } else if (r % 4 == 1) {
      b[i] = 0;
    } else {
      b[i] = static_cast<unsigned char>(r % (seed % 7 == 0 ? 4 : 64) * (1 + seed % 3));
    }
  }
  return b;
}

// A raw deflate stream of pieces, fully flushed after each, and where each
// piece starts in it.
Bytes Deflate(const std::vector<Bytes>& pieces, int level, int strategy, std::vector<size_t>* starts) {
  z_stream z;
  memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
  Bytes out(1 << 20);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    starts->push_back(out.size() - z.avail_out);
    z.next_in = const_cast<unsigned char*>(pieces[k].data());
    z.avail_in = static_cast<uInt>(pieces[k].size());
    EXPECT_EQ(deflate(&z, k + 1 == pieces.size() ? Z_FINISH : Z_FULL_FLUSH), k + 1 == pieces.size() ? Z_STREAM_END : Z_OK);
  }
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

Bytes ReadFile(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == NULL) return b;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  fclose(f);
  return b;
}

unsigned long Be32(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// Inflates piece k of stream alone; its bytes are copied to a buffer of
// their own so that ASan sees any read past them.
std::string Inflate(PieceInflater* p, const Bytes& stream, size_t from, size_t to, size_t want, Bytes* out) {
  Bytes in(stream.begin() + static_cast<long>(from), stream.begin() + static_cast<long>(to));
  out->assign(want, 0xEE);
  unsigned long got = 0;
  const char* why = InflatePiece(p, in.data(), in.size(), out->data(), want, &got);
  if (why == NULL) {
    EXPECT_EQ(got, want);
  }
  return why == NULL ? "" : why;
}

struct StreamCase {
  const char* name;
  int level, strategy;
};

TEST(PieceInflate, PiecesOfZlibStreamsComeOutAsZlibWroteThem) {
  const StreamCase cases[] = {
      {"dynamic Huffman blocks, level 9", 9, Z_DEFAULT_STRATEGY},
      {"fixed Huffman blocks", 6, Z_FIXED},
      {"Huffman only", 9, Z_HUFFMAN_ONLY},
      {"stored blocks", 0, Z_DEFAULT_STRATEGY},
  };
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    SCOPED_TRACE(cases[c].name);
    std::vector<Bytes> pieces;
    for (unsigned k = 0; k < 6; ++k) pieces.push_back(MakePiece(k + 3 * static_cast<unsigned>(c), 700 + 97 * k));
    std::vector<size_t> starts;
    const Bytes stream = Deflate(pieces, cases[c].level, cases[c].strategy, &starts);
    PieceInflater p;
    InitPieceInflater(&p);
    // Out of order and each twice: a code kept from one piece must never
    // stand in for another's.
    const int order[] = {3, 0, 5, 1, 1, 4, 2, 0, 3};
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
      const int k = order[i];
      Bytes out;
      EXPECT_EQ(Inflate(&p, stream, starts[k], stream.size(), pieces[k].size(), &out), "") << "piece " << k;
      EXPECT_TRUE(out == pieces[k]) << "piece " << k;
    }
  }
}

// Every row of cells of the shipped atlas alone, in an order that jumps
// about: what zlib gives for the same rows, and the code built once.
TEST(PieceInflate, AtlasRowsOfCellsEachAloneWithOneCodeBuilt) {
  const Bytes png = ReadFile(ZENTORA_SOURCE_DIR "/data/font.dat");
  ASSERT_FALSE(png.empty());
  const unsigned char* index = NULL;
  unsigned long indexBytes = 0, width = 0, height = 0;
  Bytes data;
  for (size_t at = 8; at + 12 <= png.size();) {
    const unsigned long len = Be32(&png[at]);
    const unsigned char* body = &png[at + 8];
    if (memcmp(&png[at + 4], "IHDR", 4) == 0) {
      width = Be32(body);
      height = Be32(body + 4);
    }
    if (memcmp(&png[at + 4], "ceLL", 4) == 0) {
      index = body;
      indexBytes = len;
    }
    if (memcmp(&png[at + 4], "IDAT", 4) == 0) data.insert(data.end(), body, body + len);
    at += 12 + len;
  }
  ASSERT_TRUE(index != NULL);
  const unsigned long cellRows = (index[0] << 8) | index[1];
  const unsigned long rows = (indexBytes - 10) / 4;
  ASSERT_EQ(rows, (height + cellRows - 1) / cellRows);
  const unsigned long line = (width * 2 + 7) / 8 + 1;
  // The whole picture by zlib, to compare each row of cells with.
  Bytes whole(line * height);
  uLongf wholeBytes = static_cast<uLongf>(whole.size());
  ASSERT_EQ(uncompress(whole.data(), &wholeBytes, data.data(), static_cast<uLong>(data.size())), Z_OK);
  ASSERT_EQ(wholeBytes, whole.size());
  PieceInflater p;
  InitPieceInflater(&p);
  for (unsigned long i = 0; i < rows; ++i) {
    const unsigned long k = (i * 97) % rows;  // 97 and 218 share no factor
    const unsigned long from = Be32(index + 10 + 4 * k);
    const unsigned long n = line * (k + 1 == rows ? height - k * cellRows : cellRows);
    Bytes out;
    ASSERT_EQ(Inflate(&p, data, from, data.size(), n, &out), "") << "row of cells " << k;
    ASSERT_TRUE(memcmp(out.data(), &whole[line * cellRows * k], n) == 0) << "row of cells " << k;
  }
  EXPECT_EQ(p.builds, 1U);
}

TEST(PieceInflate, DamagedPiecesAreRefused) {
  std::vector<Bytes> pieces(1, MakePiece(5, 900));
  std::vector<size_t> starts;
  const Bytes good = Deflate(pieces, 9, Z_DEFAULT_STRATEGY, &starts);
  struct Case {
    const char* name;
    Bytes stream;
    size_t want;
  };
  std::vector<Case> cases;
  cases.push_back(Case{"cut in its header", Bytes(good.begin(), good.begin() + 20), 900});
  cases.push_back(Case{"cut in its data", Bytes(good.begin(), good.end() - good.size() / 3), 900});
  cases.push_back(Case{"ends before the bytes asked for", good, 901});
  cases.push_back(Case{"block type 3", Bytes(1, 0x07), 10});
  cases.push_back(Case{"stored lengths that disagree", Bytes({0x00, 0x05, 0x00, 0x00, 0x00, 'x'}), 1});
  // Final fixed block: BFINAL 1, type 01, then length code 257 (0000001)
  // and distance code 3 (00011) = distance 4, with nothing written yet.
  cases.push_back(Case{"distance before the piece", Bytes({0x03, 0x62, 0x00}), 3});
  // Dynamic block whose code-length code asks for too many codes: 19
  // lengths of 1.
  cases.push_back(Case{"over-subscribed code", Bytes({0x05, 0xE0, 0x93, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x00}), 10});
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(cases[c].name);
    PieceInflater p;
    InitPieceInflater(&p);
    Bytes out;
    EXPECT_NE(Inflate(&p, cases[c].stream, 0, cases[c].stream.size(), cases[c].want, &out), "");
  }
}

}  // namespace
