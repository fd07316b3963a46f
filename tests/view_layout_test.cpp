// The viewer's text layout without a screen: the encoding found from a
// sample, and the index of line starts across its compactions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/text_layout.h"

namespace {

// One detection case: whole tells DetectEncoding whether the bytes run to the end of the file or
// are only a sample cut from its start, and bom is the number of byte-order-mark bytes expected to
// be skipped (0, 2 or 3 in these cases).
struct Sample {
  const char* name;
  std::string bytes;
  bool whole;
  int encoding;
  int bom;
};

TEST(ViewLayout, FindsTheEncodingFromASample) {
  const std::string a = "\xe3\x81\x82";  // あ in UTF-8
  // x20 holds 20 three-byte characters (60 bytes); bad8 holds seven characters and then 0xFF, so
  // three bad8 in a row put one invalid byte after every seventh good character.
  std::string x20, bad8;
  for (int i = 0; i < 20; ++i) x20 += a;
  for (int i = 0; i < 7; ++i) bad8 += a;
  bad8 += "\xff";
  const Sample cases[] = {
      {"ASCII", "abc\n", true, kEncodingUtf8, 0},
      {"UTF-8", "x" + a + "\n", true, kEncodingUtf8, 0},
      {"byte order mark", "\xef\xbb\xbf" "abc", true, kEncodingUtf8, 3},
      {"byte order mark before Shift-JIS bytes", "\xef\xbb\xbf\x82\xa0", true, kEncodingUtf8, 3},
      {"Shift-JIS", "\x82\xa0\x82\xa2", true, kEncodingSjis, 0},
      {"a UTF-8 character cut by the end of the sample", "xy" + a.substr(0, 2), false, kEncodingUtf8, 0},
      {"the same cut at the end of the file", "xy" + a.substr(0, 2), true, kEncodingSjis, 0},
      {"a cut lead byte alone", "xy\xe3", false, kEncodingUtf8, 0},
      {"a cut sequence with a wrong byte", "xy\xe3\x41", false, kEncodingSjis, 0},
      {"an overlong form", "\xc1\x81", true, kEncodingSjis, 0},
      {"a surrogate", "\xed\xa0\x80", true, kEncodingSjis, 0},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", true, kEncodingSjis, 0},
      {"a four-byte character", "\xf0\x9f\x98\x80", true, kEncodingUtf8, 0},
      {"UTF-8 with one bad byte in 20 characters", x20 + "\xff" + x20, true, kEncodingUtf8, 0},
      {"UTF-8 cut at the end of the file", x20 + a.substr(0, 2), true, kEncodingUtf8, 0},
      {"a bad byte in every 8 characters is not UTF-8", bad8 + bad8 + bad8, true, kEncodingSjis, 0},
      {"EUC-JP", "\xa4\xa2\xa4\xa4\xb4\xc1\xbb\xfa", true, kEncodingEucJp, 0},
      {"EUC-JP half-width katakana and JIS X 0212", "\x8e\xb1\xa4\xa2\x8f\xb0\xa1", true, kEncodingEucJp, 0},
      {"EUC-JP cut by the end of the sample", "\xa4\xa2\xa4\xa4\xa4", false, kEncodingEucJp, 0},
      {"Shift-JIS hiragana is not EUC-JP", "\x82\xa0\x82\xa2\x88\x9f", true, kEncodingSjis, 0},
      {"UTF-16 LE byte order mark", std::string("\xff\xfe" "a\0", 4), true, kEncodingUtf16Le, 2},
      {"UTF-16 BE byte order mark", std::string("\xfe\xff" "\0a", 4), true, kEncodingUtf16Be, 2},
      {"ISO-2022-JP: an escape into JIS X 0208", "a \x1b$B$\"\x1b(B\n", true, kEncodingIso2022Jp, 0},
      {"ISO-2022-JP of 1978", "\x1b$@$\"\x1b(J", true, kEncodingIso2022Jp, 0},
      {"an escape to ASCII alone is ASCII", "\x1b(Babc", true, kEncodingUtf8, 0},
      // Half-width katakana in runs of even length read as EUC-JP pairs too.
      {"half-width katakana alone is Shift-JIS", "\xb6\xc0\xb6\xc5 \xc3\xde\xb0\xc0\n", true, kEncodingSjis, 0},
      {"EUC-JP hiragana in the same bytes' range", "\xa4\xb3\xa4\xb3\xa4\xc0 \xa4\xa2\xa4\xa4", true,
       kEncodingEucJp, 0},
      {"Latin-1: accented letters among ASCII", "caf\xe9 cr\xe8me br\xfbl\xe9" "e na\xefve", true, kEncodingLatin1, 0},
      {"Latin-1 that Shift-JIS would read as pairs", "f\xfcr \xfc" "ber sch\xf6n M\xe4rz", true, kEncodingLatin1, 0},
      {"Windows-1252 quotes and euro", "\x93Hi\x94 \x80 5 \x96 ok \x85", true, kEncodingLatin1, 0},
      {"one byte undefined in Windows-1252 is not it", "a\x81" "b\x8d" "c", true, kEncodingSjis, 0},
  };
  // bom starts at -1 and no case expects -1, so a case passes only if DetectEncoding writes bom,
  // including the 0 for files without a mark.
  for (const Sample& c : cases) {
    int bom = -1;
    int e = DetectEncoding(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), c.whole, &bom);
    EXPECT_EQ(e, c.encoding) << c.name;
    EXPECT_EQ(bom, c.bom) << c.name;
  }
}

// More screen lines than the index has slots: it drops every other start and
// doubles its stride, and every line is still found from its nearest start.
TEST(ViewLayout, IndexKeepsEveryLineReachableBeyondItsSlots) {
  std::string text;
  // Line i has 1 + i % 40 copies of one letter, so lengths cycle through 1..40 and the letters
  // through a..z, giving more than three times kIndexSlots lines.
  for (int i = 0; i < 3 * kIndexSlots + 77; ++i) text += std::string(1 + i % 40, 'a' + i % 26) + "\n";
  std::vector<unsigned char> window(512);
  TextSource src;
  ASSERT_TRUE(OpenSource(&src, -1, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<long long>(text.size()), window.data(), window.size()));
  static LineIndex index;
  IndexReset(&index, src.start);
  std::vector<long long> starts;
  // Each screen line's start is recorded and noted under its line number; LayoutLine with a null
  // line only returns the next start, and the ASSERT_GT stops the loop if it ever fails to move
  // forward.
  for (long long off = 0; off < src.size;) {
    starts.push_back(off);
    IndexNote(&index, starts.size() - 1, off);
    off = LayoutLine(&src, off, nullptr);
    ASSERT_GT(off, starts.back());
  }
  // With more than twice as many lines as slots, the index has to halve twice, which is why the
  // stride checked next is 4.
  ASSERT_GT(starts.size(), 2u * kIndexSlots);
  EXPECT_EQ(index.stride, 4u);
  EXPECT_LE(index.count, kIndexSlots);
  // Every 997th line is looked up: IndexNearest gives a noted line at or before k and its offset,
  // and laying out k - at lines from there must land exactly on the recorded start.
  for (size_t k = 0; k < starts.size(); k += 997) {
    unsigned long at;
    long long off;
    IndexNearest(&index, k, &at, &off);
    ASSERT_LE(at, k);
    EXPECT_LT(k - at, index.stride) << "line " << k;
    for (; at < k; ++at) off = LayoutLine(&src, off, nullptr);
    EXPECT_EQ(off, starts[k]) << "line " << k;
  }
}

}  // namespace
