// The title and status rows, and the four help boxes (filer and launcher,
// Japanese and English). The texts are written in UTF-8 and converted to
// Shift-JIS by tools/make_texts.py (src/display/texts.txt).
#include "display/status_line.h"

#include <stdio.h>

#include "app/context.h"
#include "display/restore.h"
#include "display/texts.h"
#include "display/text.h"
#include "platform/platform.h"

namespace {

const int kStatusBuf = 500;
const int kTitleX = 30;
const int kModelX = 220;
const int kStatusX = 10;
const int kStatusY = 228;
const Uint32 kHelpDelayMs = 2000;

// Where a box goes and the piece of the wallpaper cleared under it. The
// cleared piece is a little smaller than the box: its right edge and lowest
// lines are drawn over what was there.
struct HelpBox {
  const char (*lines)[41];
  int count;
  int x, y;
  int clearW, clearH;
};

const HelpBox kBoxes[2][2] = {
    {{texts::FilerHelpJa, texts::kFilerHelpJaCount, 65, 12, 190, 204},
     {texts::FilerHelpEn, texts::kFilerHelpEnCount, 65, 12, 190, 204}},
    {{texts::LauncherHelpJa, texts::kLauncherHelpJaCount, 60, 36, 200, 192},
     {texts::LauncherHelpEn, texts::kLauncherHelpEnCount, 60, 36, 200, 168}},
};

}  // namespace

void DrawPageLine(int language, int page, int pages, int count, const char* mode) {
  const char* format = language == 0 ? texts::StatusJa : language == 1 ? texts::StatusEn : NULL;
  if (format == NULL) return;
  // Bounded: a long mode label is cut, not written past the buffer.
  char text[kStatusBuf];
  snprintf(text, sizeof text, format, page, pages, count, mode);
  DrawText(kStatusX, kStatusY, text);
}

void DrawStatusLine(int language, int modelFlags, int page, int pages, int count, const char* mode) {
  RestoreRow(kStatusY);
  DrawText(kTitleX, 0, texts::Title);
  DrawPageLine(language, page, pages, count, mode);
  if (modelFlags == kModelF100) DrawText(kModelX, 0, "MODEL:F100");
  if (modelFlags == kModelF200) DrawText(kModelX, 0, "MODEL:F200");
}

void ShowHelp(int language, int mode) {
  if ((language == 0 || language == 1) && (mode == 0 || mode == 1)) {
    const HelpBox& b = kBoxes[mode][language];
    RestoreRect(b.x, b.y, b.clearW, b.clearH);
    for (int i = 0; i < b.count; ++i) DrawText(b.x, b.y + kLineHeight * i, b.lines[i]);
  }
  plat::Flip(App.ScreenSurface);
  plat::Delay(kHelpDelayMs);
}
