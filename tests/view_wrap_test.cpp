// The viewer's lines with its half-width glyphs (data/halfwidth.dat): Latin
// words wrapped at spaces, Japanese broken by its rules, wrapping off, and a
// damaged glyph file that leaves every character full-width.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/sjis.h"
#include "viewer/half_font.h"
#include "viewer/text_layout.h"

namespace {

// Reads the whole file as raw bytes; if it cannot be opened the vector comes back empty.
std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes at most three bytes, so only code points below U+10000; Text never produces more than
// U+20AC.
void PutUtf8(unsigned cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A laid-out line as UTF-8, and the pixels from its first glyph's left to
// its last glyph's right.
std::string Text(const ViewLine& line) {
  std::string out;
  // Each glyph code is turned back into UTF-8 by its range: a Latin key minus kLatinKey is a
  // Latin-1 byte (0xE9 gives U+00E9), except that the Windows-1252 bytes 0x80, 0x8C and 0x9C
  // become U+20AC, U+0152 and U+0153; 0xA1..0xDF is half-width katakana (0xB6 gives U+FF76); below
  // 0x80 is ASCII; anything else is a Shift-JIS pair, high byte first.
  for (int i = 0; i < line.count; ++i) {
    unsigned c = line.code[i];
    if (c >= kLatinKey && c < kHalfKeys) {
      const unsigned b = c - kLatinKey;
      const unsigned cp = b == 0x80 ? 0x20AC : b == 0x8C ? 0x152 : b == 0x9C ? 0x153 : b;
      PutUtf8(cp, &out);
    } else if (c >= 0xA1 && c <= 0xDF) {
      PutUtf8(0xFF61 + c - 0xA1, &out);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char sjis[3] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF), 0};
      char utf8[8];
      SjisToUtf8(sjis, utf8, sizeof utf8);
      out += utf8;
    }
  }
  return out;
}

// Every test starts with the shipped glyph file loaded and asserts that it loads; font_ keeps its
// bytes so tests can damage copies, and TearDown drops the font so no test inherits it.
class ViewWrap : public testing::Test {
 protected:
  void SetUp() override {
    font_ = ReadBytes(std::string(ZENTORA_SOURCE_DIR) + "/data/halfwidth.dat");
    ASSERT_TRUE(LoadHalfFontBytes(font_.data(), font_.size()));
  }
  void TearDown() override { DropHalfFont(); }

  // The screen lines of text (UTF-8), lineWidth pixels each; *right gets the
  // widest line's right edge.
  std::vector<std::string> Lines(const std::string& text, int lineWidth = kLineWidth, int* right = nullptr) {
    std::vector<unsigned char> window(4096);
    TextSource src;
    EXPECT_TRUE(OpenSource(&src, -1, reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<long long>(text.size()), window.data(), window.size()));
    // Set after OpenSource so the width given here, not the default, is the one used when laying
    // out lines.
    src.lineWidth = lineWidth;
    std::vector<std::string> out;
    // Reset on each call, so the checks that reuse one variable each see only their own text, and
    // a text with no glyphs leaves 0.
    if (right != nullptr) *right = 0;
    for (long long off = src.start; off < src.size;) {
      ViewLine line;
      long long next = LayoutLine(&src, off, &line);
      EXPECT_GT(next, off);
      // Stops instead of looping forever when LayoutLine does not advance; the EXPECT_GT above
      // reports that failure.
      if (next <= off) break;
      out.push_back(Text(line));
      if (right != nullptr && line.count > 0) {
        // The right edge is the last glyph's x plus its width: in "a\tb", b stands at 48 and is 6
        // wide, giving 54.
        int r = line.x[line.count - 1] + GlyphWidth(line.code[line.count - 1]);
        if (r > *right) *right = r;
      }
      off = next;
    }
    return out;
  }

  std::vector<unsigned char> font_;
};

struct WrapCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

