// Launcher mode: the programs below one storage root in pages of 16, the icon
// of the one under the cursor, B to run it; Select moves to the second root
// and from there back to the filer.
#include "launcher/launcher_loop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL/SDL_image.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/regular_file.h"
#include "app/settings.h"
#include "display/font_atlas.h"
#include "display/png/png_load.h"
#include "display/restore.h"
#include "display/texts.h"
#include "display/sjis.h"
#include "display/status_line.h"
#include "display/text.h"
#include "launch/open_file.h"
#include "launcher/program_scan.h"
#include "display/skins.h"
#include "platform/platform.h"

namespace {

// Shift-JIS texts of the launcher.
const char* const kHeaderFormat[2] = {texts::LauncherHeaderJa, "RUN:%s"};
const char* const kModeWord[2] = {texts::LauncherModeWordJa, "RUN"};
const char* const kNoPrograms[2] = {texts::NoProgramsJa, "GPE/GPU FILE NOT FOUND"};

const int kHelpLauncher = 1;
const int kListY = 36;
const int kNameX = 12;
const int kEdgeX = 312;  // the glyph landing here would wrap: erased
const int kIconX = 180;
const int kIconSize = 32;
// An icon shows 32 x 32 pixels; up to 256 x 256 is taken (256 KB decoded).
const PngLimits kIconLimits = {256, 256, 256UL * 256, 1UL << 20, 0};
const Uint32 kEmptyMessageMs = 2500;

struct LauncherRoot {
  const char* path;   // what is scanned, no trailing '/'
  const char* label;  // what the header shows
  int drop;           // bytes of the root cut from the front of every name
};

LauncherRoot RootOf(int index, int modelFlags) {
  static const LauncherRoot kSd = {"/mnt/sd", "/mnt/sd/", 7};
  static const LauncherRoot kGames = {"/usr/games", "/usr/games/", 10};
  static const LauncherRoot kNand = {"/mnt/nand", "/mnt/nand/", 9};
  if (index == 0) return kSd;
  if (modelFlags == kModelF200) return kGames;
  return kNand;
}

// The paging of one run of the launcher, with the meanings the browse loop
// gives the same names. Local to the run: the filer's page, cursor and list
// in AppContext must come back from the launcher as they were.
struct Paging {
  int PageIndex;
  int LastPage;
  int RowsOnPage;
  int CursorRow;
  int SelectedIndex;
  int RedrawState;  // 0 nothing, 1 full redraw wanted, 2 cursor moved
};

// The language indexes the launcher's own texts; anything but 1 reads as 0.
int Lang(int language) { return language == 1 ? 1 : 0; }

int RowsOn(int page, int lastPage, int count) {
  if (page < lastPage) return kPageRows;
  int rest = count % kPageRows;
  return rest == 0 ? kPageRows : rest;
}

int RowY(int row) { return kListY + kLineHeight * row; }

void DrawHeader(int language, const char* fill) {
  char header[kPathBuf + 16];
  snprintf(header, sizeof header, kHeaderFormat[Lang(language)], fill);
  DrawText(10, 24, header);
}

void DrawPage(const Paging* pg, int language, int modelFlags, const LauncherRoot& root) {
  const int count = App.FileScanCount;
  for (int k = 0; k < pg->RowsOnPage; ++k) {
    const int y = RowY(k);
    char name[kSlot];
    Utf8ToSjis(App.FileScanTable[kPageRows * pg->PageIndex + k], name);
    // The root is plain ASCII: its bytes are the same after conversion.
    size_t len = strlen(name);
    const char* shown = len >= static_cast<size_t>(root.drop) ? name + root.drop : name + len;
    // One row per name: what reached the edge or wrapped below is erased
    // (a name of at most 129 bytes wraps onto three lines at most), so it is
    // not drawn; the next row is drawn after this erasing. Of the next row's
    // band only its top line holds anything of this row (the glyphs' lowest
    // line): the rest is the Wallpaper (the screen was restored whole before)
    // or, when the language changed, the same name drawn before, which the
    // next row draws again.
    DrawTextCut(kNameX, y, shown, kEdgeX);
    RestoreCell(kEdgeX, y);
    RestoreRect(0, y + 12, kScreenW, kCellH - kLineHeight);
    // With nothing drawn on wrapped lines, the two rows below that are
    // erased again by the next rows before they draw; the last row erases
    // all three below it.
    if (k == pg->RowsOnPage - 1) {
      RestoreRow(y + 24);
      RestoreRow(y + 36);
    }
  }
  DrawStatusLine(language, modelFlags, pg->PageIndex + 1, pg->LastPage + 1, count, kModeWord[Lang(language)]);
  RestoreRow(24);
  DrawHeader(language, root.label);
}

// The icon beside a program: the same path with ".png" for its extension.
void DrawIcon(const Paging* pg, SDL_Surface** icon) {
  char path[kPathBuf];
  snprintf(path, sizeof path, "%s", App.FileScanTable[pg->SelectedIndex]);
  char* dot = strrchr(path, '.');
  if (dot != NULL) *dot = '\0';
  strncat(path, ".png", sizeof path - strlen(path) - 1);

  // Nine glyph cells cover x 180..211, y 0..31.
  const int kCellXs[3] = {180, 190, 200};
  const int kCellYs[3] = {0, 9, 19};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) RestoreCell(kCellXs[i], kCellYs[j]);
  }
  // Only a regular file that passes the PNG check: a FIFO named like an
  // icon would stop the launcher for good, a device would feed it junk, a
  // file cut short would hang the decoder. Anything else counts as missing.
  char host[plat::kHostPathMax];
  // An RGB or indexed icon comes in the screen's format: its blit is a copy.
  const SDL_PixelFormat* screen = App.ScreenSurface != NULL ? App.ScreenSurface->format : NULL;
  SDL_Surface* loaded = LoadCheckedPng(plat::Host(path, host), &kIconLimits, screen);
  if (loaded == NULL) return;  // undecodable: the area shows the Wallpaper
  if (*icon != NULL) SDL_FreeSurface(*icon);
  *icon = loaded;
  BlitRegion(*icon, App.ScreenSurface, 0, 0, kIconX, 0, kIconSize, kIconSize);
}

