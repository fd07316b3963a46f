/*
 * Checks a PNG's structure before any decoder sees it, walking each chunk once through a PngWalk
 * over a buffer, a stream or a descriptor. Walk reads the signature, then each chunk:
 * ReadChunkBody consumes its data and CRC, TakeHeader fills PngFacts from IHDR and applies the
 * caller's limits, and TakeChunk keeps PLTE, tRNS and IDAT in their allowed order through Seen.
 * After IEND, the bytes walked and the IDAT total are compared with maxFileBytes and
 * PngMaxImageData. Every refusal goes through Refuse, so facts->reason says why, and the stream
 * and descriptor entry points put the position back afterwards.
 */
#include "display/png/png_check.h"

#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <zlib.h>

#include "display/png/png_chunks.h"
#include "display/png/png_rows.h"

namespace {

// Stores the reason and passes result through, so a refusal is a single return statement.
int Refuse(PngFacts* facts, int result, const char* reason) {
  facts->reason = reason;
  return result;
}

// Bit depths each colour type allows, as a mask of 1 << depth.
bool DepthAllowed(int colourType, int depth) {
  unsigned long mask;
  switch (colourType) {
    case 0: mask = (1UL << 1) | (1UL << 2) | (1UL << 4) | (1UL << 8) | (1UL << 16); break;
    case 3: mask = (1UL << 1) | (1UL << 2) | (1UL << 4) | (1UL << 8); break;
    case 2: case 4: case 6: mask = (1UL << 8) | (1UL << 16); break;
    default: return false;
  }
  // The range test keeps the shift defined, since header[8] can be anything up to 255. For
  // example, depth 3 with type 0 finds bit 8 clear in the mask and is refused.
  return depth > 0 && depth <= 16 && (mask & (1UL << depth)) != 0;
}

// Samples per pixel. Types 0 and 3 give 1, since an indexed pixel is one index sample.
int Channels(int colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// a * b + c, held at ULLONG_MAX rather than wrapping.
unsigned long long MulAdd(unsigned long long a, unsigned long long b, unsigned long long c) {
  const unsigned long long top = ~0ULL;
  // a * b exceeds top exactly when a > top / b. For example, a = 2^63 and b = 2 give top / b =
  // 2^63 - 1, so the result is held at top.
  if (b != 0 && a > top / b) return top;
  unsigned long long p = a * b;
  return p > top - c ? top : p + c;
}

// What the walk has met so far, for the chunks' order.
struct Seen {
  // dataEnded becomes true once any other chunk follows an IDAT, so a later IDAT is refused.
  bool header, data, dataEnded, palette, transparency;
  unsigned long paletteEntries;
};

// Reads the rest of chunk c (its data and CRC) and checks the CRC; IHDR's
// data is kept in header. The image data is only skipped when the caller
// checks it itself. NULL, or why the chunk is refused.
const char* ReadChunkBody(PngWalk* w, const PngChunk& c, bool skipData, unsigned char* header) {
  const bool isHeader = PngChunkIs(c, "IHDR");
  // Skipping length + 4 passes both the data and the CRC, so w->pos reaches w->next and the next
  // PngNextChunk skips nothing.
  if (skipData && PngChunkIs(c, "IDAT")) {
    return PngWalkSkip(w, c.length + 4UL) ? NULL : "a chunk cut short";
  }
  // The CRC covers the type and the data.
  unsigned char block[4096];
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, c.type, 4);
  // Fixed 4 KB pieces keep memory bounded whatever length the chunk claims. PngNextChunk has
  // already found the file long enough to hold them.
  for (unsigned long left = c.length; left > 0;) {
    const unsigned long n = left < sizeof block ? left : static_cast<unsigned long>(sizeof block);
    if (!PngWalkRead(w, block, n)) return "a chunk cut short";
    // A 13-byte IHDR fits in the first piece. An IHDR of any other length leaves header zeroed,
    // and Walk refuses it.
    if (isHeader && c.length == 13) memcpy(header, block, 13);
    crc = crc32(crc, block, static_cast<uInt>(n));
    left -= n;
  }
  unsigned char stored[4];
  if (!PngWalkRead(w, stored, 4)) return "a chunk cut short";
  // crc32 may return a wider uLong, so only its low 32 bits are compared with the big-endian
  // stored value.
  return (crc & 0xFFFFFFFFUL) == PngBe32(stored) ? NULL : "a chunk's CRC is wrong";
}

// IHDR's 13 bytes into facts, checked against PNG and the caller's limits.
int TakeHeader(const unsigned char* header, const PngLimits* limits, PngFacts* facts) {
  facts->width = PngBe32(header);
  facts->height = PngBe32(header + 4);
  facts->bitDepth = header[8];
  facts->colourType = header[9];
  facts->interlace = header[12];
  // PNG caps each side at 2^31 - 1.
  if (facts->width == 0 || facts->height == 0 || facts->width > 0x7FFFFFFFUL || facts->height > 0x7FFFFFFFUL) {
    return Refuse(facts, PngDamaged, "sides out of range");
  }
  // Bytes 10 and 11 (compression and filter method) must be 0, and interlace may only be 0 (none)
  // or 1 (Adam7).
  if (!DepthAllowed(facts->colourType, facts->bitDepth) || header[10] != 0 || header[11] != 0 ||
      facts->interlace > 1) {
    return Refuse(facts, PngDamaged, "IHDR not valid");
  }
  // Both sides are at most 2^31 - 1, so their product stays below 2^62 and cannot wrap.
  if ((limits->maxWidth != 0 && facts->width > limits->maxWidth) ||
      (limits->maxHeight != 0 && facts->height > limits->maxHeight) ||
      (limits->maxPixels != 0 &&
       static_cast<unsigned long long>(facts->width) * facts->height > limits->maxPixels)) {
    return Refuse(facts, PngTooLarge, "larger than allowed");
  }
  return PngOk;
}

// Where chunk c (not IHDR, not IEND) may stand and how long it may be, after
// what seen holds; seen then holds it too.
int TakeChunk(const PngChunk& c, Seen* seen, PngFacts* facts) {
  if (PngChunkIs(c, "IDAT")) {
    // IDAT chunks must stand together: any other chunk between two of them sets dataEnded.
    if (seen->dataEnded) return Refuse(facts, PngDamaged, "IDAT chunks apart");
    if (facts->colourType == 3 && !seen->palette) return Refuse(facts, PngDamaged, "no PLTE before IDAT");
    seen->data = true;
    facts->idatBytes += c.length;
  } else if (PngChunkIs(c, "PLTE")) {
    if (seen->palette || seen->data) return Refuse(facts, PngDamaged, "PLTE out of place");
    if (facts->colourType == 0 || facts->colourType == 4) return Refuse(facts, PngDamaged, "PLTE in a grey image");
    // For example, at bit depth 2 an indexed image allows 4 entries, so a 15-byte PLTE (5 entries)
    // is refused. Types 2 and 6 allow up to 256.
    seen->paletteEntries = c.length / 3;
    if (c.length % 3 != 0 || seen->paletteEntries == 0 || seen->paletteEntries > 256 ||
        (facts->colourType == 3 && seen->paletteEntries > (1UL << facts->bitDepth))) {
      return Refuse(facts, PngDamaged, "PLTE of a wrong length");
    }
    seen->palette = true;
  } else if (PngChunkIs(c, "tRNS")) {
    // Grey needs one 2-byte sample and RGB three. An indexed image needs PLTE first and at most
    // one alpha per entry. Types 4 and 6 already carry alpha, so they are refused.
    if (seen->transparency || seen->data) return Refuse(facts, PngDamaged, "tRNS out of place");
    bool ok;
    switch (facts->colourType) {
      case 0: ok = c.length == 2; break;
      case 2: ok = c.length == 6; break;
      case 3: ok = seen->palette && c.length <= seen->paletteEntries; break;
      default: ok = false; break;
    }
    if (!ok) return Refuse(facts, PngDamaged, "tRNS of a wrong length");
    seen->transparency = true;
  } else if (c.type[0] >= 'A' && c.type[0] <= 'Z') {
    // A critical chunk no decoder here knows: it could not be shown right.
    return Refuse(facts, PngDamaged, "an unknown critical chunk");
  }
  return PngOk;
}

// Every chunk up to IEND, then what the whole file may be.
int Walk(PngWalk* w, const PngLimits* limits, unsigned long maxChunks, PngFacts* facts) {
  // A file that passes leaves reason as the empty string rather than NULL.
  memset(facts, 0, sizeof *facts);
  facts->reason = "";
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char signature[8];
  if (!PngWalkRead(w, signature, 8) || memcmp(signature, kSignature, 8) != 0) {
    return Refuse(facts, PngNotPng, "not a PNG");
  }
  Seen seen;
  memset(&seen, 0, sizeof seen);
  // chunks counts the chunk about to be read: with maxChunks 3, the fourth is refused before its
  // header is read.
  for (unsigned long chunks = 1;; ++chunks) {
    if (maxChunks != 0 && chunks > maxChunks) return Refuse(facts, PngTooLarge, "more chunks than allowed");
    PngChunk c;
    switch (PngNextChunk(w, &c)) {
      case PngChunkFound: break;
      case PngChunkNone: return Refuse(facts, PngDamaged, "cut short before IEND");
      case PngChunkBadLength: return Refuse(facts, PngDamaged, "a chunk length out of range");
      case PngChunkBadType: return Refuse(facts, PngDamaged, "a chunk type not letters");
      // Only PngChunkCut is left to reach here.
      default: return Refuse(facts, PngDamaged, "a chunk cut short");
    }
    const bool isHeader = PngChunkIs(c, "IHDR");
    if (!seen.header && !isHeader) return Refuse(facts, PngDamaged, "IHDR not first");
    if (seen.header && isHeader) return Refuse(facts, PngDamaged, "a second IHDR");
    unsigned char header[13];
    memset(header, 0, sizeof header);  // an optimised build cannot tell it is read only once filled
    // With skipDataCrcs set, IDAT bytes are skipped unread, and only their CRCs go unchecked.
    const char* damage = ReadChunkBody(w, c, limits->skipDataCrcs != 0, header);
    if (damage != NULL) return Refuse(facts, PngDamaged, damage);
    // This is set before TakeChunk runs, so the chunk that ends the IDAT run is itself checked
    // against it.
    if (seen.data && !PngChunkIs(c, "IDAT")) seen.dataEnded = true;
    int result;
    if (isHeader) {
      // IHDR's length is tested after its CRC has been verified, so a damaged IHDR is reported as
      // a CRC error first.
      if (c.length != 13) return Refuse(facts, PngDamaged, "IHDR of a wrong length");
      result = TakeHeader(header, limits, facts);
      seen.header = true;
    } else if (PngChunkIs(c, "IEND")) {
      if (c.length != 0) return Refuse(facts, PngDamaged, "IEND not empty");
      if (!seen.data) return Refuse(facts, PngDamaged, "no IDAT");
      // The break leaves w->pos just past IEND's CRC, and no byte after it is read.
      break;
    } else {
      result = TakeChunk(c, &seen, facts);
    }
    if (result != PngOk) return result;
  }
  // endBytes counts from the walk's start, the signature included.
  facts->endBytes = w->pos;
  if (limits->maxFileBytes != 0 && facts->endBytes > limits->maxFileBytes) {
    return Refuse(facts, PngTooLarge, "file larger than allowed");
  }
  if (facts->idatBytes >
      PngMaxImageData(facts->width, facts->height, facts->bitDepth, facts->colourType, facts->interlace)) {
    return Refuse(facts, PngTooMuchData, "more image data than its rows hold");
  }
  return PngOk;
}

}  // namespace

