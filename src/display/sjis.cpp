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

}  // namespace

size_t EncodeUtf8(unsigned cp, char* out) {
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

namespace {

// Full-width twins of the single-byte characters, by byte - 0x20 for ASCII
// and byte - 0xA0 for the half-width katakana.
const uint16_t kAsciiTwins[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A,  // space to )
    0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,                                  // * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258,  // 0-9
    0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197,                          // : ; < = > ? @
    0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269,  // A-J
    0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273,  // K-T
    0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279,                                  // U-Z
    0x816D, 0x818F, 0x816E, 0x814F, 0x8151, 0x814D,  // [ yen ] ^ _ `
    0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288, 0x8289, 0x828A,  // a-j
    0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,  // k-t
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A,                                  // u-z
    0x816F, 0x8162, 0x8170, 0x8160,                                                  // { | } ~
};
const uint16_t kKanaTwins[64] = {
    0x8140, 0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383,
    0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350,
    0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A,
    0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382,
    0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

}  // namespace

unsigned SingleByteTwin(unsigned char b) {
  if (b >= 0x20 && b <= 0x7E) return kAsciiTwins[b - 0x20];
  if (b >= 0xA0 && b <= 0xDF) return kKanaTwins[b - 0xA0];
  return 0;
}