// A cursor move draws and presents at once; a full redraw already wanted in
// this pass (a page turned while the arrow is held) must still happen.
void MoveCursor(Paging* pg, int newRow, Button::Value held) {
  RestoreCell(0, RowY(pg->CursorRow));
  DrawText(0, RowY(newRow), ">");
  pg->CursorRow = newRow;
  pg->SelectedIndex = kPageRows * pg->PageIndex + newRow;
  plat::Flip(App.ScreenSurface);
  WaitRelease(held);
  if (pg->RedrawState != 1) pg->RedrawState = 2;
}

void TurnPage(Paging* pg, int newPage, Button::Value held) {
  pg->PageIndex = newPage;
  pg->SelectedIndex = kPageRows * pg->PageIndex;
  DrawText(0, kListY, ">");
  WaitRelease(held);
  pg->CursorRow = 0;
  pg->RedrawState = 1;
}

// What one pass of the loop may change besides the page.
struct LoopState {
  int language;
  int modelFlags;
  int rootIndex;   // 0 the first storage root, 1 the second
  int skinResult;  // SkinAny until a skin is chosen here
  bool leave;      // back to the filer
  bool endOfRoot;  // on to the next root, or back
};

// No programs below the root: said for a while, then the next root.
void ShowNoPrograms(LoopState* st, const char* rootPath) {
  DrawHeader(st->language, rootPath);
  DrawStatusLine(st->language, st->modelFlags, 0, 0, 0, kModeWord[Lang(st->language)]);
  DrawText(10, 48, kNoPrograms[Lang(st->language)]);
  plat::Flip(App.ScreenSurface);
  ++st->rootIndex;
  plat::Delay(kEmptyMessageMs);
  if (st->rootIndex > 1) st->leave = true;
  st->endOfRoot = true;
}

