// UTF-8 names to Shift-JIS for display, and Shift-JIS back to UTF-8 for the
// trace, both through the code page 932 table.
#include "display/sjis.h"

#include <stdint.h>
#include <stdio.h>

#include "display/sjis_table.h"

namespace {

// Code point -> Shift-JIS code, 0 for none. Built on first use from the code
// page table, walked from the end so that for a code point listed under several
// codes the lowest code is written last and wins; the single bytes that map to
// code point 0 never displace anything.
uint16_t g_reverse[0x10000];
bool g_reverseBuilt = false;

void BuildReverse() {
  for (int i = kSjisTableSize - 1; i >= 0; --i) {
    if (SjisTable[i].unicode < 0x10000) g_reverse[SjisTable[i].unicode] = static_cast<uint16_t>(SjisTable[i].code);
  }
  g_reverseBuilt = true;
}

}  // namespace

void Utf8ToSjis(const char* src, char* dst) {
  if (!g_reverseBuilt) BuildReverse();
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  // Output never overtakes input (at most two bytes out for two or three
  // in), so dst may even be src. Long input is converted in full.
  size_t i = 0, o = 0;
  while (s[i] != 0) {
    unsigned b = s[i];
    size_t len;
    uint32_t cp;
    if (b < 0x80) {
      cp = b, len = 1;
    } else if (b < 0xE0) {
      // Continuation bytes are not checked: a stray byte 0x80-0xBF starts a
      // two-byte character like any lead, whatever follows uses its low bits.
      cp = b & 0x1F, len = 2;
    } else if (b < 0xF0) {
      cp = b & 0x0F, len = 3;
    } else {
      cp = 0, len = 4;  // beyond U+FFFF, so beyond the table: shows nothing
    }
    size_t k = 1;
    for (; k < len && s[i + k] != 0; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    if (k < len) break;  // cut short by the terminator: nothing for it
    i += len;
    uint16_t code = len < 4 ? g_reverse[cp] : 0;
    if (code > 0xFF) {
      dst[o++] = static_cast<char>(code >> 8);
      dst[o++] = static_cast<char>(code & 0xFF);
    } else if (code != 0) {
      dst[o++] = static_cast<char>(code);
    }
  }
  dst[o] = 0;
}

namespace {

// Code point of a double-byte code, 0 when the code page has none. The
// double-byte codes follow the 256 single bytes in ascending order.
uint32_t DecodePair(unsigned code) {
  int lo = 256, hi = kSjisTableSize - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (SjisTable[mid].code == code) return SjisTable[mid].unicode;
    if (SjisTable[mid].code < code) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

// Appends n bytes if they fit with the terminator.
bool Put(char* dst, size_t cap, size_t* o, const char* bytes, size_t n) {
  if (*o + n + 1 > cap) return false;
  for (size_t k = 0; k < n; ++k) dst[(*o)++] = bytes[k];
  return true;
}

size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | cp >> 12);
  out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

}  // namespace

// Bytes are taken as the text renderer takes them: printable ASCII and
// half-width katakana alone, every other byte with the byte after it. What
// has no printable code point (control bytes, pairs outside the code page,
// a lone lead byte) is written as \xNN per byte, so a trace line never holds
// a raw tab or newline and stays valid UTF-8.
void SjisToUtf8(const char* src, char* dst, size_t cap) {
  if (cap == 0) return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  size_t i = 0, o = 0;
  while (s[i] != 0) {
    unsigned b = s[i];
    char buf[16];
    size_t n, used;
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      buf[0] = static_cast<char>(b), n = 1, used = 1;
    } else if (b >= 0xA1 && b <= 0xDF) {
      n = EncodeUtf8(0xFF61 + b - 0xA1, buf), used = 1;
    } else if (b == 0xA0 || b == '\\') {
      // A backslash of its own would read as the start of an escape.
      n = static_cast<size_t>(snprintf(buf, sizeof buf, "\\x%02X", b)), used = 1;
    } else {
      unsigned t = s[i + 1];
      uint32_t cp = t != 0 ? DecodePair(b << 8 | t) : 0;
      if (cp >= 0x20) {
        n = EncodeUtf8(cp, buf);
      } else if (t != 0) {
        n = static_cast<size_t>(snprintf(buf, sizeof buf, "\\x%02X\\x%02X", b, t));
      } else {
        n = static_cast<size_t>(snprintf(buf, sizeof buf, "\\x%02X", b));
      }
      used = t != 0 ? 2 : 1;
    }
    if (!Put(dst, cap, &o, buf, n)) break;
    i += used;
  }
  dst[o] = 0;
}

unsigned CodePointSjis(unsigned cp) {
  if (cp < 0x80) return cp;
  if (cp > 0xFFFF) return 0;
  char one[4], sjis[4];
  one[0] = static_cast<char>(cp < 0x800 ? 0xC0 | cp >> 6 : 0xE0 | cp >> 12);
  int n = 1;
  if (cp >= 0x800) one[n++] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  one[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  one[n] = '\0';
  Utf8ToSjis(one, sjis);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  return s[0] == 0 ? 0 : s[1] == 0 ? s[0] : static_cast<unsigned>(s[0]) << 8 | s[1];
}
