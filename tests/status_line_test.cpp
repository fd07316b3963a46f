// The message catalogue, the status line and the help boxes, read back
// through the trace (every DrawText, as UTF-8) and from the screen's pixels.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "display/messages.h"
#include "display/sjis.h"
#include "display/status_line.h"
#include "display/text.h"
#include "harness.h"
#include "platform/platform.h"

namespace {

// UTF-8 to CP932 by glibc, independent of the program's own table.
std::string Cp932(const std::string& utf8) {
  // iconv writes at most 256 bytes into out. A failed open or conversion is reported through
  // EXPECT, not by aborting, so the message still names the text.
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  char out[256];
  char* ip = &in[0];
  char* op = out;
  size_t il = in.size(), ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1)) << utf8;
  // Returns only the bytes written, from out up to where iconv left op.
  return std::string(out, op);
}

// One catalogue entry: its id and the expected text in language 0 and language 1, as UTF-8.
struct MessageCase {
  int id;
  const char* ja;
  const char* en;
};

TEST(MessageCatalogue, EveryTextInBothLanguages) {
  InitMessages();
  const MessageCase cases[] = {
      {MsgCopy, "コピー", "ＣＯＰＹ"},
      {MsgMove, "移動", "ＭＯＶＥ"},
      {MsgPaste, "貼り付け", "ＰＡＳＴＥ"},
      {MsgRename, "名前変更", "ＲＥＮＡＭＥ"},
      {MsgDelete, "削除［ファイル／ＤＩＲ］", "ＤＥＬＥＴＥ［ＦＩＬＥ／ＤＩＲ］"},
      {MsgMakeDir, "ＤＩＲ作成", "ＭＡＫＥ　ＤＩＲ"},
      {MsgFile, "ファイル", "FILE"},
      {MsgOkKey, "[決定:B]", "[OK:B]"},
      {MsgCancelKey, "[キャンセル:A]", "[CANCEL:A]"},
      {MsgCantMove, "移動できません", "CAN'T MOVE"},
      {MsgNowCopying, "コピー中", "NOW COPYING"},
      {MsgNowMoving, "移動中", "NOW MOVING"},
      {MsgCantRename, "変更できません", "CAN'T RENAME"},
      {MsgCanceled, "キャンセルしました", "CANCELED"},
      {MsgRenamed, "名前を変更しました", "RENAMED"},
      {MsgDeleteAsk, "削除しますか？[戻せません!!]", "DELETE ?[CAN'T UNDO !!]"},
      {MsgDeleted, "削除しました", "DELETED"},
      {MsgDeleteError, "削除できません", "DELETE ERROR"},
      {MsgMakeDirError, "作成できません", "MAKE DIR ERROR"},
      {MsgMakeDirDone, "作成しました", "MAKE DIR DONE"},
      {MsgPleaseWait, "お待ちください", "PLEASE WAIT"},
      {MsgCantCopy, "コピーできません", "CAN'T COPY"},
  };
  // The table must list exactly kMessageCount entries, so every id is checked in both languages.
  ASSERT_EQ(sizeof cases / sizeof cases[0], static_cast<size_t>(kMessageCount));
  for (const MessageCase& c : cases) {
    for (int l = 0; l < 2; ++l) {
      const char* text = Message(l, c.id);
      // Both sides are compared as CP932 bytes: the catalogue's stored text and glibc's conversion
      // of the expected UTF-8.
      EXPECT_EQ(std::string(text), Cp932(l == 0 ? c.ja : c.en)) << "language " << l << " id " << c.id;
      // Zero-filled records of 60 bytes, the text at most 59.
      size_t n = strlen(text);
      EXPECT_LT(n, static_cast<size_t>(kMessageBytes));
      for (size_t k = n; k < static_cast<size_t>(kMessageBytes); ++k) ASSERT_EQ(text[k], '\0') << c.id;
    }
  }
  // "ＤＥＬＥＴＥ［ＦＩＬＥ／ＤＩＲ］" has sixteen full-width characters of two bytes each, 32 bytes in all, under
  // the 59-byte limit.
  EXPECT_EQ(strlen(Message(1, MsgDelete)), 32u);
}

TEST(MessageCatalogue, OutOfRangeGivesAnEmptyText) {
  InitMessages();
  // Language 2 and language -1, and ids -1, kMessageCount and 1000, each fall outside the table.
  const int pairs[][2] = {{2, 0}, {-1, 0}, {0, -1}, {1, kMessageCount}, {0, 1000}};
  for (const auto& p : pairs) EXPECT_STREQ(Message(p[0], p[1]), "") << p[0] << "," << p[1];
}

