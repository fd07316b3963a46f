#include "viewer/view_screen.h"

#include <string.h>

#include "app/buttons.h"
#include "app/context.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/text.h"
#include "platform/platform.h"
#include "viewer/text_decode.h"
#include "viewer/text_layout.h"
#include "viewer/text_view.h"

namespace {

const Uint32 kMessageMs = 2500;
const Uint32 kHelpMs = 2000;
const int kHelpX = 65;
const int kHelpW = 192;  // 19 glyphs 10 pixels apart, the last one 12 wide
const int kHelpMargin = 6;

// Characters of a Shift-JIS text as the renderer steps them.
int Characters(const char* sjis) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  int n = 0;
  for (size_t i = 0; s[i] != 0; ++n) i += SingleByteTwin(s[i]) != 0 || s[i + 1] == 0 ? 1 : 2;
  return n;
}

}  // namespace

void DrawFileName(const char* path, int cutX) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != NULL ? slash + 1 : path;
  char sjis[kPathBuf];
  char utf8[kPathBuf];
  size_t n = strlen(base);
  if (n >= sizeof utf8) n = sizeof utf8 - 1;
  memcpy(utf8, base, n);
  utf8[n] = '\0';
  Utf8ToSjis(utf8, sjis);
  RestoreRow(kNameY);
  // Laid out as the page is: double-byte glyphs 12 pixels apart, so kanji
  // do not overlap; only the glyphs left of cutX are drawn. The trace holds
  // the whole name, as a text's line does.
  char traced[3 * kPathBuf];
  SjisToUtf8(sjis, traced, sizeof traced);
  plat::Trace("text\t0\t%d\t%s", kNameY, traced);
  ViewLine line;
  line.count = 0;
  int x = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis);
  size_t left = strlen(sjis);
  while (left > 0 && line.count < kLineGlyphs) {
    TextUnit u;
    DecodeUnit(kEncodingSjis, p, left, &u);
    int width = u.kind == kUnitGlyphs ? u.width : kSingleStep;
    if (x + width > cutX) break;
    for (int g = 0; g < u.glyphs && line.count < kLineGlyphs; ++g) {
      line.code[line.count] = u.code[g];
      line.x[line.count] = static_cast<short>(x + g * kSingleStep);
      line.runStart[line.count] = line.count == 0;
      ++line.count;
    }
    x += width;
    p += u.length;
    left -= static_cast<size_t>(u.length);
  }
  DrawLine(&line, kNameY, false);
}

void ShowViewerMessage(const char* path, const char* ja, const char* en) {
  const char* text = App.Language == 1 ? en : ja;
  RestoreScreen();
  DrawFileName(path, kScreenW);
  int x = (kScreenW - kTextStep * Characters(text)) / 2;
  DrawText(x < 0 ? 0 : x, kMessageY, text);
  plat::Flip(App.ScreenSurface);
  plat::Delay(kMessageMs);
}

void ShowViewerHelp(const char (*lines)[41], int count) {
  // On the text view's rows (14 + 12 k), with a margin of skin around it,
  // a whole row above: the page under it stays apart, and no row is cut.
  const int y0 = 50;
  RestoreRect(kHelpX - kHelpMargin, y0 - kLineHeight, kHelpW + 2 * kHelpMargin, kLineHeight * (count + 1));
  for (int i = 0; i < count; ++i) DrawText(kHelpX, y0 + kLineHeight * i, lines[i]);
  plat::Flip(App.ScreenSurface);
  plat::Delay(kHelpMs);
  WaitRelease(Button::Help);
}

bool RepeatFires(int* passes, bool held) {
  if (!held) {
    *passes = 0;
    return false;
  }
  // Past the first repeat the count cycles, so no hold is too long for it.
  if (*passes >= kRepeatFirst) {
    *passes = kRepeatFirst + (*passes - kRepeatFirst + 1) % kRepeatEvery;
  } else {
    ++*passes;
  }
  return *passes == 1 || *passes == kRepeatFirst;
}
