#include "display/png/piece_inflate.h"

#include <string.h>

namespace {

const Uint16 kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned char kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const Uint16 kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                              193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned char kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const unsigned char kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const char kCut[] = "the image data ends early";
const char kBadCode[] = "invalid Huffman code";

// The stream as bits, lowest first. Past its end zero bytes are fed and
// counted in over: a decode that used any of them ran off the end.
struct BitReader {
  const unsigned char* start;
  const unsigned char* in;
  const unsigned char* end;
  Uint32 buf;
  int count;
  int over;
};

inline void Fill(BitReader* r) {
  while (r->count <= 24) {
    Uint32 v = 0;
    if (r->in < r->end) {
      v = *r->in++;
    } else {
      ++r->over;
    }
    r->buf |= v << r->count;
    r->count += 8;
  }
}

// Bits taken so far run past the stream's end.
inline bool Overrun(const BitReader* r) { return r->over > 0 && r->over * 8 > r->count; }

// n <= 24 bits; Fill first.
inline unsigned Take(BitReader* r, int n) {
  const unsigned v = r->buf & ((1U << n) - 1);
  r->buf >>= n;
  r->count -= n;
  return v;
}

// Bits consumed from the stream's start.
inline unsigned long Position(const BitReader* r) {
  return static_cast<unsigned long>(r->in - r->start + r->over) * 8 - static_cast<unsigned long>(r->count);
}

// Puts the reader at bit pos, which lies within the stream.
void Seek(BitReader* r, unsigned long pos) {
  r->in = r->start + pos / 8;
  r->buf = 0;
  r->count = 0;
  r->over = 0;
  Fill(r);
  Take(r, static_cast<int>(pos % 8));
}

// Builds c from the code lengths of n symbols: false when the lengths ask
// for more codes than there are (an incomplete code is taken; a code it
// lacks is refused when met).
bool Build(PieceCode* c, const unsigned char* lengths, int n, int rootBits) {
  memset(c->count, 0, sizeof c->count);
  for (int s = 0; s < n; ++s) ++c->count[lengths[s]];
  int left = 1;
  for (int l = 1; l < 16; ++l) {
    left <<= 1;
    left -= c->count[l];
    if (left < 0) return false;
  }
  Uint16 offs[16];
  offs[1] = 0;
  for (int l = 1; l < 15; ++l) offs[l + 1] = static_cast<Uint16>(offs[l] + c->count[l]);
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) c->symbol[offs[lengths[s]]++] = static_cast<Uint16>(s);
  }
  c->rootBits = rootBits;
  const int size = 1 << rootBits;
  for (int i = 0; i < size; ++i) c->fast[i] = kPieceLonger;
  unsigned code = 0;
  int index = 0;
  for (int l = 1; l <= rootBits; ++l) {
    for (int k = 0; k < c->count[l]; ++k, ++code) {
      unsigned rev = 0;
      for (int b = 0; b < l; ++b) rev |= ((code >> b) & 1U) << (l - 1 - b);
      const Uint32 entry = static_cast<Uint32>(l) << 24 | c->symbol[index++];
      for (unsigned at = rev; at < static_cast<unsigned>(size); at += 1U << l) c->fast[at] = entry;
    }
    code <<= 1;
  }
  if (n < 257) return true;
  // Two literals in one look-up: the bits left after the first code index
  // the table again (its entries repeat over the bits a code leaves unused).
  for (int i = 0; i < size; ++i) {
    const Uint32 e = c->fast[i];
    c->pair[i] = e;
    if ((e & (kPieceLonger | 0x100)) != 0) continue;
    const int l1 = static_cast<int>(e >> 24);
    const Uint32 e2 = c->fast[i >> l1];
    if ((e2 & (kPieceLonger | 0x100)) != 0 || static_cast<int>(e2 >> 24) > rootBits - l1) continue;
    c->pair[i] = kPiecePair | (e + (e2 & 0xFF000000)) | (e2 & 0xFF) << 16;
  }
  return true;
}

