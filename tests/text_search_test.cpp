// Finding a term in a text: a table of terms in every encoding the viewer
// reads, each text written by iconv, through a window small enough that the
// search goes on piece by piece.
#include <gtest/gtest.h>
#include <iconv.h>

#include <ctype.h>

#include <string>
#include <vector>

#include "viewer/text_search.h"

namespace {

// text (UTF-8) in the encoding; false when iconv cannot write it.
bool Encode(const std::string& text, const char* encoding, std::string* out) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buf(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = buf.data();
  size_t outLeft = buf.size();
  bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  out->assign(buf.data(), o);
  return ok;
}

struct Encoding {
  const char* iconvName;
  int encoding;
  bool japanese;  // writes kana and kanji
};

const Encoding kEncodings[] = {
    {"UTF-8", kEncodingUtf8, true},         {"CP932", kEncodingSjis, true},
    {"EUC-JP", kEncodingEucJp, true},       {"ISO-2022-JP", kEncodingIso2022Jp, true},
    {"CP1252", kEncodingLatin1, false},     {"UTF-16LE", kEncodingUtf16Le, true},
    {"UTF-16BE", kEncodingUtf16Be, true},
};

// A kana whose Shift-JIS trail byte is the letter A (0x8341), a kanji whose
// EUC-JP bytes end one pair and start another, a line longer than a screen
// line, and the term's last hit at the very end.
const std::string kJapanese =
    "\xe3\x82\xa2\xe3\x82\xa4 Hello World\n"                                // アイ Hello World
    "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe3\x80\x81"  // こんにちは、
    "\xe4\xb8\x96\xe7\x95\x8c\xe3\x80\x82\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\xae"  // 世界。漢字の
    "\xe6\xa4\x9c\xe7\xb4\xa2\n"                                                // 検索
    "data: abcdefghijklmnopqrstuvwxyz0123456789 across the wrap\n"
    "the end of the world";
const std::string kLatin = "Hello World, r\xc3\xa9sum\xc3\xa9\ndata: abcdefghijklmnopqrstuvwxyz0123456789\nthe end of the world";

struct Case {
  const char* name;
  const char* term;
  const char* at;  // the text where the first hit starts (UTF-8); NULL: none
  bool japanese;   // needs kana and kanji
};

// Where `at` stands in the text as the encoding writes it: the part before
// it, written alone (ISO-2022-JP: without the escape back to ASCII that
// ends it, and past the escape into JIS X 0208 for a two-byte term).
long long Offset(const std::string& source, size_t at, const Encoding& e, const std::string& text, bool twoByte) {
  std::string before;
  Encode(source.substr(0, at), e.iconvName, &before);
  if (e.encoding == kEncodingIso2022Jp) {
    if (before.size() >= 3 && before.compare(before.size() - 3, 3, "\x1b(B") == 0) before.resize(before.size() - 3);
    if (twoByte && text.compare(before.size(), 3, "\x1b$B") == 0) before += "\x1b$B";
  }
  if (e.encoding == kEncodingUtf16Le || e.encoding == kEncodingUtf16Be) return static_cast<long long>(before.size());
  return static_cast<long long>(before.size());
}

bool Cancel(long long, void*) { return false; }

TEST(TextSearch, TermsInEveryEncoding) {
  const Case cases[] = {
      {"ASCII", "World", "World", false},
      {"ASCII letters in any case", "wORLD", "World", false},
      {"a trail byte is no letter", "a", "ata:", false},
      {"kana", "\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf", "\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf", true},
      {"kanji", "\xe6\xa4\x9c\xe7\xb4\xa2", "\xe6\xa4\x9c\xe7\xb4\xa2", true},
      {"across a screen line's wrap", "xyz0123", "xyz0123", false},
      {"at the file's end", "OF THE WORLD", "of the world", false},
      {"not found", "absent", nullptr, false},
  };
  for (const Encoding& e : kEncodings) {
    const std::string& source = e.japanese ? kJapanese : kLatin;
    std::string text;
    ASSERT_TRUE(Encode(source, e.iconvName, &text)) << e.iconvName;
    for (const Case& c : cases) {
      if (c.japanese && !e.japanese) continue;
      SearchTerm t;
      ASSERT_TRUE(MakeTerm(c.term, e.encoding, &t)) << e.iconvName << " " << c.name;
      std::vector<unsigned char> window(64);
      TextSource src;
      ASSERT_TRUE(OpenSource(&src, -1, reinterpret_cast<const unsigned char*>(text.data()),
                             static_cast<long long>(text.size()), window.data(), window.size()));
      src.encoding = e.encoding;
      long long first = kSearchNotFound, last = kSearchNotFound, second = kSearchNotFound;
      if (c.at != nullptr) {
        // The term's first and last places, ASCII letters in any case.
        std::string lower = source, term = c.term;
        for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        for (char& ch : term) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower.find(term), source.find(c.at)) << c.name;
        first = Offset(source, lower.find(term), e, text, c.japanese);
        last = Offset(source, lower.rfind(term), e, text, c.japanese);
        second = lower.find(term, lower.find(term) + 1) == std::string::npos
                     ? kSearchNotFound
                     : Offset(source, lower.find(term, lower.find(term) + 1), e, text, c.japanese);
      }
      EXPECT_EQ(SearchForward(&src, &t, src.start, nullptr, nullptr), first) << e.iconvName << ": " << c.name;
      EXPECT_EQ(SearchBackward(&src, &t, src.size, nullptr, nullptr), last) << e.iconvName << ": " << c.name;
      if (first >= 0) {
        // The next from just after the first: the second (or none).
        long long next = SearchForward(&src, &t, first + 1, nullptr, nullptr);
        EXPECT_EQ(next, second) << e.iconvName << ": " << c.name << " next";
      }
      // Cancelled between pieces: said so, whatever comes later.
      if (c.at == nullptr) {
        EXPECT_EQ(SearchForward(&src, &t, src.start, Cancel, nullptr), kSearchCancelled) << e.iconvName;
      }
    }
  }
}

