// Header readers for the four formats the viewer shows. Each finds the sizes
// exactly where SDL_image's decoder takes them from (the first frame of a
// GIF, not its logical screen; the first frame header of a JPEG, past any
// thumbnail in its metadata), so what is checked is what would be decoded.
#include "viewer/picture_header.h"

#include <string.h>

#include "display/png/png_rows.h"

namespace {

bool ReadFully(FILE* f, unsigned char* buf, size_t n) { return fread(buf, 1, n, f) == n; }

unsigned Be16(const unsigned char* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }
unsigned Le16(const unsigned char* p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }
unsigned long Le32(const unsigned char* p) {
  return p[0] | (static_cast<unsigned long>(p[1]) << 8) | (static_cast<unsigned long>(p[2]) << 16) |
         (static_cast<unsigned long>(p[3]) << 24);
}

// Skips n bytes forwards; false at the end of the file.
bool Skip(FILE* f, unsigned long n) {
  // Read rather than seek: a seek past the end succeeds, and a segment
  // running past the end is a broken file.
  unsigned char buf[512];
  while (n > 0) {
    size_t step = n < sizeof buf ? static_cast<size_t>(n) : sizeof buf;
    if (!ReadFully(f, buf, step)) return false;
    n -= step;
  }
  return true;
}

// --- PNG: the IHDR chunk, which must come first, and whether a tRNS chunk
// comes before the image data (SDL_image then adds an alpha channel).
int ReadPng(FILE* f, PictureHeader* out, unsigned char* b) {
  // b holds the 8-byte signature; then the chunk's length, type, sizes,
  // depth, colour type, compression, filter and interlace.
  if (!ReadFully(f, b + 8, 21)) return HeaderBroken;
  if (PngBe32(b + 8) != 13 || memcmp(b + 12, "IHDR", 4) != 0) return HeaderBroken;
  unsigned long w = PngBe32(b + 16), h = PngBe32(b + 20);
  int depth = b[24], type = b[25];
  if (w == 0 || h == 0 || w > 0x7FFFFFFFul || h > 0x7FFFFFFFul) return HeaderBroken;
  bool depthOk;
  switch (type) {
    case 0: depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2: case 4: case 6: depthOk = depth == 8 || depth == 16; break;
    default: depthOk = false;
  }
  if (!depthOk) return HeaderBroken;
  static const int kBytes[7] = {1, 0, 3, 1, 4, 0, 4};
  int bytes = kBytes[type];
  // The chunks up to the image data: a tRNS among them may make the decoded
  // picture RGBA. The IHDR's CRC is skipped first.
  if (!Skip(f, 4)) return HeaderBroken;
  for (;;) {
    unsigned char chunk[8];
    if (!ReadFully(f, chunk, 8)) return HeaderBroken;
    if (memcmp(chunk + 4, "IDAT", 4) == 0 || memcmp(chunk + 4, "IEND", 4) == 0) break;
    if (memcmp(chunk + 4, "tRNS", 4) == 0) {
      bytes = 4;
      break;
    }
    unsigned long len = PngBe32(chunk);
    if (len > 0x7FFFFFFFul || !Skip(f, len + 4)) return HeaderBroken;
  }
  out->format = PicturePng;
  out->width = static_cast<long>(w);
  out->height = static_cast<long>(h);
  out->bytesPerPixel = bytes;
  out->workBytes = 0;
  return HeaderOk;
}

// --- JPEG: the markers up to the first scan. The frame header gives the
// sizes; the first scan header tells whether the decoder must hold every
// coefficient of the picture (progressive, or components in scans of their
// own), which costs more than the decoded picture itself.
bool IsFrameMarker(int m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

long long CoefficientBytes(long w, long h, int count, const unsigned char* comps) {
  int hmax = 1, vmax = 1;
  for (int i = 0; i < count; ++i) {
    int hs = comps[3 * i + 1] >> 4, vs = comps[3 * i + 1] & 15;
    if (hs > hmax) hmax = hs;
    if (vs > vmax) vmax = vs;
  }
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    int hs = comps[3 * i + 1] >> 4, vs = comps[3 * i + 1] & 15;
    long long bw = (static_cast<long long>(w) * hs + 8 * hmax - 1) / (8 * hmax);
    long long bh = (static_cast<long long>(h) * vs + 8 * vmax - 1) / (8 * vmax);
    bw = (bw + hs - 1) / hs * hs;
    bh = (bh + vs - 1) / vs * vs;
    total += bw * bh * 128;  // 64 coefficients of 2 bytes a block
  }
  return total;
}

int ReadJpeg(FILE* f, PictureHeader* out) {
  bool haveFrame = false, progressive = false, dcOnly = false;
  unsigned char frame[3 + 3 * 255];
  int count = 0;
  long w = 0, h = 0;
  for (;;) {
    // A marker is 0xFF (any number of them) and a code; the decoder passes
    // over stray bytes before it, and so does this.
    int c = fgetc(f);
    if (c == EOF) return HeaderBroken;
    if (c != 0xFF) continue;
    do c = fgetc(f);
    while (c == 0xFF);
    if (c == EOF) return HeaderBroken;
    if (c == 0 || (c >= 0xD0 && c <= 0xD7) || c == 0x01) continue;  // no segment
    if (c == 0xD8 || c == 0xD9) return HeaderBroken;  // a second start, or the end before a scan
    unsigned char len[2];
    if (!ReadFully(f, len, 2) || Be16(len) < 2) return HeaderBroken;
    unsigned long body = Be16(len) - 2;
    if (IsFrameMarker(c)) {
      if (haveFrame || body < 6) return HeaderBroken;
      unsigned char b[6];
      if (!ReadFully(f, b, 6)) return HeaderBroken;
      h = static_cast<long>(Be16(b + 1));
      w = static_cast<long>(Be16(b + 3));
      count = b[5];
      if (w == 0 || h == 0 || count == 0 || body != 6ul + 3ul * count) return HeaderBroken;
      if (!ReadFully(f, frame, 3 * count)) return HeaderBroken;
      for (int i = 0; i < count; ++i) {
        int hs = frame[3 * i + 1] >> 4, vs = frame[3 * i + 1] & 15;
        if (hs < 1 || hs > 4 || vs < 1 || vs > 4) return HeaderBroken;
      }
      progressive = c == 0xC2 || c == 0xC6 || c == 0xCA || c == 0xCE;
      // What the DC-only decoder takes: Huffman, 8 bits, grey or three.
      dcOnly = c == 0xC2 && b[0] == 8 && (count == 1 || count == 3);
      haveFrame = true;
      continue;
    }
    if (c == 0xDA) {
      if (!haveFrame) return HeaderBroken;
      int inScan = fgetc(f);
      if (inScan == EOF) return HeaderBroken;
      out->format = PictureJpeg;
      out->width = w;
      out->height = h;
      out->bytesPerPixel = count == 4 ? 4 : 3;  // CMYK is decoded to 32 bits, the rest to RGB
      out->workBytes = 0;
      if (progressive || inScan < count) {
        // Counted for every size (at most 65535 x 65535 x 4 x 16 x 128
        // bytes, within a long long): a JPEG decoded at a reduced scale may
        // be wider than the longest side, but its coefficients are whole.
        long long bytes = CoefficientBytes(w, h, count, frame);
        out->workBytes = bytes > 0x7FFFFFFFLL ? 0x7FFFFFFFL : static_cast<long>(bytes);
      }
      if (dcOnly) {
        int hs[3], vs[3];
        for (int i = 0; i < count; ++i) {
          hs[i] = frame[3 * i + 1] >> 4;
          vs[i] = frame[3 * i + 1] & 15;
        }
        long long bytes = DcBytes(w, h, count, hs, vs);
        out->dcBytes = bytes > 0x7FFFFFFFLL ? 0x7FFFFFFFL : static_cast<long>(bytes);
      }
      return HeaderOk;
    }
    if (!Skip(f, body)) return HeaderBroken;
  }
}

// --- BMP: the file header and the size, depth and compression of the info
// header (the short OS/2 one has 16-bit sizes).
int ReadBmp(FILE* f, PictureHeader* out, unsigned char* b) {
  // b holds the first 4 bytes; the file header runs to 14, the info
  // header's own size is at 14.
  if (!ReadFully(f, b + 4, 14)) return HeaderBroken;
  unsigned long size = Le32(b + 14);
  long w, h;
  unsigned bits;
  unsigned long compression = 0;
  if (size == 12) {
    if (!ReadFully(f, b + 18, 8)) return HeaderBroken;
    w = static_cast<long>(Le16(b + 18));
    h = static_cast<long>(Le16(b + 20));
    bits = Le16(b + 24);
  } else if (size >= 16) {
    if (!ReadFully(f, b + 18, 12)) return HeaderBroken;
    // Signed 32-bit sizes; a negative height is a picture stored top down.
    w = static_cast<long>(static_cast<int>(static_cast<unsigned>(Le32(b + 18))));
    h = static_cast<long>(static_cast<int>(static_cast<unsigned>(Le32(b + 22))));
    bits = Le16(b + 28);
    if (size >= 20) {
      if (!ReadFully(f, b + 30, 4)) return HeaderBroken;
      compression = Le32(b + 30);
    }
  } else {
    return HeaderBroken;
  }
  if (h < 0) {
    if (h == -2147483647L - 1) return HeaderBroken;
    h = -h;
  }
  if (w <= 0 || h == 0) return HeaderBroken;
  int bytes;
  switch (bits) {
    case 1: case 4: case 8: bytes = 1; break;  // smaller depths are widened to 8 bits
    case 15: case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; break;
    default: return HeaderBroken;
  }
  if (compression > 3) return HeaderBroken;  // JPEG or PNG inside: not decoded
  out->format = PictureBmp;
  out->width = w;
  out->height = h;
  out->bytesPerPixel = bytes;
  out->workBytes = 0;
  return HeaderOk;
}

// --- GIF: the first image descriptor, past the colour table and any
// extension blocks. The decoder makes the picture the size of that frame.
int ReadGif(FILE* f, PictureHeader* out, unsigned char* b) {
  // b holds "GIF8"; then the version's rest and the logical screen.
  if (!ReadFully(f, b + 4, 9)) return HeaderBroken;
  if (memcmp(b + 3, "87a", 3) != 0 && memcmp(b + 3, "89a", 3) != 0) return HeaderBroken;
  if ((b[10] & 0x80) != 0 && !Skip(f, 3ul << ((b[10] & 7) + 1))) return HeaderBroken;
  for (;;) {
    int c = fgetc(f);
    if (c == EOF || c == ';') return HeaderBroken;  // no frame at all
    if (c == '!') {
      if (fgetc(f) == EOF) return HeaderBroken;  // the extension's label
      for (;;) {
        int n = fgetc(f);
        if (n == EOF) return HeaderBroken;
        if (n == 0) break;
        if (!Skip(f, static_cast<unsigned long>(n))) return HeaderBroken;
      }
      continue;
    }
    if (c != ',') continue;  // the decoder passes over stray bytes too
    unsigned char d[9];
    if (!ReadFully(f, d, 9)) return HeaderBroken;
    long w = static_cast<long>(Le16(d + 4)), h = static_cast<long>(Le16(d + 6));
    if (w == 0 || h == 0) return HeaderBroken;
    // The frame's LZW code size, past its own colour table: 2 to 8 bits
    // (1 from some encoders). SDL_image's decoder loops for ever on larger
    // ones, so they are refused here.
    if ((d[8] & 0x80) != 0 && !Skip(f, 3ul << ((d[8] & 7) + 1))) return HeaderBroken;
    int code = fgetc(f);
    if (code == EOF || code < 1 || code > 8) return HeaderBroken;
    out->format = PictureGif;
    out->width = w;
    out->height = h;
    out->bytesPerPixel = 1;
    out->workBytes = 0;
    return HeaderOk;
  }
}

}  // namespace

