// The title and status rows, and the four help boxes (filer and launcher,
// Japanese and English). The texts are written in UTF-8 and converted to
// Shift-JIS at compile time.
#include "display/status_line.h"

#include <stdio.h>

#include <array>

#include "app/context.h"
#include "display/restore.h"
#include "display/sjis_literal.h"
#include "display/text.h"
#include "platform/platform.h"

namespace {

constexpr int kStatusBuf = 500;
constexpr int kTitleX = 30;
constexpr int kModelX = 220;
constexpr int kStatusX = 10;
constexpr int kStatusY = 228;
constexpr Uint32 kHelpDelayMs = 2000;

constexpr auto kTitle = sjis::Literal<16>("ZENTORA 1.3");
constexpr auto kStatusJa = sjis::Literal<64>("ページ:%d/%d ファイル:%d モード:%s");
constexpr auto kStatusEn = sjis::Literal<64>("PAGE:%d/%d FILE:%d MODE:%s");

// Filer lines are 19 full-width characters, launcher lines 20.
constexpr size_t kHelpLineBytes = 41;
using Line = std::array<char, kHelpLineBytes>;

template <size_t N>
constexpr Line L(const char (&utf8)[N]) {
  return sjis::Literal<kHelpLineBytes>(utf8);
}

constexpr Line kFilerJa[18] = {
    L("★★★★★★★★★★★★★★★★★★★"),
    L("★　ＺＥＮＴＯＲＡ　１．２　　　　　★"),
    L("★　　　　　　ファイラー　ヘルプ　　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★　　　←→：ページ切替　　　　　　★"),
    L("★　　　↑↓：ファイル選択　　　　　★"),
    L("★　　　　　　　　／メニュー選択　　★"),
    L("★　　ＨＯＭＥ／ＳＴＡＲＴ：　　　　★"),
    L("★　　　　　　　　　　ＤＩＲ切替　　★"),
    L("★　　　　Ｂ：実行／決定　　　　　　★"),
    L("★　　　　Ａ：メニュー／キャンセル　★"),
    L("★　　ＳＥＬＥＣＴ：ランチャー　　　★"),
    L("★　ＶＯＬ＋：壁紙変更　　　　　　　★"),
    L("★　　　　Ｒ：ＥＮＧＩＬＩＳＨ　　　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★　　　　ＨＡＺＥＬＭＩＮＴ　　　　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★★★★★★★★★★★★★★★★★★★"),
};

constexpr Line kFilerEn[18] = {
    L("★★★★★★★★★★★★★★★★★★★"),
    L("★　ＺＥＮＴＯＲＡ　１．２　　　　　★"),
    L("★　　　　　　ＦＩＬＥＲ　ＨＥＬＰ　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★　　←→：ＰＡＧＥ　ＣＨＡＮＧＥ　★"),
    L("★　　↑↓：ＦＩＬＥ　ＳＥＬＥＣＴ　★"),
    L("★　　　　ＭＥＮＵ　ＳＥＬＥＣＴ　　★"),
    L("★　ＨＯＭＥ／ＳＴＡＲＴ：　　　　　★"),
    L("★　　　　　　　ＤＩＲＣＨＡＮＧＥ　★"),
    L("★　　　Ｂ：ＲＵＮ／ＯＫ　　　　　　★"),
    L("★　　　Ａ：ＭＥＮＵ／ＣＡＮＣＥＬ　★"),
    L("★　ＳＥＬＥＣＴ：ＬＡＵＮＣＨＥＲ　★"),
    L("★ＶＯＬ＋：ＳＫＩＮ　　　　　　　　★"),
    L("★　　　Ｒ：日本語　　　　　　　　　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★　　　　ＨＡＺＥＬＭＩＮＴ　　　　★"),
    L("★　　　　　　　　　　　　　　　　　★"),
    L("★★★★★★★★★★★★★★★★★★★"),
};

constexpr Line kLauncherJa[16] = {
    L("★★★★★★★★★★★★★★★★★★★★"),
    L("★　ＺＥＮＴＯＲＡ　１．２　　　　　　★"),
    L("★　　　　　　ランチャー　ヘルプ　　　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★　　　←→：ページ切替　　　　　　　★"),
    L("★　　　↑↓：ファイル選択　　　　　　★"),
    L("★　　ＳＥＬＥＣＴ：ＤＩＲ切替　　　　★"),
    L("★　　　　Ｂ：起動　　　　　　　　　　★"),
    L("★　　　　Ａ：ファイラー　　　　　　　★"),
    L("★　ＨＯＭＥ／ＳＴＡＲＴ：ファイラー　★"),
    L("★　ＶＯＬ＋：壁紙変更　　　　　　　　★"),
    L("★　　　　Ｒ：ＥＮＧＩＬＩＳＨ　　　　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★　　　　　ＨＡＺＥＬＭＩＮＴ　　　　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★★★★★★★★★★★★★★★★★★★★"),
};

constexpr Line kLauncherEn[16] = {
    L("★★★★★★★★★★★★★★★★★★★★"),
    L("★　ＺＥＮＴＯＲＡ　１．２　　　　　　★"),
    L("★　　　　ＬＡＵＮＣＨＥＲ　ＨＥＬＰ　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★　　←→：ＰＡＧＥ　ＣＨＡＮＧＥ　　★"),
    L("★　　↑↓：ＦＩＬＥ　ＳＥＬＥＣＴ　　★"),
    L("★　ＳＥＬＥＣＴ：ＤＩＲＣＨＡＮＧＥ　★"),
    L("★　　　Ｂ：ＲＵＮ　　　　　　　　　　★"),
    L("★　　　Ａ：ＦＩＬＥＲ　　　　　　　　★"),
    L("★　ＨＯＭＥ／ＳＴＡＲＴ：ＦＩＬＥＲ　★"),
    L("★ＶＯＬ＋：ＳＫＩＮ　　　　　　　　　★"),
    L("★　　　Ｒ：日本語　　　　　　　　　　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★　　　　　ＨＡＺＥＬＭＩＮＴ　　　　★"),
    L("★　　　　　　　　　　　　　　　　　　★"),
    L("★★★★★★★★★★★★★★★★★★★★"),
};

template <size_t N>
constexpr bool AllOfLength(const Line (&lines)[N], size_t bytes) {
  for (const Line& l : lines) {
    if (sjis::Length(l) != bytes) return false;
  }
  return true;
}
static_assert(AllOfLength(kFilerJa, 38) && AllOfLength(kFilerEn, 38), "filer lines are 38 bytes");
static_assert(AllOfLength(kLauncherJa, 40) && AllOfLength(kLauncherEn, 40), "launcher lines are 40 bytes");

// Where a box goes and the piece of the wallpaper cleared under it. The
// cleared piece is a little smaller than the box: its right edge and lowest
// lines are drawn over what was there.
struct HelpBox {
  const Line* lines;
  int count;
  int x, y;
  int clearW, clearH;
};

constexpr HelpBox kBoxes[2][2] = {
    {{kFilerJa, 18, 65, 12, 190, 204}, {kFilerEn, 18, 65, 12, 190, 204}},
    {{kLauncherJa, 16, 60, 36, 200, 192}, {kLauncherEn, 16, 60, 36, 200, 168}},
};

}  // namespace

