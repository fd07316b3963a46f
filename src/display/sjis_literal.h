// Code point -> Shift-JIS lookup, built at compile time from SjisTable, and
// the conversion of UTF-8 literals to Shift-JIS at compile time, so that the
// interface texts stay readable in the source.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

#include "display/sjis_table.h"

namespace sjis {

using Reverse = std::array<uint16_t, 0x10000>;

// Walked from the end so that, for a code point listed under several codes,
// the lowest code is written last and wins. 0 means no code: the single
// bytes that map to code point 0 never displace anything.
constexpr Reverse BuildReverse() {
  Reverse r{};
  for (int i = kSjisTableSize - 1; i >= 0; --i) {
    if (SjisTable[i].unicode < 0x10000) r[SjisTable[i].unicode] = static_cast<uint16_t>(SjisTable[i].code);
  }
  return r;
}

inline constexpr Reverse kReverse = BuildReverse();

// Never defined: reaching it while converting a literal stops the build
// (a malformed literal, a character without a code, or a too small record).
void LiteralNotConvertible();

// The UTF-8 literal u as a NUL-terminated, zero-filled Shift-JIS record of
// M bytes.
template <size_t M, size_t N>
constexpr std::array<char, M> Literal(const char (&u)[N]) {
  std::array<char, M> out{};
  size_t o = 0;
  for (size_t i = 0; i + 1 < N;) {
    unsigned b = static_cast<unsigned char>(u[i]);
    uint32_t cp = 0;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, len = 3;
    } else {
      LiteralNotConvertible();
    }
    for (size_t k = 1; k < len; ++k) {
      unsigned c = i + k + 1 < N ? static_cast<unsigned char>(u[i + k]) : 0;
      if ((c & 0xC0) != 0x80) LiteralNotConvertible();
      cp = cp << 6 | (c & 0x3F);
    }
    i += len;
    uint16_t code = kReverse[cp];
    if (code == 0) LiteralNotConvertible();
    if (code > 0xFF) {
      if (o + 2 >= M) LiteralNotConvertible();
      out[o++] = static_cast<char>(code >> 8);
      out[o++] = static_cast<char>(code & 0xFF);
    } else {
      if (o + 1 >= M) LiteralNotConvertible();
      out[o++] = static_cast<char>(code);
    }
  }
  return out;
}

// Bytes before the NUL, at compile time.
template <size_t M>
constexpr size_t Length(const std::array<char, M>& s) {
  size_t n = 0;
  while (n < M && s[n] != 0) ++n;
  return n;
}

}  // namespace sjis