// A code longer than the root table's, bit by bit; -1 when none matches.
// At least 15 bits must be in the reader.
int DecodeSlow(const PieceCode* c, BitReader* r) {
  int code = 0, first = 0, index = 0;
  for (int l = 1; l < 16; ++l) {
    code |= static_cast<int>((r->buf >> (l - 1)) & 1U);
    const int count = c->count[l];
    if (code - first < count) {
      Take(r, l);
      return c->symbol[index + code - first];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

inline int Decode(const PieceCode* c, BitReader* r) {
  if (r->count < 15) Fill(r);
  const Uint32 e = c->fast[r->buf & ((1U << c->rootBits) - 1)];
  if ((e & kPieceLonger) == 0) {
    Take(r, static_cast<int>(e >> 24));
    return static_cast<int>(e & 0x1FF);
  }
  return DecodeSlow(c, r);
}

void BuildFixed(PieceInflater* p) {
  unsigned char lengths[288];
  int s = 0;
  for (; s < 144; ++s) lengths[s] = 8;
  for (; s < 256; ++s) lengths[s] = 9;
  for (; s < 280; ++s) lengths[s] = 7;
  for (; s < 288; ++s) lengths[s] = 8;
  Build(&p->fixedLit, lengths, 288, kPieceLitRootBits);
  for (s = 0; s < 30; ++s) lengths[s] = 5;
  Build(&p->fixedDist, lengths, 30, kPieceDistRootBits);
  p->haveFixed = true;
}

// Reads a dynamic block's header (after its three first bits) into p's
// codes. NULL when done, else why not.
const char* ReadHeader(PieceInflater* p, BitReader* r) {
  Fill(r);
  const int nlit = static_cast<int>(Take(r, 5)) + 257;
  const int ndist = static_cast<int>(Take(r, 5)) + 1;
  const int ncode = static_cast<int>(Take(r, 4)) + 4;
  if (nlit > 286 || ndist > 30) return "too many length or distance codes";
  unsigned char lengths[320];
  memset(lengths, 0, 19);
  for (int i = 0; i < ncode; ++i) {
    Fill(r);
    lengths[kLengthOrder[i]] = static_cast<unsigned char>(Take(r, 3));
  }
  PieceCode* lenCode = &p->dist;  // built over again just below
  if (!Build(lenCode, lengths, 19, 7)) return kBadCode;
  for (int i = 0; i < nlit + ndist;) {
    const int sym = Decode(lenCode, r);
    if (sym < 0) return kBadCode;
    if (sym < 16) {
      lengths[i++] = static_cast<unsigned char>(sym);
      continue;
    }
    Fill(r);
    unsigned char v = 0;
    int n;
    if (sym == 16) {
      if (i == 0) return "repeat with no length before it";
      v = lengths[i - 1];
      n = 3 + static_cast<int>(Take(r, 2));
    } else if (sym == 17) {
      n = 3 + static_cast<int>(Take(r, 3));
    } else {
      n = 11 + static_cast<int>(Take(r, 7));
    }
    if (i + n > nlit + ndist) return "too many code lengths";
    while (n-- > 0) lengths[i++] = v;
  }
  if (Overrun(r)) return kCut;
  if (lengths[256] == 0) return "no end-of-block code";
  if (!Build(&p->lit, lengths, nlit, kPieceLitRootBits) || !Build(&p->dist, lengths + nlit, ndist, kPieceDistRootBits)) {
    return kBadCode;
  }
  ++p->builds;
  return NULL;
}

// A stored block's bytes (after its three first bits), as many as out
// still takes. *done when out is full.
const char* CopyStored(BitReader* r, unsigned char** out, unsigned char* outEnd) {
  Take(r, r->count % 8);
  Fill(r);
  const unsigned len = Take(r, 16);
  Fill(r);
  const unsigned nlen = Take(r, 16);
  if (len != (~nlen & 0xFFFF)) return "stored block lengths do not match";
  for (unsigned i = 0; i < len && *out < outEnd; ++i) {
    Fill(r);
    *(*out)++ = static_cast<unsigned char>(Take(r, 8));
  }
  if (Overrun(r)) return kCut;
  return NULL;
}

// The symbols of a Huffman block until its end or out is full. The reader
// is held in locals here (every byte stored could otherwise alias it), and
// refilled two bytes at a time while two remain: no code, extra bits or
// distance needs more than 15 bits, so at least 15 are kept before each.
const char* Symbols(const PieceCode* lit, const PieceCode* dist, BitReader* r, unsigned char* outStart,
                    unsigned char** outAt, unsigned char* outEnd) {
  unsigned char* out = *outAt;
  const unsigned char* in = r->in;
  const unsigned char* const end = r->end;
  Uint32 buf = r->buf;
  int count = r->count;
  const Uint32* const litPair = lit->pair;
  const Uint32* const distFast = dist->fast;
  const Uint32 litMask = (1U << lit->rootBits) - 1, distMask = (1U << dist->rootBits) - 1;
  const char* why = NULL;
#define PIECE_REFILL()                                                   \
  if (count < 15) {                                                      \
    if (end - in >= 2) {                                                 \
      buf |= (static_cast<Uint32>(in[0]) | static_cast<Uint32>(in[1]) << 8) << count; \
      in += 2;                                                           \
      count += 16;                                                       \
    } else {                                                             \
      r->in = in;                                                        \
      r->buf = buf;                                                      \
      r->count = count;                                                  \
      Fill(r);                                                           \
      in = r->in;                                                        \
      buf = r->buf;                                                      \
      count = r->count;                                                  \
    }                                                                    \
  }
// A symbol of code c (its fast table t, mask m) into v; -1 when none.
#define PIECE_DECODE(c, t, m, v)        \
  {                                     \
    PIECE_REFILL();                     \
    const Uint32 e = t[buf & (m)];      \
    if ((e & kPieceLonger) == 0) {      \
      buf >>= e >> 24;                  \
      count -= static_cast<int>(e >> 24); \
      v = static_cast<int>(e & 0x1FF);  \
    } else {                            \
      r->in = in;                       \
      r->buf = buf;                     \
      r->count = count;                 \
      v = DecodeSlow(c, r);             \
      buf = r->buf;                     \
      count = r->count;                 \
    }                                   \
  }
  for (;;) {
    // A literal in the fewest steps: its entry's low byte is the byte
    // (length and symbol shift out of the way; a longer code's entry has
    // length 0 and only the flag set).
    PIECE_REFILL();
    const Uint32 e = litPair[buf & litMask];
    buf >>= e >> 24;
    count -= static_cast<int>(e >> 24);
    if ((e & (kPieceLonger | kPiecePair | 0x100)) == 0) {
      *out++ = static_cast<unsigned char>(e);
      if (out == outEnd) break;
      continue;
    }
    if ((e & kPiecePair) != 0) {
      // Bits past the end of the bytes asked for are never read again.
      *out++ = static_cast<unsigned char>(e);
      if (out == outEnd) break;
      *out++ = static_cast<unsigned char>(e >> 16);
      if (out == outEnd) break;
      continue;
    }
    int sym = static_cast<int>(e & 0x1FF);
    if ((e & kPieceLonger) != 0) {
      r->in = in;
      r->buf = buf;
      r->count = count;
      sym = DecodeSlow(lit, r);
      buf = r->buf;
      count = r->count;
      if (sym < 0) {
        why = kBadCode;
        break;
      }
      if (sym < 256) {
        *out++ = static_cast<unsigned char>(sym);
        if (out == outEnd) break;
        continue;
      }
    }
    if (sym == 256) break;
    const int lc = sym - 257;
    if (lc >= 29) {
      why = "invalid length code";
      break;
    }
    PIECE_REFILL();
    const int lx = kLenExtra[lc];
    unsigned len = kLenBase[lc] + (buf & ((1U << lx) - 1));
    buf >>= lx;
    count -= lx;
    int dc;
    PIECE_DECODE(dist, distFast, distMask, dc);
    if (dc < 0 || dc >= 30) {
      why = "invalid distance code";
      break;
    }
    PIECE_REFILL();
    const int dx = kDistExtra[dc];
    const unsigned d = kDistBase[dc] + (buf & ((1U << dx) - 1));
    buf >>= dx;
    count -= dx;
    if (d > static_cast<unsigned long>(out - outStart)) {
      why = "invalid distance too far back";
      break;
    }
    const unsigned long room = static_cast<unsigned long>(outEnd - out);
    if (len > room) len = static_cast<unsigned>(room);
    const unsigned char* from = out - d;
    do {
      *out++ = *from++;
    } while (--len > 0);
    if (out == outEnd) break;
  }
#undef PIECE_DECODE
#undef PIECE_REFILL
  r->in = in;
  r->buf = buf;
  r->count = count;
  *outAt = out;
  if (why == NULL && Overrun(r)) why = kCut;
  return why;
}

}  // namespace

void InitPieceInflater(PieceInflater* p) { memset(p, 0, sizeof *p); }

const char* InflatePiece(PieceInflater* p, const unsigned char* in, unsigned long inBytes, unsigned char* out,
                         unsigned long outBytes, unsigned long* got) {
  BitReader r;
  r.start = in;
  r.in = in;
  r.end = in + inBytes;
  r.buf = 0;
  r.count = 0;
  r.over = 0;
  unsigned char* at = out;
  unsigned char* const outEnd = out + outBytes;
  const char* why = NULL;
  while (why == NULL && at < outEnd) {
    const unsigned long blockStart = Position(&r);
    Fill(&r);
    const unsigned last = Take(&r, 1);
    const unsigned type = Take(&r, 2);
    if (Overrun(&r)) {
      why = kCut;
    } else if (type == 0) {
      why = CopyStored(&r, &at, outEnd);
    } else if (type == 1) {
      if (!p->haveFixed) BuildFixed(p);
      why = Symbols(&p->fixedLit, &p->fixedDist, &r, out, &at, outEnd);
    } else if (type == 2) {
      // The header of the block before, where it started on a byte: its
      // code is kept, and the header is passed over.
      const unsigned long keyBytes = (p->keyBits + 7) / 8;
      bool kept = false;
      if (p->keyBits != 0 && blockStart % 8 == 0 && r.over == 0 && blockStart / 8 + keyBytes <= inBytes) {
        const unsigned char* h = in + blockStart / 8;
        const unsigned whole = p->keyBits / 8, rest = p->keyBits % 8;
        kept = memcmp(h, p->key, whole) == 0 &&
               (rest == 0 || ((h[whole] ^ p->key[whole]) & ((1U << rest) - 1)) == 0);
      }
      if (kept) {
        Seek(&r, blockStart + p->keyBits);
      } else {
        p->keyBits = 0;
        why = ReadHeader(p, &r);
        const unsigned long bits = Position(&r) - blockStart;
        if (why == NULL && blockStart % 8 == 0 && bits <= 8UL * kPieceKeyBytes) {
          memcpy(p->key, in + blockStart / 8, (bits + 7) / 8);
          p->keyBits = static_cast<unsigned>(bits);
        }
      }
      if (why == NULL) why = Symbols(&p->lit, &p->dist, &r, out, &at, outEnd);
    } else {
      why = "invalid block type";
    }
    if (why == NULL && at < outEnd && last) why = kCut;
  }
  *got = static_cast<unsigned long>(at - out);
  return why;
}
