#include "display/png/png_check.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <zlib.h>

#include "display/png/png_rows.h"

namespace {

// Where the bytes come from: a buffer, a stream or a descriptor.
struct Source {
  const unsigned char* buf;
  FILE* f;
  int fd;
  unsigned long long size;  // bytes from the start of the PNG to the file's end
  unsigned long long pos;
};

// Reads exactly n bytes at src->pos. False when the file ends sooner or a
// read fails (the file may have shrunk since its size was taken).
bool Read(Source* src, unsigned char* out, unsigned long n) {
  if (n > src->size - src->pos) return false;
  if (src->buf != NULL) {
    memcpy(out, src->buf + src->pos, n);
  } else if (src->f != NULL) {
    if (fread(out, 1, n, src->f) != n) return false;
  } else {
    unsigned long done = 0;
    while (done < n) {
      ssize_t r = read(src->fd, out + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += static_cast<unsigned long>(r);
    }
  }
  src->pos += n;
  return true;
}

// Moves past n bytes at src->pos without reading them; the caller knows
// they lie within the file.
bool Skip(Source* src, unsigned long n) {
  if (n > src->size - src->pos) return false;
  if (src->buf == NULL) {
    if (src->f != NULL ? fseeko(src->f, static_cast<off_t>(n), SEEK_CUR) != 0
                       : lseek(src->fd, static_cast<off_t>(n), SEEK_CUR) < 0) {
      return false;
    }
  }
  src->pos += n;
  return true;
}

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
  return depth > 0 && depth <= 16 && (mask & (1UL << depth)) != 0;
}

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
  if (b != 0 && a > top / b) return top;
  unsigned long long p = a * b;
  return p > top - c ? top : p + c;
}

int Walk(Source* src, const PngLimits* limits, unsigned long maxChunks, PngFacts* facts) {
  memset(facts, 0, sizeof *facts);
  facts->reason = "";
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char block[4096];
  if (!Read(src, block, 8) || memcmp(block, kSignature, 8) != 0) return Refuse(facts, PngNotPng, "not a PNG");

  bool sawHeader = false, sawData = false, dataEnded = false;
  unsigned long paletteEntries = 0;
  bool sawPalette = false, sawTransparency = false;
  for (unsigned long chunks = 1;; ++chunks) {
    if (maxChunks != 0 && chunks > maxChunks) return Refuse(facts, PngTooLarge, "more chunks than allowed");
    unsigned char head[8];
    if (!Read(src, head, 8)) return Refuse(facts, PngDamaged, "cut short before IEND");
    const unsigned long len = PngBe32(head);
    const unsigned char* type = head + 4;
    if (len > 0x7FFFFFFFUL) return Refuse(facts, PngDamaged, "a chunk length out of range");
    for (int i = 0; i < 4; ++i) {
      unsigned char c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return Refuse(facts, PngDamaged, "a chunk type not letters");
    }
    if (static_cast<unsigned long long>(len) + 4 > src->size - src->pos) {
      return Refuse(facts, PngDamaged, "a chunk cut short");
    }
    const bool isHeader = memcmp(type, "IHDR", 4) == 0;
    const bool isData = memcmp(type, "IDAT", 4) == 0;
    const bool isEnd = memcmp(type, "IEND", 4) == 0;
    if (!sawHeader && !isHeader) return Refuse(facts, PngDamaged, "IHDR not first");
    if (sawHeader && isHeader) return Refuse(facts, PngDamaged, "a second IHDR");

    unsigned char header[13];
    memset(header, 0, sizeof header);  // an optimised build cannot tell it is read only once filled
    if (isData && limits->skipDataCrcs) {
      // The caller checks the image data itself: its bytes are not read.
      if (!Skip(src, len + 4UL)) return Refuse(facts, PngDamaged, "a chunk cut short");
    } else {
      // The CRC covers the type and the data; IHDR's data is kept to read.
      uLong crc = crc32(0L, Z_NULL, 0);
      crc = crc32(crc, type, 4);
      unsigned long left = len;
      while (left > 0) {
        unsigned long n = left < sizeof block ? left : static_cast<unsigned long>(sizeof block);
        if (!Read(src, block, n)) return Refuse(facts, PngDamaged, "a chunk cut short");
        if (isHeader && len == 13) memcpy(header, block, 13);
        crc = crc32(crc, block, static_cast<uInt>(n));
        left -= n;
      }
      unsigned char stored[4];
      if (!Read(src, stored, 4)) return Refuse(facts, PngDamaged, "a chunk cut short");
      if ((crc & 0xFFFFFFFFUL) != PngBe32(stored)) return Refuse(facts, PngDamaged, "a chunk's CRC is wrong");
    }

    if (sawData && !isData) dataEnded = true;
    if (isHeader) {
      if (len != 13) return Refuse(facts, PngDamaged, "IHDR of a wrong length");
      facts->width = PngBe32(header);
      facts->height = PngBe32(header + 4);
      facts->bitDepth = header[8];
      facts->colourType = header[9];
      facts->interlace = header[12];
      if (facts->width == 0 || facts->height == 0 || facts->width > 0x7FFFFFFFUL || facts->height > 0x7FFFFFFFUL) {
        return Refuse(facts, PngDamaged, "sides out of range");
      }
      if (!DepthAllowed(facts->colourType, facts->bitDepth) || header[10] != 0 || header[11] != 0 ||
          facts->interlace > 1) {
        return Refuse(facts, PngDamaged, "IHDR not valid");
      }
      if ((limits->maxWidth != 0 && facts->width > limits->maxWidth) ||
          (limits->maxHeight != 0 && facts->height > limits->maxHeight) ||
          (limits->maxPixels != 0 &&
           static_cast<unsigned long long>(facts->width) * facts->height > limits->maxPixels)) {
        return Refuse(facts, PngTooLarge, "larger than allowed");
      }
      sawHeader = true;
    } else if (isData) {
      if (dataEnded) return Refuse(facts, PngDamaged, "IDAT chunks apart");
      if (facts->colourType == 3 && !sawPalette) return Refuse(facts, PngDamaged, "no PLTE before IDAT");
      sawData = true;
      facts->idatBytes += len;
    } else if (isEnd) {
      if (len != 0) return Refuse(facts, PngDamaged, "IEND not empty");
      if (!sawData) return Refuse(facts, PngDamaged, "no IDAT");
      break;
    } else if (memcmp(type, "PLTE", 4) == 0) {
      if (sawPalette || sawData) return Refuse(facts, PngDamaged, "PLTE out of place");
      if (facts->colourType == 0 || facts->colourType == 4) return Refuse(facts, PngDamaged, "PLTE in a grey image");
      paletteEntries = len / 3;
      if (len % 3 != 0 || paletteEntries == 0 || paletteEntries > 256 ||
          (facts->colourType == 3 && paletteEntries > (1UL << facts->bitDepth))) {
        return Refuse(facts, PngDamaged, "PLTE of a wrong length");
      }
      sawPalette = true;
    } else if (memcmp(type, "tRNS", 4) == 0) {
      if (sawTransparency || sawData) return Refuse(facts, PngDamaged, "tRNS out of place");
      bool ok;
      switch (facts->colourType) {
        case 0: ok = len == 2; break;
        case 2: ok = len == 6; break;
        case 3: ok = sawPalette && len <= paletteEntries; break;
        default: ok = false; break;
      }
      if (!ok) return Refuse(facts, PngDamaged, "tRNS of a wrong length");
      sawTransparency = true;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      // A critical chunk no decoder here knows: it could not be shown right.
      return Refuse(facts, PngDamaged, "an unknown critical chunk");
    }
  }
  facts->endBytes = src->pos;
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
  const unsigned long long bits = static_cast<unsigned long long>(bitDepth) * Channels(colourType);
  // Adam7's seven passes: first column and row, and steps.
  static const int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  unsigned long long raw = 0, rows = 0;
  const int passes = interlace ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    unsigned long long w = width, h = height;
    if (interlace) {
      w = width > static_cast<unsigned long>(kX0[p]) ? (width - kX0[p] + kDx[p] - 1) / kDx[p] : 0;
      h = height > static_cast<unsigned long>(kY0[p]) ? (height - kY0[p] + kDy[p] - 1) / kDy[p] : 0;
    }
    if (w == 0 || h == 0) continue;  // an empty pass has no rows at all
    const unsigned long long rowBytes = 1 + (MulAdd(w, bits, 7) >> 3);
    const unsigned long long passBytes = MulAdd(rowBytes, h, 0);
    raw = passBytes > ~0ULL - raw ? ~0ULL : raw + passBytes;
    rows += h;
  }
  unsigned long long bound = MulAdd(rows, 8, 64);
  bound = MulAdd(1, raw, bound);
  return MulAdd(1, raw >> 5, bound);
}

