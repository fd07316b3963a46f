// UTF-8 names to Shift-JIS for display, checked against glibc's CP932
// decoder, and the way back that the trace uses.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <set>
#include <string>

#include "display/sjis.h"
#include "display/sjis_table.h"

namespace {

// The output is never longer than the input, since each UTF-8 character of one, two or three bytes
// becomes at most as many Shift-JIS bytes. The 0xEE fill makes bytes that Utf8ToSjis leaves
// unwritten show up in the result instead of reading as zeros, and the result stops at the first
// NUL it writes.
std::string ToSjis(const std::string& utf8) {
  std::string dst(utf8.size() + 1, '\xEE');
  Utf8ToSjis(utf8.c_str(), &dst[0]);
  return std::string(dst.c_str());
}

// Encodes only up to three bytes, so it covers the basic plane. Surrogates are encoded as they
// stand, e.g. 0xD800 gives ED A0 80. A worked case: 0x3042 gives E3, then 0x80|(0xC1&0x3F)=0x81,
// then 0x80|0x02=0x82.
std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Leads 0xF0 to 0xF9 form the user-defined area, which both the table and the glibc map leave out.
bool IsUserDefined(uint32_t code) { return code >= 0xF040 && code <= 0xF9FC; }

// Every double-byte code that glibc's CP932 decodes to one character,
// outside the user-defined area: code -> code point.
std::map<uint32_t, uint32_t> GlibcDoubleBytes() {
  std::map<uint32_t, uint32_t> out;
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc has no CP932 converter";
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  // Leads 0xA0 to 0xDF are skipped because that range holds single bytes (half-width katakana),
  // not the start of a pair.
  for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      uint32_t code = lead << 8 | trail;
      if (IsUserDefined(code)) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      uint32_t cps[4] = {};
      char* ip = in;
      char* op = reinterpret_cast<char*>(cps);
      size_t il = 2, ol = sizeof cps;
      // Resets the converter before each pair, so a failed pair leaves no state behind for the
      // next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A pair counts only if iconv used both bytes and wrote exactly one four-byte code point. A
      // pair that fails or yields two characters is left out.
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == sizeof cps - 4) {
        out[code] = cps[0];
      }
    }
  }
  iconv_close(cd);
  return out;
}

TEST(SjisTable, HoldsTheWholeCodePageInCodeOrder) {
  int doubles = 0;
  std::map<uint32_t, int> uses;
  // Each entry must have a higher code than the one before it, which proves the codes are strictly
  // ascending and unique.
  for (int i = 0; i < kSjisTableSize; ++i) {
    const SjisPair& p = SjisTable[i];
    if (i > 0) {
      EXPECT_LT(SjisTable[i - 1].code, p.code) << "at " << i;
    }
    EXPECT_FALSE(IsUserDefined(p.code)) << std::hex << p.code;
    if (p.code > 0xFF) ++doubles;
    if (p.unicode != 0) ++uses[p.unicode];
  }
  int repeated = 0;
  for (const auto& u : uses) repeated += u.second > 1;
  // 7980 entries are 256 single-byte slots plus 7724 double-byte codes. 396 code points are
  // reached from more than one code.
  EXPECT_EQ(kSjisTableSize, 7980);
  EXPECT_EQ(doubles, 7724);
  EXPECT_EQ(repeated, 396);
  for (int b = 0; b < 256; ++b) {
    // Bytes below 0x80 map to themselves. Bytes 0xA1 to 0xDF map to half-width katakana, e.g. 0xB1
    // gives 0xFF61+0x10=0xFF71. Any other byte maps to 0, meaning no character.
    uint32_t want = b < 0x80 ? b : (b >= 0xA1 && b <= 0xDF) ? 0xFF61 + b - 0xA1 : 0;
    EXPECT_EQ(SjisTable[b].code, static_cast<uint32_t>(b));
    EXPECT_EQ(SjisTable[b].unicode, want) << "byte " << b;
  }
}

