// The DC-only progressive JPEG decoder. What it promises:
// - Input: a file starting with the start marker, read front to back in
//   32 KB blocks, every byte at most once, never seeking.
// - Takes: a progressive Huffman frame (SOF2) of 8-bit samples with 1 or 3
//   components, sampling factors 1 to 4 (4:4:4, 4:2:2, 4:2:0, grey and any
//   other); DHT (DC tables kept, AC tables passed over), DQT (8 or 16 bits:
//   the DC step kept, latched at a component's first scan as libjpeg does),
//   DRI and the restart markers inside scans; APP0 (JFIF) and APP14 (Adobe's
//   colour transform) to tell YCbCr from RGB as libjpeg does; any other
//   segment passed over.
// - Scans: a DC first scan (Ss 0, Ah 0) decodes each block's difference at
//   its point transform; a DC refinement scan (Ss 0, Ah > 0) adds one bit a
//   block; either interleaved (MCUs of h x v blocks of each component) or of
//   one component (its own block grid). An AC scan (Ss > 0) is passed over to
//   the next marker without being decoded.
// - Ends at the end marker, the file's end, or past kJpegMaxScans scans. A
//   marker where data should be, a missing restart marker, a code no table
//   holds or the file's end inside a DC scan ends that scan there (DcCut):
//   the blocks decoded are kept, the others keep their earlier scans' value
//   (grey before any). Every block costs at least one bit of the file, so the
//   work is bounded by the file's size, never by the sides its frame claims.
// - Output: each component's DC at 2 bytes a block, allocated once (the
//   bytes DcBytes counts); rows of the 1/8 picture through libjpeg's 1 x 1
//   inverse DCT ((DC x step + 4) >> 3, + 128, clamped), chroma replicated,
//   and libjpeg's fixed-point YCbCr to RGB: what `djpeg -scale 1/8` makes of
//   the same file.
// - Refused (DcBroken) before any scan: any other frame (baseline, 12-bit,
//   arithmetic, lossless), 2 or 4 components, a second frame, a table whose
//   lengths lie, a scan naming a component or table there is not; a file
//   with no DC scan at all.
#include "viewer/picture_jpeg_dc.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "viewer/picture_header.h"