int PngCheckBufferChunks(const unsigned char* buf, unsigned long long n, const PngLimits* limits,
                         unsigned long maxChunks, PngFacts* facts) {
  Source src;
  memset(&src, 0, sizeof src);
  src.buf = buf;
  src.fd = -1;
  src.size = n;
  return Walk(&src, limits, maxChunks, facts);
}

int PngCheckStreamChunks(FILE* f, const PngLimits* limits, unsigned long maxChunks, PngFacts* facts) {
  memset(facts, 0, sizeof *facts);
  struct stat st;
  const off_t start = ftello(f);
  if (start < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < start) {
    return Refuse(facts, PngUnreadable, "not a regular file");
  }
  Source src;
  memset(&src, 0, sizeof src);
  src.f = f;
  src.fd = -1;
  src.size = static_cast<unsigned long long>(st.st_size - start);
  int result = Walk(&src, limits, maxChunks, facts);
  if (fseeko(f, start, SEEK_SET) != 0) return Refuse(facts, PngUnreadable, "cannot seek back");
  return result;
}

int PngCheckFd(int fd, const PngLimits* limits, PngFacts* facts) {
  memset(facts, 0, sizeof *facts);
  struct stat st;
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < start) {
    return Refuse(facts, PngUnreadable, "not a regular file");
  }
  Source src;
  memset(&src, 0, sizeof src);
  src.fd = fd;
  src.size = static_cast<unsigned long long>(st.st_size - start);
  int result = Walk(&src, limits, 0, facts);
  if (lseek(fd, start, SEEK_SET) != start) return Refuse(facts, PngUnreadable, "cannot seek back");
  return result;
}

int PngCheckBuffer(const unsigned char* buf, unsigned long long n, const PngLimits* limits, PngFacts* facts) {
  return PngCheckBufferChunks(buf, n, limits, 0, facts);
}

int PngCheckStream(FILE* f, const PngLimits* limits, PngFacts* facts) {
  return PngCheckStreamChunks(f, limits, 0, facts);
}