// Two distinct 16-bit colours. After a drawing call, a pixel of kWall was restored from the
// wallpaper, and a pixel of kOld was left alone.
constexpr Uint16 kWall = 0x2945;
constexpr Uint16 kOld = 0xF81F;

// A traced, replaying process (no real sleeping, no window) with a wallpaper
// of one colour, a screen of another, and an atlas without ink, so the only
// pixels that change are the ones restored.
class StatusAndHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variables are set before plat::Init so that it starts tracing into run_.trace, which
    // Tracing() then confirms.
    run_ = harness::Make();
    harness::WriteFile(run_.pad, "-\n");
    setenv("ZENTORA_TRACE", run_.trace.c_str(), 1);
    setenv("ZENTORA_PAD", run_.pad.c_str(), 1);
    setenv("ZENTORA_ROOT", run_.root.c_str(), 1);
    char name[] = "zentora";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(plat::Init(1, argv), -1);
    ASSERT_TRUE(plat::Tracing());
    App.ScreenSurface = New(kScreenW, kScreenH, kOld);
    App.Wallpaper = New(kScreenW, kScreenH, kWall);
    App.FontAtlas = New(384, 13 * 218, 0);
    // Every atlas pixel is 0, and 0 is the colour key, so glyph blits copy nothing onto the
    // screen.
    SDL_SetColorKey(App.FontAtlas, SDL_SRCCOLORKEY, 0);
    InitMessages();
  }
  void TearDown() override {
    unsetenv("ZENTORA_TRACE");
    unsetenv("ZENTORA_PAD");
    unsetenv("ZENTORA_ROOT");
    char name[] = "zentora";
    char* argv[] = {name, nullptr};
    plat::Init(1, argv);  // tracing off again for the tests that follow
    SDL_FreeSurface(App.ScreenSurface);
    SDL_FreeSurface(App.Wallpaper);
    SDL_FreeSurface(App.FontAtlas);
    // Clearing the pointers keeps later tests from reaching freed surfaces through App.
    App.ScreenSurface = App.Wallpaper = App.FontAtlas = nullptr;
    harness::Remove(run_);
  }
  static SDL_Surface* New(int w, int h, Uint16 colour) {
    // 16 bits per pixel with 5-6-5 masks, filled with one colour, matching kWall and kOld.
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(s, nullptr, colour);
    return s;
  }
  // Trace lines written since the last call.
  std::vector<std::string> Lines() {
    // The whole trace is reread on each call, and seen_ is a byte offset into it.
    std::string all = harness::ReadFile(run_.trace);
    std::vector<std::string> out;
    size_t start = seen_;
    for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
      out.push_back(all.substr(start, nl - start));
    }
    // seen_ stops just after the last newline, so an unfinished last line is returned by a later
    // call once it is complete.
    seen_ = start;
    return out;
  }
  // pitch is in bytes, so halving it gives the row length in Uint16 pixels.
  Uint16 At(int x, int y) { return static_cast<Uint16*>(App.ScreenSurface->pixels)[y * App.ScreenSurface->pitch / 2 + x]; }
  harness::Run run_;
  size_t seen_ = 0;
};

TEST_F(StatusAndHelp, EveryDrawnTextGoesToTheTraceAsUtf8) {
  // Each DrawText gives one trace line: "text", x, y and the text as UTF-8. A two-byte Shift JIS
  // pair becomes one character and single-byte katakana stay single. Bytes without a character,
  // such as a lead byte at the end, become \x escapes.
  const std::pair<const char*, const char*> cases[] = {
      {"A\x82\xA0" "b", "text\t5\t7\tAあb"},
      {"\xB1\xDE", "text\t5\t7\tｱﾞ"},
      {"x\x09" "Ay", "text\t5\t7\tx\\x09\\x41y"},    // a control byte takes the letter
      {"\xFB\xFC\x85\x40", "text\t5\t7\t髙\\x85\\x40"},  // no glyph, but a character
      {"end\x82", "text\t5\t7\tend\\x82"},
      {"", "text\t5\t7\t"},
  };
  for (const auto& c : cases) {
    DrawText(5, 7, c.first);
    // Lines() returns only what this one call wrote, so each case must give exactly one line, the
    // empty text included.
    EXPECT_EQ(Lines(), std::vector<std::string>{c.second});
  }
}