void DrawPageLine(int language, int page, int pages, int count, const char* mode) {
  const char* format = language == 0 ? kStatusJa.data() : language == 1 ? kStatusEn.data() : nullptr;
  if (format == nullptr) return;
  // Bounded: a long mode label is cut, not written past the buffer.
  char text[kStatusBuf];
  snprintf(text, sizeof text, format, page, pages, count, mode);
  DrawText(kStatusX, kStatusY, text);
}

void DrawStatusLine(int language, int modelFlags, int page, int pages, int count, const char* mode) {
  RestoreRow(kStatusY);
  DrawText(kTitleX, 0, kTitle.data());
  DrawPageLine(language, page, pages, count, mode);
  if (modelFlags == kModelF100) DrawText(kModelX, 0, "MODEL:F100");
  if (modelFlags == kModelF200) DrawText(kModelX, 0, "MODEL:F200");
}

void ShowHelp(int language, int mode) {
  if ((language == 0 || language == 1) && (mode == 0 || mode == 1)) {
    const HelpBox& b = kBoxes[mode][language];
    RestoreRect(b.x, b.y, b.clearW, b.clearH);
    for (int i = 0; i < b.count; ++i) DrawText(b.x, b.y + kLineHeight * i, b.lines[i].data());
  }
  plat::Flip(App.ScreenSurface);
  plat::Delay(kHelpDelayMs);
}