int ReadPictureHeader(FILE* f, PictureHeader* out) {
  memset(out, 0, sizeof *out);
  unsigned char b[40];
  size_t got = fread(b, 1, 4, f);
  if (got >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    // The markers start right after the start marker.
    if (got < 4 || fseek(f, 2, SEEK_SET) != 0) return HeaderBroken;
    return ReadJpeg(f, out);
  }
  if (got >= 2 && b[0] == 'B' && b[1] == 'M') return got == 4 ? ReadBmp(f, out, b) : HeaderBroken;
  if (got < 4) return HeaderUnknown;
  if (memcmp(b, "GIF8", 4) == 0) return ReadGif(f, out, b);
  if (memcmp(b, "\x89PNG", 4) == 0) {
    if (!ReadFully(f, b + 4, 4) || memcmp(b + 4, "\r\n\x1a\n", 4) != 0) return HeaderBroken;
    return ReadPng(f, out, b);
  }
  return HeaderUnknown;
}

long PictureBytes(const PictureHeader& h) {
  if (h.width <= 0 || h.height <= 0 || h.width > kPictureMaxSide || h.height > kPictureMaxSide) return -1;
  // At most 16000 x 16000 x 4 bytes: within a long only on 64 bits, so the
  // sum is made in long long and kept below what a 32-bit long holds.
  // SDL pads every row of a surface to 4 bytes.
  long long row = (static_cast<long long>(h.width) * h.bytesPerPixel + 3) / 4 * 4;
  long long bytes = row * h.height + h.workBytes;
  return bytes > 0x7FFFFFFFLL ? -1 : static_cast<long>(bytes);
}

bool PictureFits(const PictureHeader& h) {
  long bytes = PictureBytes(h);
  return bytes >= 0 && bytes <= kPictureBudget;
}

const char* PictureFormatName(int format) {
  switch (format) {
    case PicturePng: return "png";
    case PictureJpeg: return "jpeg";
    case PictureBmp: return "bmp";
    case PictureGif: return "gif";
    default: return "unknown";
  }
}

long long DcBytes(long width, long height, int count, const int* hs, const int* vs) {
  int hmax = 1, vmax = 1;
  for (int i = 0; i < count; ++i) {
    if (hs[i] > hmax) hmax = hs[i];
    if (vs[i] > vmax) vmax = vs[i];
  }
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    long long bw = count == 1 ? (width + 7) / 8 : (width + 8 * hmax - 1) / (8 * hmax) * hs[i];
    long long bh = count == 1 ? (height + 7) / 8 : (height + 8 * vmax - 1) / (8 * vmax) * vs[i];
    total += bw * bh * 2;
  }
  return total;
}