unsigned long long PngMaxImageData(unsigned long width, unsigned long height, int bitDepth, int colourType,
                                   int interlace) {
  // For example, 8-bit RGB gives 8 * 3 = 24 bits per pixel.
  const unsigned long long bits = static_cast<unsigned long long>(bitDepth) * Channels(colourType);
  // Adam7's seven passes: first column and row, and steps.
  static const int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  unsigned long long raw = 0, rows = 0;
  const int passes = interlace ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    unsigned long long w = width, h = height;
    if (interlace) {
      // A pass's width is ceil((width - x0) / dx) when width > x0, else 0. For example, width 5 in
      // pass 1 (x0 4, dx 8) gives (5 - 4 + 7) / 8 = 1 column.
      w = width > static_cast<unsigned long>(kX0[p]) ? (width - kX0[p] + kDx[p] - 1) / kDx[p] : 0;
      h = height > static_cast<unsigned long>(kY0[p]) ? (height - kY0[p] + kDy[p] - 1) / kDy[p] : 0;
    }
    if (w == 0 || h == 0) continue;  // an empty pass has no rows at all
    // One filter byte plus the row's bits rounded up to bytes. For example, w 3 at 24 bits gives 1
    // + (72 + 7) / 8 = 10.
    const unsigned long long rowBytes = 1 + (MulAdd(w, bits, 7) >> 3);
    const unsigned long long passBytes = MulAdd(rowBytes, h, 0);
    raw = passBytes > ~0ULL - raw ? ~0ULL : raw + passBytes;
    rows += h;
  }
  // The bound is raw + raw / 32 + 8 per row + 64. For a 1 x 1 8-bit RGB image, raw is 4 and rows
  // is 1, giving 4 + 0 + 8 + 64 = 76 IDAT bytes at most.
  unsigned long long bound = MulAdd(rows, 8, 64);
  bound = MulAdd(1, raw, bound);
  return MulAdd(1, raw >> 5, bound);
}