TEST_F(ViewWrap, LatinWrapsAtSpacesAndJapaneseByItsRules) {
  const WrapCase cases[] = {
      {"English: whole words; a word wider than a line cut where the line ends",
       "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! A word longer "
       "than any line: Pneumonoultramicroscopicsilicovolcanoconiosis-and-more-and-more, then short ones.\n",
       {"The quick brown fox jumps over the lazy dog. Pack my ", "box with five dozen liquor jugs! A word longer than ",
        "any line: Pneumonoultramicroscopicsilicovolcanoconios", "is-and-more-and-more, then short ones."}},
      {"a word as wide as a line goes down whole", "ab " + std::string(53, 'w') + " c\n",
       {"ab ", std::string(53, 'w'), "c"}},
      {"53 columns fill a line; the space after them is not carried over",
       std::string(53, 'x') + " " + std::string(10, 'y') + "\n" + std::string(54, 'z') + "\n",
       {std::string(53, 'x'), std::string(10, 'y'), std::string(53, 'z'), "z"}},
      {"spaces and the line end after a full line belong to it",
       std::string(52, 'a') + " b   \n" + "next\n",
       {std::string(52, 'a') + " ", "b   ", "next"}},
      {"a line's worth of spaces at most: a file of spaces is laid out line by line",
       std::string(53 + 1 + kLineGlyphs + 5, ' ') + "x\n",
       {std::string(53, ' '), std::string(5, ' ') + "x"}},
      {"Latin-1 and Windows-1252 letters are half-width, inside words",
       "Voil\xc3\xa0 la cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xe2\x82\xac" "5, \xc5\x92uvre na\xc3\xafve, "
       "Stra\xc3\x9f" "e \xc2\xab" "Anf\xc3\xbchrung\xc2\xbb 12\xc2\xb0" "C \xc2\xb1" "1 end\n",
       {"Voil\xc3\xa0 la cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xe2\x82\xac" "5, \xc5\x92uvre na\xc3\xafve, "
        "Stra\xc3\x9f" "e ",
        "\xc2\xab" "Anf\xc3\xbchrung\xc2\xbb 12\xc2\xb0" "C \xc2\xb1" "1 end"}},
      {"Japanese: 26 full-width a line, no closing mark at a line's start",
       "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b\xe3\x81\x8d\xe3\x81\x8f"
       "\xe3\x81\x91\xe3\x81\x93\xe3\x81\x95\xe3\x81\x97\xe3\x81\x99\xe3\x81\x9b\xe3\x81\x9d\xe3\x81\x9f"
       "\xe3\x81\xa1\xe3\x81\xa4\xe3\x81\xa6\xe3\x81\xa8\xe3\x81\xaa\xe3\x81\xab\xe3\x81\xac\xe3\x81\xad"
       "\xe3\x81\xae\xe3\x81\xaf\xe3\x80\x82\xe3\x81\xb2\n",
       {"あいうえおかきくけこさしすせそたちつてとなにぬねの", "は。ひ"}},
      {"Japanese: no small kana at a line's start, no opening bracket at its end",
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x80\x8c\xe3\x81\x84\xe3\x80\x8d\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x82\x87\xe3\x81\x86\n",
       {"あああああああああああああああああああああああああ", "「い」ああああああああああああああああああああああ", "あょう"}},
      {"mixed: a Latin word among Japanese goes down whole, with the closing mark after it",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe3\x81\xab English words "
       "\xe3\x81\x8c\xe6\xb7\xb7\xe3\x81\x96\xe3\x82\x8b\xe3\x80\x82\xe5\x8d\x8a\xe8\xa7\x92\xef\xbd\xb6"
       "\xef\xbe\x85 \xe3\x81\xa8 interoperability\xe3\x80\x82\xe7\xb5\x82\n",
       {"日本語の文に English words が混ざる。半角ｶﾅ と ", "interoperability。終"}},
      {"a half-width kana with its voiced mark is one full-width cell",
       "\xef\xbe\x83\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x80 \xef\xbe\x8a\xef\xbe\x9f\xef\xbe\x8a\xef\xbe\x9e\n",
       {"デｰﾀ パバ"}},
      {"a tab stops every 8 columns (48 pixels)", "a\tb\n", {"ab"}},
  };
  // Each case is laid out at kLineWidth and must give exactly these screen lines, line ends not
  // included.
  for (const WrapCase& c : cases) {
    EXPECT_EQ(Lines(c.text), c.lines) << c.name;
  }
}

TEST_F(ViewWrap, GlyphsStandWhereTheirWidthsPutThem) {
  // 53 half-width columns reach x 318; a voiced kana takes 12 pixels, as
  // the two half-width cells it stands for; a tab goes on to x 48.
  int right = 0;
  Lines(std::string(53, 'm') + "\n", kLineWidth, &right);
  EXPECT_EQ(right, 318);
  Lines("\xef\xbe\x83\xef\xbe\x9e" "a\n", kLineWidth, &right);
  EXPECT_EQ(right, 18);
  Lines("a\tb\n", kLineWidth, &right);
  EXPECT_EQ(right, 54);
}