TEST(SjisTable, DoubleBytesAreGlibcsCp932) {
  std::map<uint32_t, uint32_t> glibc = GlibcDoubleBytes();
  std::map<uint32_t, uint32_t> ours;
  // Entries from index 256 on are the double-byte codes, matching the 256 single-byte slots
  // checked above.
  for (int i = 256; i < kSjisTableSize; ++i) ours[SjisTable[i].code] = SjisTable[i].unicode;
  EXPECT_EQ(ours, glibc);
  // The code page's own choices where it leaves the plain JIS mapping.
  const std::pair<uint32_t, uint32_t> choices[] = {{0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D},
                                                  {0x8191, 0xFFE0}, {0x8192, 0xFFE1}, {0x81CA, 0xFFE2}};
  for (const auto& c : choices) EXPECT_EQ(ours[c.first], c.second) << std::hex << c.first;
}

// Every code point of the basic plane converts to the lowest code glibc
// decodes to it (the single bytes by their own rule), or to nothing.
TEST(Utf8ToSjis, EveryBasicPlaneCodePointMatchesTheCodec) {
  // emplace keeps the first code inserted for a code point. The single bytes go in first and so
  // win over pairs, and pairs arrive in ascending code order. Code point 0 is left out, since NUL
  // would end the string.
  std::map<uint32_t, uint32_t> lowest;
  for (uint32_t b = 1; b < 0x80; ++b) lowest[b] = b;
  for (uint32_t b = 0xA1; b <= 0xDF; ++b) lowest[0xFF61 + b - 0xA1] = b;
  for (const auto& c : GlibcDoubleBytes()) lowest.emplace(c.second, c.first);  // map order: lowest first
  int mismatches = 0;
  for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    std::string want;
    auto it = lowest.find(cp);
    if (it != lowest.end()) {
      if (it->second > 0xFF) want += static_cast<char>(it->second >> 8);
      want += static_cast<char>(it->second & 0xFF);
    }
    std::string got = ToSjis(Utf8(cp));
    // Only the first ten mismatches are reported, and the total is checked below.
    if (got != want && ++mismatches <= 10) ADD_FAILURE() << "U+" << std::hex << cp;
  }
  EXPECT_EQ(mismatches, 0);
}

struct ConvertCase {
  const char* name;
  std::string utf8;
  std::string sjis;
};

TEST(Utf8ToSjis, NamesAndMalformedInput) {
  const ConvertCase cases[] = {
      {"ascii passes", "abc", "abc"},
      {"empty", "", ""},
      {"hiragana", "\xE3\x81\x82", "\x82\xA0"},
      {"katakana and ascii", "ファイル.txt", "\x83\x74\x83\x40\x83\x43\x83\x8B.txt"},
      {"full-width tilde", "\xEF\xBD\x9E", "\x81\x60"},
      {"wave dash has no code", "\xE3\x80\x9C", ""},
      {"half-width katakana is one byte", "\xEF\xBD\xB1", "\xB1"},
      {"accented letter dropped, rest kept", "caf\xC3\xA9!", "caf!"},
      {"yen sign and not sign dropped", "\xC2\xA5\xC2\xAC", ""},
      {"backslash", "\\", "\\"},
      {"because: one code only", "\xE2\x88\xB5", "\x81\xE6"},
      {"full-width not sign: lowest code", "\xEF\xBF\xA2", "\x81\xCA"},
      {"roman numeral one: NEC row", "\xE2\x85\xA0", "\x87\x54"},
      {"small roman one: NEC-selected", "\xE2\x85\xB0", "\xEE\xEF"},
      {"overlong A", "\xC1\x81", "A"},
      {"overlong NUL gives nothing", "\xC0\x80z", "z"},
      {"four-byte character skipped", "a\xF0\x9F\x98\x80z", "az"},
      {"four-byte lead cut short", "a\xF0\x9F", "a"},
      {"three-byte cut short", "a\xE3\x81", "a"},
      {"two-byte cut short", "a\xC3", "a"},
      {"stray continuation byte takes the next byte", "\x80\x41z", "\x01z"},
      {"surrogate has no code", "\xED\xA0\x80", ""},
  };
  for (const ConvertCase& c : cases) EXPECT_EQ(ToSjis(c.utf8), c.sjis) << c.name;
}

