// The operations menu: pops up beside the cursor row, shows only the items
// that apply to the selected entry and the clipboard, moves an arrow over
// them, runs one with B and closes with A. Every operation draws in the same
// block of rows, fixed here by the anchor.
#include "filer/operations_menu.h"

#include <string.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/messages.h"
#include "display/texts.h"
#include "display/restore.h"
#include "display/status_line.h"
#include "display/text.h"
#include "filer/browse_loop.h"
#include "filer/entry_ops.h"
#include "filer/paste.h"
#include "platform/platform.h"

namespace {

const int kMenuRows = 6;
const int kArrowX = 30;
const int kNameX = 50;
const int kKeyX = 170;
const char* const kRightArrow = texts::RightArrow;

// What the menu was opened on; fixed while it is open.
struct MenuContext {
  int index;       // SelectedIndex; 0 is the parent entry
  bool isParent;
  bool isFile;     // kind 1 (never the parent entry)
  bool hasSource;  // the clipboard holds a copy or move source
};

bool Shown(const MenuContext& c, int item) {
  switch (item) {
    case ItemCopy:
    case ItemMove: return c.isFile;
    case ItemPaste: return c.hasSource;
    case ItemRename:
    case ItemDelete: return !c.isParent;
    default: return true;
  }
}

int StartItem(const MenuContext& c) {
  for (int i = ItemCopy; i < ItemMakeDir; ++i) {
    if (Shown(c, i)) return i;
  }
  return ItemMakeDir;
}

int ItemAbove(const MenuContext& c, int p) {
  bool dirOrParent = !c.isFile;
  int n = p - 1;
  if (c.isParent && p == ItemMakeDir) n = ItemRename;
  if (c.isParent && n == ItemRename) n = ItemPaste;
  if (n == ItemPaste && !c.hasSource) n = ItemMove;
  if ((n == ItemMove && dirOrParent) || n < 0) n = ItemMakeDir;
  return n;
}

int ItemBelow(const MenuContext& c, int p) {
  bool dirOrParent = !c.isFile;
  int n = p + 1;
  if (n > ItemMakeDir) n = ItemCopy;
  if (n == ItemCopy && dirOrParent) n = ItemPaste;
  if (n == ItemPaste && !c.hasSource) n = ItemRename;
  if (c.isParent && n == ItemRename) n = ItemDelete;
  if (c.isParent && n == ItemDelete) n = ItemMakeDir;
  return n;
}

void RestoreBlock(int anchor) {
  for (int i = 0; i < kMenuRows; ++i) RestoreRow(BlockRowY(anchor, i));
}

void DrawArrow(int anchor, int item) {
  for (int i = 0; i < kMenuRows; ++i) RestoreCell(kArrowX, BlockRowY(anchor, i));
  DrawText(kArrowX, BlockRowY(anchor, item), kRightArrow);
}

void DrawMenu(const MenuContext& c, int anchor, int item) {
  DrawText(kArrowX, BlockRowY(anchor, item), kRightArrow);
  for (int i = ItemCopy; i <= ItemMakeDir; ++i) {
    if (Shown(c, i)) DrawText(kNameX, BlockRowY(anchor, i), Message(App.Language, i));
  }
  DrawText(kKeyX, BlockRowY(anchor, 1), Message(App.Language, MsgOkKey));
  DrawText(kKeyX, BlockRowY(anchor, 2), Message(App.Language, MsgCancelKey));
}

void SwitchLanguage(int anchor) {
  App.Language = 1 - App.Language;
  FillModeLabels();
  RestoreBlock(anchor);
  DrawStatusLine(App.Language, App.ModelFlags, App.PageIndex + 1, App.LastPage + 1, App.EntryCount - 1,
                 ClipboardLabel());
  SaveSettings(App.Language, 0, SkinAny);
  WaitRelease(Button::R);
}

// B runs the item under the arrow; the guards repeat the rules of what is shown.
void RunItem(const MenuContext& c, int anchor, int item) {
  const char* path = App.EntryTable[c.index];
  switch (item) {
    case ItemCopy:
      if (c.isFile) SetClipboard(path, kClipCopy);
      break;
    case ItemMove:
      if (c.isFile) SetClipboard(path, kClipMove);
      break;
    case ItemPaste:
      if (c.hasSource) Paste(anchor);
      break;
    case ItemRename:
      if (!c.isParent) RenameEntry(anchor, path);
      break;
    case ItemDelete:
      if (!c.isParent) DeleteEntry(anchor, path, App.EntryKinds[c.index] == 0);
      break;
    default:
      MakeDirectory(anchor);
      break;
  }
}

}  // namespace

int MenuAnchor(int cursorRow) { return cursorRow <= 7 ? cursorRow : cursorRow - 7; }

bool OperationsMenu() {
  WaitRelease(Button::A);
  int anchor = MenuAnchor(App.CursorRow);
  RestoreBlock(anchor);
  MenuContext c;
  c.index = App.SelectedIndex;
  c.isParent = c.index == 0;
  c.isFile = !c.isParent && App.EntryKinds[c.index] == 1;
  c.hasSource = App.ClipboardMode == kClipCopy || App.ClipboardMode == kClipMove;
  int item = StartItem(c);

  bool done = false;
  bool closed = false;
  while (!done && !closed) {
    RefreshPad();
    if (Held(Button::R)) SwitchLanguage(anchor);
    if (Held(Button::Up)) {
      item = ItemAbove(c, item);
      DrawArrow(anchor, item);
      plat::Flip(App.ScreenSurface);
      WaitRelease(Button::Up);
    }
    if (Held(Button::Down)) {
      item = ItemBelow(c, item);
      DrawArrow(anchor, item);
      plat::Flip(App.ScreenSurface);
      WaitRelease(Button::Down);
    }
    if (Held(Button::B)) {
      WaitRelease(Button::B);
      RunItem(c, anchor, item);
      done = true;
    }
    if (Held(Button::A)) {
      WaitRelease(Button::A);
      plat::Flip(App.ScreenSurface);
      closed = true;
    }
    if (!done && !closed) {
      DrawMenu(c, anchor, item);
      plat::Flip(App.ScreenSurface);
    } else if (done && !closed) {
      plat::Flip(App.ScreenSurface);
    }
  }

  if (done) {
    // Whatever the item did, the same directory is read again.
    size_t n = strlen(App.DirPrefix);
    memmove(App.CurrentPath, App.DirPrefix, n + 1);
    if (n > 1) App.CurrentPath[n - 1] = '\0';
    App.RescanRequested = 1;
  }
  App.RedrawState = 1;
  return done;
}
