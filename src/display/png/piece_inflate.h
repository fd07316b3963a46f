// Inflating one piece of a deflate stream on its own: from a block that
// starts on a byte, until a given number of bytes has come out. The glyph
// atlas's rows of cells are such pieces, each a dynamic Huffman block with
// the same code; a header seen in the call before is recognised by its
// bytes and its tables are used again, so a piece costs its symbols and
// not the building of its code.
#pragma once

#include <SDL/SDL.h>

const int kPieceLitRootBits = 10;
const int kPieceDistRootBits = 8;
// The longest block header (its code lengths) that is kept to be
// recognised; a longer one is decoded every time.
const int kPieceKeyBytes = 640;

// A canonical Huffman code: a table for codes of up to its root bits, and
// the codes by length for the longer ones. An entry is the code's length <<
// 24 | its symbol (bit 8 set for the literal/length code's symbols past the
// 256 literals); kPieceLonger where no code that short starts. For the
// literal/length code a second table holds, where two literals' codes fit
// the root bits together, both: kPiecePair | both lengths << 24 | second
// byte << 16 | first byte; elsewhere what the first table holds.
const Uint32 kPieceLonger = 0x400;
const Uint32 kPiecePair = 0x200;
struct PieceCode {
  Uint32 fast[1 << kPieceLitRootBits];
  Uint32 pair[1 << kPieceLitRootBits];  // literal/length code only
  Uint16 count[16];
  Uint16 symbol[288];
  int rootBits;
};

struct PieceInflater {
  PieceCode lit, dist;            // the last dynamic block's code
  PieceCode fixedLit, fixedDist;  // deflate's fixed code, built when first needed
  bool haveFixed;
  // The bytes of the header that lit and dist were built from, when it
  // started on a byte, and its length in bits; 0: none kept.
  unsigned keyBits;
  unsigned char key[kPieceKeyBytes];
  unsigned builds;  // dynamic codes built so far (a header recognised builds none)
};

void InitPieceInflater(PieceInflater* p);

// Inflates in (inBytes, a block's first bit at in[0]'s lowest bit) to out
// until outBytes bytes are written; what follows in the stream is not read.
// Back references may reach only what this call wrote. NULL when outBytes
// came out, else why not (a damaged or cut stream, or its end first);
// *got: the bytes written either way.
const char* InflatePiece(PieceInflater* p, const unsigned char* in, unsigned long inBytes, unsigned char* out,
                         unsigned long outBytes, unsigned long* got);