struct StatusCase {
  const char* name;
  int language, model, page, pages, count;
  std::string mode;
  std::vector<std::string> trace;
};

TEST_F(StatusAndHelp, StatusLineFormatsAndModelLabels) {
  const std::string title = "text\t30\t0\tZENTORA 1.3";
  const std::string f100 = "text\t220\t0\tMODEL:F100", f200 = "text\t220\t0\tMODEL:F200";
  // Every call traces the title at 30,0 and, unless the language is unknown, the status at 10,228.
  // The model label at 220,0 follows only for models 3 and 12.
  const StatusCase cases[] = {
      {"english page 2 of 3", 1, 0, 2, 3, 40, "FILE", {title, "text\t10\t228\tPAGE:2/3 FILE:40 MODE:FILE"}},
      {"japanese, copy mode, F100", 0, 3, 1, 1, 5, Message(0, MsgCopy),
       {title, "text\t10\t228\tページ:1/1 ファイル:5 モード:コピー", f100}},
      {"F200", 1, 12, 1, 2, 17, Message(1, MsgMove), {title, "text\t10\t228\tPAGE:1/2 FILE:17 MODE:ＭＯＶＥ", f200}},
      {"launcher, nothing found", 1, 12, 0, 0, 0, "RUN", {title, "text\t10\t228\tPAGE:0/0 FILE:0 MODE:RUN", f200}},
      {"model 1 has no label", 1, 1, 1, 1, 1, "FILE", {title, "text\t10\t228\tPAGE:1/1 FILE:1 MODE:FILE"}},
      {"model 7 has no label", 1, 7, 1, 1, 1, "FILE", {title, "text\t10\t228\tPAGE:1/1 FILE:1 MODE:FILE"}},
      {"model 15 has no label", 1, 15, 1, 1, 1, "FILE", {title, "text\t10\t228\tPAGE:1/1 FILE:1 MODE:FILE"}},
      {"unknown language: no status text", 2, 3, 1, 1, 1, "FILE", {title, f100}},
  };
  for (const StatusCase& c : cases) {
    // The screen is refilled with kOld before each case, so the pixel checks see only this call's
    // restoring.
    SDL_FillRect(App.ScreenSurface, nullptr, kOld);
    // For example, language 1, page 2 of 3, 40 files and mode "FILE" give "PAGE:2/3 FILE:40
    // MODE:FILE".
    DrawStatusLine(c.language, c.model, c.page, c.pages, c.count, c.mode.c_str());
    EXPECT_EQ(Lines(), c.trace) << c.name;
    // The status row is restored from the wallpaper, the title row is not.
    EXPECT_EQ(At(0, 228), kWall) << c.name;
    // (319,239) is the bottom-right pixel, so the restored strip reaches the screen's edge, while
    // row 227 just above it keeps kOld.
    EXPECT_EQ(At(319, 239), kWall) << c.name;
    EXPECT_EQ(At(0, 227), kOld) << c.name;
    EXPECT_EQ(At(0, 0), kOld) << c.name;
  }
}

TEST_F(StatusAndHelp, StatusLineCutsAnOverlongModeLabel) {
  std::string label(2000, 'X');
  // With language 1 and model 0, the trace holds only the title line and the status line.
  DrawStatusLine(1, 0, 1, 1, 1, label.c_str());
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The 2000-character label is cut, so the whole status text after the "text\t10\t228\t" prefix
  // is 499 bytes.
  EXPECT_EQ(lines[1].size(), std::string("text\t10\t228\t").size() + 499);
}

// One help box: the origin of its lines, the line count, the Shift JIS bytes per line, the cleared
// rectangle's size, and sample lines by index.
struct HelpCase {
  int language, mode;
  int x, y, lines, bytes;
  int clearW, clearH;
  std::vector<std::pair<int, std::string>> samples;  // line number, text
};