TEST_F(ViewWrap, WrappingOffRunsLinesOnUpToTheWideWidth) {
  const std::string row = "| id | name       | value | note                                          | x |";
  const std::string longRow(250, 'w');
  int right = 0;
  EXPECT_EQ(Lines(row + "\n" + row + "\n", kWideLineWidth, &right), (std::vector<std::string>{row, row}));
  // Every glyph of the row is 6 pixels wide and they touch, so the widest line ends at six times
  // the row's length.
  EXPECT_EQ(right, 6 * static_cast<int>(row.size()));
  // Longer than the wide line: cut there, the rest on the next line.
  EXPECT_EQ(Lines(longRow + "\n", kWideLineWidth),
            (std::vector<std::string>{std::string(200, 'w'), std::string(50, 'w')}));
  // Wrapped, the same row takes two screen lines, cut at a space (the
  // spaces that do not fit stay, unseen, with the first).
  EXPECT_EQ(Lines(row + "\n"), (std::vector<std::string>{row.substr(0, 53), "| x |"}));
}

// A glyph file that is missing or damaged in any way gives no half-width
// glyph at all: every character full-width, 32 a line, as before it.
TEST_F(ViewWrap, ADamagedGlyphFileLeavesEveryCharacterFullWidth) {
  struct Damage {
    const char* name;
    void (*apply)(std::vector<unsigned char>*);
  };
  // Each damage changes a copy of the shipped bytes, so font_ stays intact for the next case and
  // for the reload at the end.
  const Damage damages[] = {
      {"empty", [](std::vector<unsigned char>* f) { f->clear(); }},
      {"cut short", [](std::vector<unsigned char>* f) { f->resize(f->size() - 5); }},
      {"a byte more", [](std::vector<unsigned char>* f) { f->push_back(0); }},
      {"another magic", [](std::vector<unsigned char>* f) { (*f)[3] = '2'; }},
      {"glyphs of another width", [](std::vector<unsigned char>* f) { (*f)[4] = 8; }},
      {"a pixel flipped", [](std::vector<unsigned char>* f) { (*f)[200] ^= 0x10; }},
      {"a count past the file", [](std::vector<unsigned char>* f) { (*f)[6] = 0x7F; }},
      {"keys out of order, the check sum made good",
       [](std::vector<unsigned char>* f) {
         // Swaps bytes 9 and 23, then recomputes the Adler-32 sum (modulus 65521, a starting at 1)
         // over every byte but the last four and writes it there high byte first, so the checksum
         // matches and the file can only be rejected for its key order.
         std::swap((*f)[9], (*f)[9 + 14]);
         unsigned a = 1, b = 0;
         for (size_t i = 0; i + 4 < f->size(); ++i) {
           a = (a + (*f)[i]) % 65521;
           b = (b + a) % 65521;
         }
         unsigned sum = b << 16 | a;
         for (int k = 0; k < 4; ++k) (*f)[f->size() - 4 + k] = static_cast<unsigned char>(sum >> (24 - 8 * k));
       }},
  };
  // With half-width glyphs 53 columns fit a line and all 40 x stay on one line; with full-width
  // glyphs only 32 fit, leaving 8 for a second line.
  const std::string text = std::string(40, 'x') + "\n";
  for (const Damage& d : damages) {
    std::vector<unsigned char> f = font_;
    d.apply(&f);
    EXPECT_FALSE(LoadHalfFontBytes(f.data(), f.size())) << d.name;
    // SetUp had loaded the good file, so this check also shows that a failed load leaves no
    // earlier glyphs behind.
    EXPECT_FALSE(HasHalfGlyph('x')) << d.name;
    EXPECT_EQ(Lines(text), (std::vector<std::string>{std::string(32, 'x'), std::string(8, 'x')})) << d.name;
  }
  // The file as shipped, after all that: half-width again.
  ASSERT_TRUE(LoadHalfFontBytes(font_.data(), font_.size()));
  // Loading the undamaged bytes again brings back the half-width layout, so a failed load leaves
  // nothing that blocks a later good one.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{std::string(40, 'x')}));
}

}  // namespace