namespace {

const int kMaxComponents = 3;
const int kReadBytes = 32768;

// Codes of up to kLookBits bits are found in one look-up.
const int kLookBits = 9;

struct Huffman {
  bool defined;
  unsigned short look[1 << kLookBits];  // length << 8 | value, 0 for a longer code
  int maxcode[17];  // the largest code of each length, -1 for none
  int mincode[17];
  int valptr[17];
  unsigned char values[256];
};

struct Component {
  int id, hs, vs, quant;
  int step;       // the DC's quantisation step, latched at its first scan
  bool latched;
  int bw, bh;     // blocks as stored: whole MCUs
  int cw, ch;     // blocks that hold the picture: a scan of this component alone
  short* dc;
  int pred;       // the last DC of a first scan, before the point transform
  int table;      // the DC table of the scan under way
};

struct Reader {
  FILE* file;
  unsigned char buf[kReadBytes];
  int pos, len;
  bool eof;
  long bytesRead, fileSize;
  DcProgress progress;
  void* user;
  int lastPercent;
  unsigned acc;  // the entropy data's next bits, the last `bits` of it
  int bits;
  bool dry;      // the scan's data has ended (a marker, the file's end)
  int marker;    // a marker met inside a scan's data, kept for the parser (0: none)
};

struct State {
  Reader r;
  Component comp[kMaxComponents];
  int count;
  bool frame;
  long width, height;
  int hmax, vmax, mcusX, mcusY;
  int quant[4];
  bool haveQuant[4];
  Huffman dc[4];
  int restart;
  bool jfif, adobe, rgb;
  int transform;
  bool cut, anyDc;
  long blocks;
  int outW, outH;
};

State g;
unsigned char g_segment[65536];
unsigned char g_samples[kMaxComponents][kPictureMaxSide];
int g_sampled[kMaxComponents];  // the row of blocks g_samples holds, -1 for none

bool Refill(Reader* r) {
  if (r->eof) return false;
  size_t n = fread(r->buf, 1, sizeof r->buf, r->file);
  if (n == 0) {
    r->eof = true;
    return false;
  }
  r->pos = 0;
  r->len = static_cast<int>(n);
  r->bytesRead += static_cast<long>(n);
  if (r->progress != NULL && r->fileSize > 0) {
    long long p = static_cast<long long>(r->bytesRead) * 100 / r->fileSize;
    int percent = p > 100 ? 100 : static_cast<int>(p);
    if (percent != r->lastPercent) {
      r->lastPercent = percent;
      r->progress(r->user, percent);
    }
  }
  return true;
}

inline int NextByte(Reader* r) {
  if (r->pos == r->len && !Refill(r)) return -1;
  return r->buf[r->pos++];
}

// The next marker's code, passing over whatever comes before it (a scan's
// data, stray bytes); restart markers are returned only when asked for.
// -1 at the file's end.
int NextMarker(Reader* r, bool restarts) {
  if (r->marker != 0) {
    int m = r->marker;
    r->marker = 0;
    if (restarts || m < 0xD0 || m > 0xD7) return m;
  }
  for (;;) {
    if (r->pos == r->len && !Refill(r)) return -1;
    const void* at = memchr(r->buf + r->pos, 0xFF, static_cast<size_t>(r->len - r->pos));
    if (at == NULL) {
      r->pos = r->len;
      continue;
    }
    r->pos = static_cast<int>(static_cast<const unsigned char*>(at) - r->buf) + 1;
    int c;
    do c = NextByte(r);
    while (c == 0xFF);
    if (c < 0) return -1;
    if (c == 0) continue;  // a stuffed 0xFF of entropy data
    if (!restarts && c >= 0xD0 && c <= 0xD7) continue;
    return c;
  }
}

// A marker segment's body into g_segment; false when the file ends first.
bool ReadSegment(Reader* r, int* length) {
  int hi = NextByte(r), lo = NextByte(r);
  if (lo < 0 || hi < 0) return false;
  int n = ((hi << 8) | lo) - 2;
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    int c = NextByte(r);
    if (c < 0) return false;
    g_segment[i] = static_cast<unsigned char>(c);
  }
  *length = n;
  return true;
}

// Tops the bit buffer up to more than 24 bits while the scan's data lasts.
inline void Fill(Reader* r) {
  while (r->bits <= 24 && !r->dry) {
    int c = r->pos < r->len ? r->buf[r->pos++] : NextByte(r);
    if (c == 0xFF) {
      int d;
      do d = NextByte(r);
      while (d == 0xFF);
      if (d != 0) {
        if (d > 0) r->marker = d;
        r->dry = true;
        return;
      }
    } else if (c < 0) {
      r->dry = true;
      return;
    }
    r->acc = (r->acc << 8) | static_cast<unsigned>(c);
    r->bits += 8;
  }
}

// The next n bits (n <= 16) without taking them; zeros past the data's end.
inline unsigned Peek(const Reader* r, int n) {
  const unsigned mask = (1u << n) - 1;
  return r->bits >= n ? (r->acc >> (r->bits - n)) & mask : (r->acc << (n - r->bits)) & mask;
}

// n bits taken (n <= 16); -1 where the data ends first.
inline int Take(Reader* r, int n) {
  if (r->bits < n) Fill(r);
  if (r->bits < n) return -1;
  const int v = static_cast<int>(Peek(r, n));
  r->bits -= n;
  return v;
}

// A Huffman symbol; -1 where the data ends or no code matches.
inline int Decode(Reader* r, const Huffman* h) {
  if (r->bits < 16) Fill(r);
  const unsigned short hit = h->look[Peek(r, kLookBits)];
  int length, value;
  if (hit != 0) {
    length = hit >> 8;
    value = hit & 255;
  } else {
    const unsigned code = Peek(r, 16);
    for (length = kLookBits + 1; length <= 16; ++length) {
      const int c = static_cast<int>(code >> (16 - length));
      if (h->maxcode[length] >= 0 && c <= h->maxcode[length]) break;
    }
    if (length > 16) return -1;
    value = h->values[h->valptr[length] + static_cast<int>(code >> (16 - length)) - h->mincode[length]];
  }
  if (length > r->bits) return -1;  // the code runs past the data's end
  r->bits -= length;
  return value;
}

