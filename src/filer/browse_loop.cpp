// Filer mode: one directory in pages of 16 rows, a cursor, and every way out
// of it (storage roots, directories, files, the launcher, the menu). A pass
// reads the buttons in a fixed order, redraws the page only when something
// changed and presents once; cursor moves present at once.
#include "filer/browse_loop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/font_atlas.h"
#include "display/messages.h"
#include "display/texts.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/skins.h"
#include "display/status_line.h"
#include "display/text.h"
#include "filer/directory_scan.h"
#include "filer/operations_menu.h"
#include "filer/size_text.h"
#include "launch/open_file.h"
#include "platform/platform.h"

namespace {

const int kListTop = 36;
const int kLabelBytes = 18;
const char* const kUpArrow = texts::UpArrow;  // the parent entry's name

int RowY(int row) { return kListTop + kLineHeight * row; }

// Rows of a page: 16, except on the last page, which holds what is left.
int RowsOn(int page) {
  if (page < App.LastPage) return kPageRows;
  int rest = App.EntryCount % kPageRows;
  return rest == 0 ? kPageRows : rest;
}

void Rescan() {
  FillModeLabels();
  RestoreScreen();
  BuildEntryTable();
  App.LastPage = (App.EntryCount - 1) / kPageRows;
  App.PageIndex = 0;
  App.CursorRow = 0;
  App.SelectedIndex = 0;
  App.RowsOnPage = RowsOn(0);
  App.RedrawState = 1;
}

// One list row: the name (cut at the size field), the kind mark and the size.
// The screen was restored as a whole just before and every earlier row
// cleaned up below itself, so the row's own band is clean: only the lowest
// pixel line of its glyphs (cells are 13 high, rows 12) has to be restored
// afterwards. The picture is the one that restoring the four rows before and
// the three after every row gives, for a fraction of the copying.
void DrawRow(int row, int prefixLen) {
  int j = kPageRows * App.PageIndex + row;
  int y = RowY(row);
  // A name converts to at most as many bytes as it has.
  char name[kSlot];
  char size[32] = "";
  const char* text = kUpArrow;
  if (j > 0) {
    // Directories keep the '/' that ends the prefix: /name; files show name.
    int skip = App.EntryKinds[j] == 0 ? prefixLen - 1 : prefixLen;
    Utf8ToSjis(App.EntryTable[j] + skip, name);
    text = name;
    // An entry whose status cannot be read (a dangling link) shows 0KB.
    struct stat st;
    FormatSizeText(plat::Stat(App.EntryTable[j], &st) == 0 ? static_cast<long long>(st.st_size) : 0, size);
  }
  // The name is cut at the size field and no text here wraps: the glyphs
  // from x 240 on and on wrapped lines would be erased at once, so they are
  // not drawn, and of the rows below only the next one holds anything of this
  // row (the glyphs' lowest pixel line).
  if (j > 0) DrawTextCut(30, y, text, 240);
  else DrawText(30, y, text);
  DrawText(12, y, App.EntryKinds[j] == 0 ? "D" : "F");
  if (j > 0) {
    // The eight cells from x 240 to 310 in one piece: x 240 to the edge.
    RestoreRect(240, y, 310 + kCellW - 240, kCellH);
    DrawTextCut(250, y, size, kScreenW);
  }
  RestoreRect(0, y + kLineHeight, kScreenW, kCellH - kLineHeight);
}

// Out of line, like MoveCursor, so that a profiler can count one of each.
// After a page turn in the same pass, or a rescan with nothing drawn since,
// the screen is the Wallpaper but for the cursor mark: restoring that one
// cell gives the same picture as restoring the whole screen again.
__attribute__((noinline)) void RedrawPage(bool turned) {
  if (turned) RestoreCell(0, RowY(App.CursorRow));
  else RestoreScreen();
  char prefix[kPathBuf];
  Utf8ToSjis(App.DirPrefix, prefix);
  // A long path is cut at the right edge (what wrapped onto the list rows
  // would be erased before they draw); its lowest pixel line is cleared.
  DrawTextCut(10, 24, prefix, kScreenW);
  RestoreRow(24 + kLineHeight);
  int prefixLen = static_cast<int>(strlen(App.DirPrefix));
  for (int r = 0; r < App.RowsOnPage; ++r) DrawRow(r, prefixLen);
  DrawText(0, RowY(App.CursorRow), ">");
  FillModeLabels();
  DrawStatusLine(App.Language, App.ModelFlags, App.PageIndex + 1, App.LastPage + 1, App.EntryCount - 1,
                 ClipboardLabel());
}

void TurnPage(int page) {
  RestoreScreen();
  App.PageIndex = page;
  App.RowsOnPage = RowsOn(page);
  App.CursorRow = 0;
  App.SelectedIndex = kPageRows * page;
  DrawText(0, RowY(0), ">");
  App.RedrawState = 1;
}

// The cursor follows the button at once: one cell restored, one glyph drawn,
// the frame presented before waiting for the release.
__attribute__((noinline)) void MoveCursor(int row) {
  RestoreCell(0, RowY(App.CursorRow));
  DrawText(0, RowY(row), ">");
  App.CursorRow = row;
  App.SelectedIndex = kPageRows * App.PageIndex + row;
  plat::Flip(App.ScreenSurface);
}

void CursorButton(int row, Button::Value b) {
  MoveCursor(row);
  WaitRelease(b);
  // A full redraw wanted earlier in the pass still happens.
  if (App.RedrawState != 1) App.RedrawState = 2;
}

// Start: the next storage root. Only the root directory of a storage moves on
// to the next one; from anywhere else it is the SD card.
const char* NextRoot() {
  const char* prefix = App.DirPrefix;
  if (App.ModelFlags == kModelF200) {
    if (strcmp(prefix, "/mnt/sd/") == 0) return "/usr/games";
    if (strcmp(prefix, "/usr/games/") == 0) return "/";
    return "/mnt/sd";
  }
  if (strcmp(prefix, "/mnt/sd/") == 0) return "/mnt/nand";
  if (strcmp(prefix, "/mnt/nand/") == 0) return "/";
  return "/mnt/sd";
}

void SetCurrentPath(const char* path) { snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", path); }

// Set by the rescan that ends a pass or starts the loop: the screen is the
// Wallpaper until the next pass draws.
bool g_rescanned = false;

// What Select runs: the launcher, which only the program's top knows.
OtherMode g_otherMode = NULL;

// The buttons a pass answers. With none of them held, a pass draws nothing
// before its redraw but the cursor mark.
const Button::Value kAnswered[] = {Button::Help, Button::VolUp, Button::Select, Button::R,
                                   Button::Left, Button::Right, Button::Up,     Button::Down,
                                   Button::Start, Button::B,    Button::A};

bool NoneAnswered() {
  for (size_t i = 0; i < sizeof kAnswered / sizeof kAnswered[0]; ++i) {
    if (Held(kAnswered[i])) return false;
  }
  return true;
}

void Pass() {
  const bool rescanned = g_rescanned;
  g_rescanned = false;
  DrawText(0, RowY(App.CursorRow), ">");
  RefreshPad();
  // Right after a rescan, with no button to answer, the screen is what a
  // page turn leaves: the Wallpaper and the cursor mark.
  const bool clean = rescanned && NoneAnswered();
  if (Held(Button::Help)) {
    ShowHelp(App.Language, 0);
    WaitRelease(Button::Help);
    RestoreScreen();
    App.RedrawState = 1;
  }
  if (Held(Button::VolUp)) {
    int skin = ChooseSkin(SkinAny);
    SaveSettings(App.Language, 0, skin);
    WaitRelease(Button::VolUp);
    App.RedrawState = 1;
  }
  if (Held(Button::Select)) {
    // Released first: Select means something else in the launcher.
    WaitRelease(Button::Select);
    g_otherMode();
    RestoreScreen();
    App.RedrawState = 1;
  }
  if (Held(Button::R)) {
    App.Language = 1 - App.Language;
    SaveSettings(App.Language, 0, SkinAny);
    WaitRelease(Button::R);
    App.RedrawState = 1;
  }
  // Set by a page turn, cleared by whatever draws after it but the cursor.
  bool turned = clean;
  if (Held(Button::Left)) {
    TurnPage(App.PageIndex - 1 < 0 ? App.LastPage : App.PageIndex - 1);
    WaitRelease(Button::Left);
    turned = true;
  }
  if (Held(Button::Right)) {
    TurnPage(App.PageIndex + 1 > App.LastPage ? 0 : App.PageIndex + 1);
    WaitRelease(Button::Right);
    turned = true;
  }
  if (Held(Button::Up)) CursorButton(App.CursorRow - 1 < 0 ? App.RowsOnPage - 1 : App.CursorRow - 1, Button::Up);
  if (Held(Button::Down)) CursorButton(App.CursorRow + 1 > App.RowsOnPage - 1 ? 0 : App.CursorRow + 1, Button::Down);
  if (Held(Button::Start)) {
    SetCurrentPath(NextRoot());
    WaitRelease(Button::Start);
    App.RescanRequested = 1;
  } else {
    App.RescanRequested = 0;
  }
  if (Held(Button::B)) {
    int j = App.SelectedIndex;
    if (App.EntryKinds[j] == 1) {
      OpenFile(App.EntryTable[j]);
      App.RedrawState = 1;
      turned = false;
    } else {
      SetCurrentPath(App.EntryTable[j]);
      App.RescanRequested = 1;
    }
    WaitRelease(Button::B);
  }
  if (Held(Button::A)) {
    // Released first: A closes the menu.
    WaitRelease(Button::A);
    OperationsMenu();
    App.RedrawState = 1;
    turned = false;
  }
  if (App.RedrawState == 1) {
    RedrawPage(turned);
  } else if (App.RedrawState == 0 && !App.RescanRequested) {
    // A pass that changed nothing: the glyph atlas decodes a few more rows.
    DecodeSomeAtlasRows();
  }
  App.RedrawState = 0;
  rand();
  plat::Flip(App.ScreenSurface);
  if (App.RescanRequested) {
    Rescan();
    g_rescanned = true;
  }
}

}  // namespace

void FillModeLabels() {
  for (int i = 0; i < 10; ++i) App.ModeLabels[i][0] = '\0';
  for (int i = MsgCopy; i <= MsgMakeDir; ++i) {
    snprintf(App.ModeLabels[i], kLabelBytes + 1, "%s", Message(App.Language, i));
  }
  snprintf(App.ModeLabels[kClipEmpty], kLabelBytes + 1, "%s", Message(App.Language, MsgFile));
}

const char* ClipboardLabel() {
  int mode = App.ClipboardMode;
  return App.ModeLabels[mode == kClipCopy || mode == kClipMove ? mode : kClipEmpty];
}

void BrowseLoop(const char* cursorOn, OtherMode otherMode) {
  g_otherMode = otherMode;
  Rescan();
  g_rescanned = true;
  for (int j = 1; cursorOn != NULL && j < App.EntryCount; ++j) {
    if (strcmp(App.EntryTable[j], cursorOn) != 0) continue;
    App.PageIndex = j / kPageRows;
    App.CursorRow = j % kPageRows;
    App.SelectedIndex = j;
    App.RowsOnPage = RowsOn(App.PageIndex);
    break;
  }
  for (;;) Pass();
}
