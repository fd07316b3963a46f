// PNG files written byte by byte in tests, so that a chunk can be cut,
// damaged or made to lie about its size: chunks with their CRC.
#pragma once

#include <zlib.h>

#include <string>

namespace pngbytes {

inline std::string Be32(unsigned long v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Length, type, data and the CRC of type and data.
inline std::string Chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), body.size());
  return Be32(data.size()) + body + Be32(crc);
}

}  // namespace pngbytes