TEST_F(StatusAndHelp, HelpBoxesTheirLinesAndClearedRectangles) {
  const HelpCase cases[] = {
      {0, 0, 65, 12, 18, 38, 190, 204,
       {{0, "★★★★★★★★★★★★★★★★★★★"},
        {1, "★　ＺＥＮＴＯＲＡ　１．２　　　　　★"},
        {2, "★　　　　　　ファイラー　ヘルプ　　★"},
        {6, "★　　　　　　　　／メニュー選択　　★"},
        {13, "★　　　　Ｒ：ＥＮＧＩＬＩＳＨ　　　★"},
        {17, "★★★★★★★★★★★★★★★★★★★"}}},
      {1, 0, 65, 12, 18, 38, 190, 204,
       {{2, "★　　　　　　ＦＩＬＥＲ　ＨＥＬＰ　★"},
        {8, "★　　　　　　　ＤＩＲＣＨＡＮＧＥ　★"},
        {12, "★ＶＯＬ＋：ＳＫＩＮ　　　　　　　　★"},
        {13, "★　　　Ｒ：日本語　　　　　　　　　★"}}},
      {0, 1, 60, 36, 16, 40, 200, 192,
       {{0, "★★★★★★★★★★★★★★★★★★★★"},
        {2, "★　　　　　　ランチャー　ヘルプ　　　★"},
        {9, "★　ＨＯＭＥ／ＳＴＡＲＴ：ファイラー　★"},
        {13, "★　　　　　ＨＡＺＥＬＭＩＮＴ　　　　★"}}},
      {1, 1, 60, 36, 16, 40, 200, 168,
       {{2, "★　　　　ＬＡＵＮＣＨＥＲ　ＨＥＬＰ　★"},
        {6, "★　ＳＥＬＥＣＴ：ＤＩＲＣＨＡＮＧＥ　★"},
        {7, "★　　　Ｂ：ＲＵＮ　　　　　　　　　　★"},
        {15, "★★★★★★★★★★★★★★★★★★★★"}}},
  };
  for (const HelpCase& c : cases) {
    SDL_FillRect(App.ScreenSurface, nullptr, kOld);
    ShowHelp(c.language, c.mode);
    std::vector<std::string> lines = Lines();
    std::string name = "language " + std::to_string(c.language) + " mode " + std::to_string(c.mode);
    // ShowHelp traces each line, then one flip and one "delay\t2000", hence the count of lines +
    // 2.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines + 2)) << name;
    for (int i = 0; i < c.lines; ++i) {
      std::string head = "text\t" + std::to_string(c.x) + "\t" + std::to_string(c.y + 12 * i) + "\t";
      ASSERT_EQ(lines[i].compare(0, head.size(), head), 0) << name << ": " << lines[i];
      char sjis[64];
      // Converting the traced UTF-8 back to Shift JIS measures each line's byte width. The 64-byte
      // buffer holds the 40-byte launcher lines.
      Utf8ToSjis(lines[i].c_str() + head.size(), sjis);
      EXPECT_EQ(strlen(sjis), static_cast<size_t>(c.bytes)) << name << " line " << i;
    }
    for (const auto& s : c.samples) EXPECT_EQ(lines[s.first].substr(lines[s.first].rfind('\t') + 1), s.second) << name;
    EXPECT_EQ(lines[c.lines], "flip") << name;
    EXPECT_EQ(lines[c.lines + 1], "delay\t2000") << name;
    // The cleared rectangle and nothing else.
    int x0 = c.x, y0 = c.y, x1 = c.x + c.clearW - 1, y1 = c.y + c.clearH - 1;
    EXPECT_EQ(At(x0, y0), kWall) << name;
    EXPECT_EQ(At(x1, y1), kWall) << name;
    // One pixel past each edge must still be kOld, so the cleared area is exactly clearW by
    // clearH.
    EXPECT_EQ(At(x0 - 1, y0), kOld) << name;
    EXPECT_EQ(At(x0, y0 - 1), kOld) << name;
    EXPECT_EQ(At(x1 + 1, y1), kOld) << name;
    EXPECT_EQ(At(x1, y1 + 1), kOld) << name;
  }
}

TEST_F(StatusAndHelp, HelpWithUnknownValuesOnlyPresentsAndWaits) {
  // Mode 2, language 2 and language -1 each have no help box.
  const int pairs[][2] = {{0, 2}, {2, 0}, {-1, 1}};
  for (const auto& p : pairs) {
    SDL_FillRect(App.ScreenSurface, nullptr, kOld);
    ShowHelp(p[0], p[1]);
    // The screen is still flipped and the 2000 delay still runs, with nothing drawn or cleared.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"flip", "delay\t2000"})) << p[0] << "," << p[1];
    EXPECT_EQ(At(100, 100), kOld);
  }
}

}  // namespace