bool BuildTable(const unsigned char* counts, const unsigned char* values, int total, Huffman* h) {
  int code = 0, k = 0;
  for (int l = 1; l <= 16; ++l) {
    const int n = counts[l - 1];
    if (n != 0) {
      h->valptr[l] = k;
      h->mincode[l] = code;
      code += n;
      k += n;
      h->maxcode[l] = code - 1;
    } else {
      h->maxcode[l] = -1;
    }
    if (code >= (1 << l)) return false;  // more codes than the length holds (all ones is no code)
    code <<= 1;
  }
  memcpy(h->values, values, static_cast<size_t>(total));
  memset(h->look, 0, sizeof h->look);
  code = 0;
  k = 0;
  for (int l = 1; l <= kLookBits; ++l, code <<= 1) {
    for (int i = 0; i < counts[l - 1]; ++i, ++code, ++k) {
      const int shift = kLookBits - l;
      for (int fill = 0; fill < 1 << shift; ++fill) {
        h->look[(code << shift) | fill] = static_cast<unsigned short>((l << 8) | values[k]);
      }
    }
  }
  h->defined = true;
  return true;
}

bool ReadTables(int n) {
  int at = 0;
  while (at < n) {
    const int kind = g_segment[at] >> 4, id = g_segment[at] & 15;
    if (kind > 1 || id > 3 || at + 17 > n) return false;
    int total = 0;
    for (int i = 0; i < 16; ++i) total += g_segment[at + 1 + i];
    if (total > 256 || at + 17 + total > n) return false;
    if (kind == 0 && !BuildTable(g_segment + at + 1, g_segment + at + 17, total, &g.dc[id])) return false;
    at += 17 + total;
  }
  return true;
}

bool ReadQuant(int n) {
  int at = 0;
  while (at < n) {
    const int wide = g_segment[at] >> 4, id = g_segment[at] & 15;
    if (wide > 1 || id > 3 || at + 1 + 64 * (wide + 1) > n) return false;
    // Only the first value, the DC's step, matters at 1/8.
    g.quant[id] = wide ? (g_segment[at + 1] << 8) | g_segment[at + 2] : g_segment[at + 1];
    g.haveQuant[id] = true;
    at += 1 + 64 * (wide + 1);
  }
  return true;
}

int Ceil(long a, long b) { return static_cast<int>((a + b - 1) / b); }

int ReadFrame(int n) {
  if (g.frame || n < 6 || g_segment[0] != 8) return DcBroken;
  g.height = (g_segment[1] << 8) | g_segment[2];
  g.width = (g_segment[3] << 8) | g_segment[4];
  g.count = g_segment[5];
  if (g.width == 0 || g.height == 0 || (g.count != 1 && g.count != 3) || n != 6 + 3 * g.count) return DcBroken;
  g.hmax = g.vmax = 1;
  for (int i = 0; i < g.count; ++i) {
    Component* c = &g.comp[i];
    const unsigned char* p = g_segment + 6 + 3 * i;
    c->id = p[0];
    c->hs = p[1] >> 4;
    c->vs = p[1] & 15;
    c->quant = p[2];
    if (c->hs < 1 || c->hs > 4 || c->vs < 1 || c->vs > 4 || c->quant > 3) return DcBroken;
    if (c->hs > g.hmax) g.hmax = c->hs;
    if (c->vs > g.vmax) g.vmax = c->vs;
  }
  g.mcusX = Ceil(g.width, 8L * g.hmax);
  g.mcusY = Ceil(g.height, 8L * g.vmax);
  for (int i = 0; i < g.count; ++i) {
    Component* c = &g.comp[i];
    c->cw = Ceil(Ceil(g.width * c->hs, g.hmax), 8);
    c->ch = Ceil(Ceil(g.height * c->vs, g.vmax), 8);
    // One component alone has no MCUs beyond its blocks.
    c->bw = g.count == 1 ? c->cw : g.mcusX * c->hs;
    c->bh = g.count == 1 ? c->ch : g.mcusY * c->vs;
    c->dc = static_cast<short*>(calloc(static_cast<size_t>(c->bw) * c->bh, sizeof(short)));
    if (c->dc == NULL) return DcNoMemory;
  }
  g.outW = Ceil(g.width, 8);
  g.outH = Ceil(g.height, 8);
  g.frame = true;
  return DcOk;
}