TEST(Utf8ToSjis, LongPathsConvertInFullAndInPlace) {
  std::string utf8 = "/mnt/sd";
  std::string sjis = "/mnt/sd";
  // 7 + 160×3 = 487 UTF-8 bytes in, and 7 + 160×2 = 327 Shift-JIS bytes out.
  for (int i = 0; i < 160; ++i) {  // 487 bytes, far beyond 130 characters
    utf8 += "\xE3\x81\x82";
    sjis += "\x82\xA0";
  }
  EXPECT_EQ(ToSjis(utf8), sjis);
  char buf[500];
  snprintf(buf, sizeof buf, "%s", utf8.c_str());
  // Converting within one buffer works because the write position never passes the read position:
  // each three-byte character becomes two bytes.
  Utf8ToSjis(buf, buf);
  EXPECT_EQ(std::string(buf), sjis);
}

TEST(SjisToUtf8, ReadsBytesAsTheRendererDoes) {
  const ConvertCase cases[] = {
      {"ascii", "A b", "A b"},
      {"double byte", "\x82\xA0\x8B\x4E", "あ起"},
      {"half-width katakana", "\xB1\xDF", "ｱﾟ"},
      {"control byte takes the next", "\x09" "A", "\\x09\\x41"},
      {"pair outside the code page", "\x85\x40", "\\x85\\x40"},
      {"lone lead byte", "x\x82", "x\\x82"},
      {"byte A0", "\xA0", "\\xA0"},
      {"backslash, which starts an escape", "a\\x41", "a\\x5Cx41"},
      {"IBM extension kanji", "\xFB\xFC", "\xE9\xAB\x99"},
  };
  for (const ConvertCase& c : cases) {
    char out[64];
    // Here the utf8 field holds the Shift-JIS input and sjis holds the expected UTF-8. Bytes that
    // are not decoded come out as \xNN escapes.
    SjisToUtf8(c.utf8.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.sjis) << c.name;
  }
}

TEST(SjisToUtf8, RoundTripsEveryConvertibleCodePoint) {
  // Starts at 0x20 so the control bytes, which are written as escapes, are not expected to
  // round-trip.
  for (int i = 0x20; i < kSjisTableSize; ++i) {
    const SjisPair& p = SjisTable[i];
    if (p.unicode < 0x20 || p.unicode == 0x7F) continue;  // controls and bytes without a character
    if (p.code == '\\') continue;                          // escaped: it would start an escape
    char sj[3] = {};
    if (p.code > 0xFF) {
      sj[0] = static_cast<char>(p.code >> 8), sj[1] = static_cast<char>(p.code & 0xFF);
    } else {
      sj[0] = static_cast<char>(p.code);
    }
    char out[8];
    SjisToUtf8(sj, out, sizeof out);
    ASSERT_EQ(std::string(out), Utf8(p.unicode)) << std::hex << p.code;
  }
}

TEST(SjisToUtf8, CutsAtACharacterWhenTheBufferIsFull) {
  // Five bytes hold one three-byte character plus the NUL. The second character would need three
  // more bytes, so the output stops after the first one rather than writing part of a character.
  char out[5];
  SjisToUtf8("\x82\xA0\x82\xA2", out, sizeof out);  // two 3-byte characters
  EXPECT_EQ(std::string(out), "あ");
  // A one-byte buffer has room only for the terminator, so it must overwrite the 'x' with NUL.
  char one[1] = {'x'};
  SjisToUtf8("abc", one, sizeof one);
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