// A term a text's encoding cannot write finds nothing rather than
// something else.
TEST(TextSearch, TermsAnEncodingCannotWrite) {
  SearchTerm t;
  EXPECT_FALSE(MakeTerm("", kEncodingUtf8, &t));
  EXPECT_FALSE(MakeTerm("\xe6\xbc\xa2", kEncodingLatin1, &t));            // 漢 in Windows-1252
  EXPECT_FALSE(MakeTerm("a\xe6\xbc\xa2", kEncodingIso2022Jp, &t));        // ASCII and JIS X 0208 mixed
  EXPECT_FALSE(MakeTerm("\xf0\x9f\x98\x80", kEncodingSjis, &t));          // an emoji
  EXPECT_TRUE(MakeTerm("caf\xc3\xa9", kEncodingLatin1, &t));
  EXPECT_EQ(t.length, 4);
}

// A one-byte term is looked for a word at a time: its hit at every place
// of a word and of the window's pieces, in either case, beside bytes that
// differ from it by the case bit or by one (which the word test confuses),
// and a high byte.
TEST(TextSearch, OneByteTermAtEveryPlace) {
  struct Term {
    const char* utf8;
    unsigned char plain, other;  // a byte of the text, a byte in the other case (0: none)
  };
  const Term terms[] = {{"q", 'q', 'Q'}, {"Q", 'Q', 'q'}, {"#", '#', 0}, {"\xc3\xa9", 0xE9, 0}};
  for (const Term& term : terms) {
    SearchTerm t;
    ASSERT_TRUE(MakeTerm(term.utf8, kEncodingLatin1, &t));
    for (size_t at = 0; at < 70; ++at) {
      for (int which = 0; which < 2; ++which) {
        unsigned char b = which == 0 || term.other == 0 ? term.plain : term.other;
        // Neighbours one below and one above it, and with the case bit
        // turned the other way where that is no letter of the term.
        std::vector<unsigned char> text(80);
        for (size_t i = 0; i < text.size(); ++i) {
          static const unsigned char kNear[] = {0x01, 0x02, 0x20, 0x40};
          unsigned char n = kNear[i % 4];
          text[i] = static_cast<unsigned char>(i % 3 == 0 ? term.plain - 1 : i % 3 == 1 ? term.plain + 1 : term.plain ^ n);
          if (text[i] == term.plain || (term.other != 0 && text[i] == term.other)) text[i] = '.';
        }
        text[at] = b;
        std::vector<unsigned char> window(32);
        TextSource src;
        ASSERT_TRUE(OpenSource(&src, -1, text.data(), static_cast<long long>(text.size()), window.data(),
                               window.size()));
        src.encoding = kEncodingLatin1;
        EXPECT_EQ(SearchForward(&src, &t, 0, nullptr, nullptr), static_cast<long long>(at))
            << term.utf8 << " at " << at << " case " << which;
        EXPECT_EQ(SearchForward(&src, &t, static_cast<long long>(at) + 1, nullptr, nullptr), kSearchNotFound)
            << term.utf8 << " after " << at;
      }
    }
  }
}

}  // namespace