// At the end of a restart interval: the restart marker, then every
// prediction afresh. False when something else is there.
bool Restart(Reader* r) {
  r->bits = 0;
  r->dry = false;
  int m = NextMarker(r, true);
  if (m >= 0xD0 && m <= 0xD7) {
    for (int i = 0; i < g.count; ++i) g.comp[i].pred = 0;
    return true;
  }
  if (m > 0) r->marker = m;  // left for the parser
  return false;
}

// One block's DC in a first scan: its difference from the last block's,
// at the point transform al. False where the scan's data ends.
inline bool First(Reader* r, Component* c, short* dc, int al) {
  int s = Decode(r, &g.dc[c->table]);
  if (s < 0 || s > 15) return false;
  int diff = 0;
  if (s > 0) {
    diff = Take(r, s);
    if (diff < 0) return false;
    if (diff < (1 << (s - 1))) diff -= (1 << s) - 1;
  }
  // Kept to 16 bits, as the coefficients are.
  c->pred = static_cast<short>(static_cast<unsigned short>(c->pred + diff));
  *dc = static_cast<short>(static_cast<unsigned short>(static_cast<unsigned>(c->pred) << al));
  return true;
}

// One block's DC in a refinement scan: the bit al.
inline bool Refine(Reader* r, short* dc, int al) {
  int b = Take(r, 1);
  if (b < 0) return false;
  if (b != 0) *dc = static_cast<short>(*dc | (1 << al));
  return true;
}

// The blocks of one MCU of a DC scan, each at its place in its component.
struct McuBlock {
  Component* c;
  long offset;  // from the MCU's first block of that component
  int stride;   // blocks from one MCU to the next along a row
  short* row;   // the MCU row's first block
};

// A DC scan over its components, MCU by MCU (an MCU of a scan of one
// component is one block); false when it ended early.
bool DcScan(Component** in, int n, int ah, int al) {
  Reader* r = &g.r;
  r->bits = 0;
  r->dry = false;
  for (int i = 0; i < n; ++i) in[i]->pred = 0;
  McuBlock blocks[kMaxComponents * 16];
  int count = 0;
  int mcusX = g.mcusX, mcusY = g.mcusY;
  if (n == 1) {
    blocks[count].c = in[0];
    blocks[count].stride = 1;
    blocks[count++].offset = 0;
    mcusX = in[0]->cw;
    mcusY = in[0]->ch;
  } else {
    for (int i = 0; i < n; ++i)
      for (int y = 0; y < in[i]->vs; ++y)
        for (int x = 0; x < in[i]->hs; ++x) {
          blocks[count].c = in[i];
          blocks[count].stride = in[i]->hs;
          blocks[count++].offset = static_cast<long>(y) * in[i]->bw + x;
        }
  }
  int togo = g.restart;
  for (int my = 0; my < mcusY; ++my) {
    for (int k = 0; k < count; ++k) {
      const Component* c = blocks[k].c;
      blocks[k].row = c->dc + static_cast<long>(n == 1 ? my : my * c->vs) * c->bw + blocks[k].offset;
    }
    for (int mx = 0; mx < mcusX; ++mx) {
      if (g.restart != 0) {
        if (togo == 0) {
          if (!Restart(r)) return false;
          togo = g.restart;
        }
        --togo;
      }
      if (ah == 0) {
        for (int k = 0; k < count; ++k) {
          if (!First(r, blocks[k].c, blocks[k].row + mx * blocks[k].stride, al)) return false;
        }
      } else {
        for (int k = 0; k < count; ++k) {
          if (!Refine(r, blocks[k].row + mx * blocks[k].stride, al)) return false;
        }
      }
      g.blocks += count;
    }
  }
  return true;
}