int PngCheckBufferChunks(const unsigned char* buf, unsigned long long n, const PngLimits* limits,
                         unsigned long maxChunks, PngFacts* facts) {
  PngWalk w;
  PngWalkBuffer(&w, buf, n);
  return Walk(&w, limits, maxChunks, facts);
}

int PngCheckStreamChunks(FILE* f, const PngLimits* limits, unsigned long maxChunks, PngFacts* facts) {
  memset(facts, 0, sizeof *facts);
  struct stat st;
  // The walk covers only the bytes from the stream's current position to the file's end, so that
  // size must be known from fstat.
  const off_t start = ftello(f);
  if (start < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < start) {
    return Refuse(facts, PngUnreadable, "not a regular file");
  }
  PngWalk w;
  PngWalkStream(&w, f, static_cast<unsigned long long>(st.st_size - start));
  int result = Walk(&w, limits, maxChunks, facts);
  // The seek back runs whatever Walk returned, and a failed seek replaces that result.
  if (fseeko(f, start, SEEK_SET) != 0) return Refuse(facts, PngUnreadable, "cannot seek back");
  return result;
}

int PngCheckFd(int fd, const PngLimits* limits, PngFacts* facts) {
  memset(facts, 0, sizeof *facts);
  struct stat st;
  // This has the same shape as the stream version, with the walk reading through read() and no cap
  // on the number of chunks.
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < start) {
    return Refuse(facts, PngUnreadable, "not a regular file");
  }
  PngWalk w;
  PngWalkFd(&w, fd, static_cast<unsigned long long>(st.st_size - start));
  int result = Walk(&w, limits, 0, facts);
  // lseek returns the new offset, so anything other than start means the descriptor did not
  // return.
  if (lseek(fd, start, SEEK_SET) != start) return Refuse(facts, PngUnreadable, "cannot seek back");
  return result;
}

int PngCheckBuffer(const unsigned char* buf, unsigned long long n, const PngLimits* limits, PngFacts* facts) {
  return PngCheckBufferChunks(buf, n, limits, 0, facts);
}

int PngCheckStream(FILE* f, const PngLimits* limits, PngFacts* facts) {
  return PngCheckStreamChunks(f, limits, 0, facts);
}
