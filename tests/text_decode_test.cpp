// EUC-JP characters to the Shift-JIS codes of their glyphs, on both sides of
// every step of the conversion: odd and even JIS rows, rows before and from
// 0x5F (lead byte 0xDF, where the Shift-JIS lead bytes jump to 0xE0), and
// cells on both sides of 0x60 in odd rows. The codes are Python's own
// euc_jp -> shift_jis conversion of the same bytes.
#include <gtest/gtest.h>

#include "display/text.h"
#include "viewer/text_decode.h"

namespace {

struct EucCase {
  unsigned char lead, trail;
  unsigned short sjis;
};

const EucCase kEuc[] = {
    {0xA4, 0xA1, 0x829F}, {0xA4, 0xDF, 0x82DD}, {0xA4, 0xE0, 0x82DE},  // hiragana, an even row
    {0xB0, 0xA1, 0x889F}, {0xB0, 0xDF, 0x88DD}, {0xB0, 0xE0, 0x88DE}, {0xB0, 0xFE, 0x88FC},
    {0xDE, 0xA1, 0x9F9F}, {0xDE, 0xDF, 0x9FDD}, {0xDE, 0xE0, 0x9FDE}, {0xDE, 0xFE, 0x9FFC},
    // From lead byte 0xDF on, Shift-JIS lead bytes go on at 0xE0.
    {0xDF, 0xA1, 0xE040}, {0xDF, 0xDF, 0xE07E}, {0xDF, 0xE0, 0xE080}, {0xDF, 0xFE, 0xE09E},
    {0xE0, 0xA1, 0xE09F}, {0xE0, 0xDF, 0xE0DD}, {0xE0, 0xE0, 0xE0DE}, {0xE0, 0xFE, 0xE0FC},
    {0xE9, 0xA1, 0xE540}, {0xE9, 0xDF, 0xE57E}, {0xE9, 0xE0, 0xE580}, {0xE9, 0xFE, 0xE59E},
    {0xEA, 0xA1, 0xE59F}, {0xEA, 0xDF, 0xE5DD}, {0xEA, 0xE0, 0xE5DE}, {0xEA, 0xFE, 0xE5FC},
};

TEST(TextDecode, EucJpCharactersBecomeTheirShiftJisGlyphs) {
  for (const EucCase& c : kEuc) {
    SCOPED_TRACE(testing::Message() << std::hex << "EUC-JP " << +c.lead << " " << +c.trail);
    // A glyph the atlas has: otherwise the geta mark would hide the code.
    ASSERT_GE(GlyphIndex(c.sjis >> 8, c.sjis & 0xFF), 0);
    const unsigned char bytes[4] = {c.lead, c.trail, 'x', 'y'};
    TextUnit u;
    DecodeUnit(kEncodingEucJp, bytes, sizeof bytes, &u);
    EXPECT_EQ(u.kind, kUnitGlyphs);
    EXPECT_EQ(u.length, 2);
    EXPECT_EQ(u.glyphs, 1);
    EXPECT_EQ(u.code[0], c.sjis) << std::hex << u.code[0];
  }
}

}  // namespace