// A scan header and, for a DC scan, its data. DcBroken for a header no
// decoder takes; DcCut when the data ended early.
int Scan(int n) {
  if (!g.frame || n < 1) return DcBroken;
  const int ns = g_segment[0];
  if (ns < 1 || ns > g.count || n != 4 + 2 * ns) return DcBroken;
  Component* in[kMaxComponents];
  for (int i = 0; i < ns; ++i) {
    const int id = g_segment[1 + 2 * i], table = g_segment[2 + 2 * i] >> 4;
    in[i] = NULL;
    for (int k = 0; k < g.count; ++k)
      if (g.comp[k].id == id) in[i] = &g.comp[k];
    if (in[i] == NULL || table > 3) return DcBroken;
    in[i]->table = table;
  }
  const int ss = g_segment[1 + 2 * ns], se = g_segment[2 + 2 * ns];
  const int ah = g_segment[3 + 2 * ns] >> 4, al = g_segment[3 + 2 * ns] & 15;
  if (ss != 0) return DcOk;  // an AC scan: its data is passed over by the parser
  if (se != 0 || al > 13) return DcBroken;
  for (int i = 0; i < ns; ++i) {
    Component* c = in[i];
    if (ah == 0 && !g.dc[c->table].defined) return DcBroken;
    if (!c->latched) {
      if (!g.haveQuant[c->quant]) return DcBroken;
      c->step = g.quant[c->quant];
      c->latched = true;
    }
  }
  g.anyDc = true;
  return DcScan(in, ns, ah, al) ? DcOk : DcCut;
}

// The segments one by one up to the end; DcOk, DcCut (stopped early) or
// DcBroken (refused, or nothing decoded), DcNoMemory.
int Parse() {
  Reader* r = &g.r;
  if (NextByte(r) != 0xFF || NextByte(r) != 0xD8) return DcBroken;
  int scans = 0;
  for (;;) {
    const int m = NextMarker(r, false);
    if (m < 0 || m == 0xD8) return DcCut;  // the file ends before its end marker
    if (m == 0xD9) return DcOk;
    if (m == 0x01) continue;  // no segment
    int n;
    if (!ReadSegment(r, &n)) return DcCut;
    int result = DcOk;
    if (m == 0xC2) {
      result = ReadFrame(n);
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      result = DcBroken;  // a frame of another kind
    } else if (m == 0xC4) {
      result = ReadTables(n) ? DcOk : DcBroken;
    } else if (m == 0xDB) {
      result = ReadQuant(n) ? DcOk : DcBroken;
    } else if (m == 0xDD) {
      if (n < 2) return DcBroken;
      g.restart = (g_segment[0] << 8) | g_segment[1];
    } else if (m == 0xE0) {
      if (n >= 5 && memcmp(g_segment, "JFIF\0", 5) == 0) g.jfif = true;
    } else if (m == 0xEE) {
      if (n >= 12 && memcmp(g_segment, "Adobe", 5) == 0) {
        g.adobe = true;
        g.transform = g_segment[11];
      }
    } else if (m == 0xDA) {
      if (++scans > kJpegMaxScans) return DcCut;
      result = Scan(n);
    }
    if (result != DcOk) return result;
  }
}

inline unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int DcDecode(FILE* f, DcProgress progress, void* user, int* width, int* height) {
  DcRelease();
  memset(&g, 0, sizeof g);
  Reader* r = &g.r;
  r->file = f;
  r->progress = progress;
  r->user = user;
  r->lastPercent = -1;
  struct stat st;
  r->fileSize = fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  int result = Parse();
  if (result == DcNoMemory) {
    DcRelease();
    return DcNoMemory;
  }
  // Whatever was decoded is shown; a refusal after the first DC scan (a
  // damaged later table) is a cut file.
  if (!g.frame || !g.anyDc) {
    DcRelease();
    return DcBroken;
  }
  if (result == DcBroken) result = DcCut;
  // libjpeg's choice: JFIF says YCbCr, Adobe's transform 0 RGB, and with
  // neither, components named R, G, B.
  g.rgb = g.count == 3 && !g.jfif &&
          (g.adobe ? g.transform == 0 : g.comp[0].id == 'R' && g.comp[1].id == 'G' && g.comp[2].id == 'B');
  *width = g.outW;
  *height = g.outH;
  for (int i = 0; i < kMaxComponents; ++i) g_sampled[i] = -1;
  return result;
}