// One pass's buttons, in the loop's fixed order.
void ReadButtons(LoopState* st, Paging* pg, int count) {
  RefreshPad();
  if (Held(Button::Help)) {
    ShowHelp(st->language, kHelpLauncher);
    WaitRelease(Button::Help);
    RestoreScreen();
    pg->RedrawState = 1;
  }
  if (Held(Button::VolUp)) {
    st->skinResult = ChooseSkin(SkinAny);
    SaveSettings(st->language, 1, st->skinResult);
    WaitRelease(Button::VolUp);
    pg->RedrawState = 1;
  }
  if (Held(Button::Up) && count > 0) {
    MoveCursor(pg, pg->CursorRow > 0 ? pg->CursorRow - 1 : pg->RowsOnPage - 1, Button::Up);
  }
  if (Held(Button::Down) && count > 0) {
    MoveCursor(pg, pg->CursorRow < pg->RowsOnPage - 1 ? pg->CursorRow + 1 : 0, Button::Down);
  }
  if (Held(Button::Left)) {
    RestoreScreen();
    TurnPage(pg, pg->PageIndex > 0 ? pg->PageIndex - 1 : pg->LastPage, Button::Left);
  }
  if (Held(Button::Right)) {
    int next = pg->PageIndex < pg->LastPage ? pg->PageIndex + 1 : 0;
    RestoreScreen();
    TurnPage(pg, next, Button::Right);
  }
  if (Held(Button::R)) {
    st->language = 1 - st->language;
    SaveSettings(st->language, 1, SkinAny);
    WaitRelease(Button::R);
    pg->RedrawState = 1;
  }
  if (Held(Button::Select)) {
    ++st->rootIndex;
    if (st->rootIndex > 1) st->leave = true;
    WaitRelease(Button::Select);
    st->endOfRoot = true;
  }
  if (Held(Button::A) || Held(Button::Start)) {
    WaitRelease(Button::A);
    WaitRelease(Button::Start);
    st->leave = true;
    st->endOfRoot = true;
  }
  // Not waited for: held on a program that cannot start, it is tried
  // again every pass.
  if (Held(Button::B) && count > 0) {
    OpenFile(App.FileScanTable[pg->SelectedIndex]);
    pg->RedrawState = 1;
  }
}

// What the pass changed, drawn, and the frame presented.
void FinishPass(const LoopState* st, Paging* pg, int count, const LauncherRoot& root, SDL_Surface** icon) {
  pg->RowsOnPage = RowsOn(pg->PageIndex, pg->LastPage, count);
  if (pg->RedrawState == 1 && count > 0) DrawPage(pg, st->language, st->modelFlags, root);
  if ((pg->RedrawState == 1 || pg->RedrawState == 2) && count > 0) {
    DrawText(0, RowY(pg->CursorRow), ">");
    DrawIcon(pg, icon);
  }
  // A pass that changed nothing: the glyph atlas decodes a few more rows.
  if (pg->RedrawState == 0 && !st->endOfRoot) DecodeSomeAtlasRows();
  pg->RedrawState = 0;
  (void)rand();
  plat::Flip(App.ScreenSurface);
}

}  // namespace

void LauncherLoop(int language, int modelFlags, int* outLanguage, int* outSkin) {
  char scanPath[kPathBuf];
  char rootCopy[kPathBuf];
  SDL_Surface* icon = NULL;
  LoopState st;
  st.language = language;
  st.modelFlags = modelFlags;
  st.rootIndex = 0;
  st.skinResult = SkinAny;
  st.leave = false;
  Paging paging;
  memset(&paging, 0, sizeof paging);
  Paging* pg = &paging;

  while (!st.leave) {
    // Start of a root: a fresh scan, the first page, no skin chosen yet.
    const LauncherRoot root = RootOf(st.rootIndex, modelFlags);
    snprintf(scanPath, sizeof scanPath, "%s", root.path);
    snprintf(rootCopy, sizeof rootCopy, "%s", root.path);
    App.FileScanCount = 0;
    ScanPrograms(scanPath);
    RestoreScreen();
    DrawText(0, kListY, ">");
    st.endOfRoot = false;
    pg->PageIndex = 0;
    pg->CursorRow = 0;
    pg->RedrawState = 1;
    st.skinResult = SkinAny;

    while (!st.endOfRoot) {
      const int count = App.FileScanCount;
      if (count == 0) ShowNoPrograms(&st, rootCopy);
      pg->LastPage = count > 0 ? (count - 1) / kPageRows : 0;
      pg->RowsOnPage = RowsOn(pg->PageIndex, pg->LastPage, count);
      pg->SelectedIndex = kPageRows * pg->PageIndex + pg->CursorRow;
      ReadButtons(&st, pg, count);
      FinishPass(&st, pg, count, root, &icon);
    }
    // End of a root: back to the filer, or on to the second root.
  }
  if (icon != NULL) SDL_FreeSurface(icon);
  *outLanguage = st.language;
  *outSkin = st.skinResult;
}