namespace {

// A block's sample at 1/8: libjpeg's 1 x 1 inverse DCT. Past +-4096 the
// result is black or white whatever the step, so the product stays in int.
inline unsigned char Sample(int dc, int step) {
  dc = dc < -4096 ? -4096 : dc > 4096 ? 4096 : dc;
  return Clamp(((dc * step + 4) >> 3) + 128);
}

// Row y of a component at 1/8 into g_samples: one sample a block (the
// colour conversion repeats them where the sampling is coarser than the
// picture's), made again only when the row of blocks changes.

void SampleRow(int i, int y) {
  const Component* c = &g.comp[i];
  const int blockRow = y * c->vs / g.vmax;
  if (g_sampled[i] == blockRow) return;
  g_sampled[i] = blockRow;
  const short* row = c->dc + static_cast<long>(blockRow) * c->bw;
  const int step = c->step, n = Ceil(static_cast<long>(g.outW) * c->hs, g.hmax);
  unsigned char* out = g_samples[i];
  for (int x = 0; x < n; ++x) out[x] = Sample(row[x], step);
}

// Which sample of a component pixel x takes: x >> shift, or -1 where the
// sampling ratio is not a power of two.
int Shift(const Component* c) {
  if (g.hmax % c->hs != 0) return -1;
  switch (g.hmax / c->hs) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
  }
}

inline int At(const Component* c, int shift, int x) { return shift >= 0 ? x >> shift : x * c->hs / g.hmax; }

// libjpeg's YCbCr to RGB in 16 fraction bits, its constants and rounding,
// a table for each term.
int g_crR[256], g_cbB[256], g_crG[256], g_cbG[256];
// A sum of a sample and a term clamped: g_limit[256 + v] for v in -256..511.
unsigned char g_limit[768];
bool g_tables;

void MakeTables() {
  const int kHalf = 1 << 15;
  for (int i = 0; i < 256; ++i) {
    const int x = i - 128;
    g_crR[i] = (91881 * x + kHalf) >> 16;
    g_cbB[i] = (116130 * x + kHalf) >> 16;
    g_crG[i] = -46802 * x;
    g_cbG[i] = -22554 * x + kHalf;
  }
  for (int v = -256; v < 512; ++v) g_limit[256 + v] = Clamp(v);
  g_tables = true;
}

}  // namespace

void DcRow(int y, unsigned char* rgb) {
  const int w = g.outW;
  for (int i = 0; i < g.count; ++i) SampleRow(i, y);
  const Component* c = g.comp;
  const int s0 = Shift(&c[0]);
  const unsigned char *p0 = g_samples[0], *p1 = g_samples[1], *p2 = g_samples[2];
  if (g.count == 1) {
    for (int x = 0; x < w; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = p0[At(&c[0], s0, x)];
    return;
  }
  const int s1 = Shift(&c[1]), s2 = Shift(&c[2]);
  if (g.rgb) {
    for (int x = 0; x < w; ++x, rgb += 3) {
      rgb[0] = p0[At(&c[0], s0, x)];
      rgb[1] = p1[At(&c[1], s1, x)];
      rgb[2] = p2[At(&c[2], s2, x)];
    }
    return;
  }
  if (!g_tables) MakeTables();
  const unsigned char* limit = g_limit + 256;
  if (s0 == 0 && s1 >= 0 && s1 == s2) {
    // Every sampling but the rarest: chroma is one sample each 2^s1 pixels.
    for (int x = 0; x < w; ++x, rgb += 3) {
      const int yy = p0[x], cb = p1[x >> s1], cr = p2[x >> s1];
      rgb[0] = limit[yy + g_crR[cr]];
      rgb[1] = limit[yy + ((g_cbG[cb] + g_crG[cr]) >> 16)];
      rgb[2] = limit[yy + g_cbB[cb]];
    }
    return;
  }
  for (int x = 0; x < w; ++x, rgb += 3) {
    const int yy = p0[At(&c[0], s0, x)], cb = p1[At(&c[1], s1, x)], cr = p2[At(&c[2], s2, x)];
    rgb[0] = Clamp(yy + g_crR[cr]);
    rgb[1] = Clamp(yy + ((g_cbG[cb] + g_crG[cr]) >> 16));
    rgb[2] = Clamp(yy + g_cbB[cb]);
  }
}

void DcRelease() {
  for (int i = 0; i < kMaxComponents; ++i) {
    free(g.comp[i].dc);
    g.comp[i].dc = NULL;
  }
}

long DcBlocksDecoded() { return g.blocks; }
