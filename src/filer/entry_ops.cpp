// Rename, delete and make directory in the current folder. Each shows one
// result for two seconds and forgets the clipboard, whatever happened.
#include "filer/entry_ops.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "app/context.h"
#include "display/messages.h"
#include "display/restore.h"
#include "display/status_line.h"
#include "display/text.h"
#include "filer/confirm_dialog.h"
#include "filer/operations_menu.h"
#include "filer/text_entry.h"
#include "platform/platform.h"

namespace {

const Uint32 kResultDelay = 2000;
const int kLabelFile = 9;

void StatusWithLabel(int slot) {
  DrawStatusLine(App.Language, App.ModelFlags, App.PageIndex + 1, App.LastPage + 1, App.EntryCount - 1,
                 App.ModeLabels[slot]);
}

void RestoreBlock(int anchor) {
  for (int row = 0; row <= 5; ++row) RestoreRow(BlockRowY(anchor, row));
}

void ShowResult(int anchor, int row, int id) {
  DrawText(30, BlockRowY(anchor, row), Message(App.Language, id));
}

void CommonEnd() {
  plat::Flip(App.ScreenSurface);
  plat::Delay(kResultDelay);
  StatusWithLabel(kLabelFile);
  App.ClipboardMode = kClipEmpty;
}

bool IsCancel(const char* name) { return strcmp(name, "/") == 0; }

// DirPrefix + name; false when that path would be longer than the listing
// keeps: what is made under it could never be listed, so never reached again.
bool TargetPath(const char* name, char* out) {
  int len = snprintf(out, kPathBuf, "%s%s", App.DirPrefix, name);
  return len >= 0 && len <= kSlotPathMax;
}

// Anything under the name counts, also an unreadable file or a dangling link.
bool NameTaken(const char* path) {
  struct stat st;
  return plat::Lstat(path, &st) == 0;
}

}  // namespace

void RenameEntry(int anchor, const char* path) {
  StatusWithLabel(ItemRename);
  RestoreBlock(anchor);
  char name[kNameBuf];
  EditName(anchor, name, App.Language);
  RestoreBlock(anchor);

  char target[kPathBuf];
  if (name[0] == '\0') {
    ShowResult(anchor, 2, MsgCantRename);
  } else if (IsCancel(name)) {
    ShowResult(anchor, 2, MsgCanceled);
  } else if (!TargetPath(name, target) || NameTaken(target)) {
    ShowResult(anchor, 2, MsgCantRename);
  } else {
    // Never replaces: a name taken since the test above fails the rename.
    int rc = plat::RenameNoReplace(path, target);
    plat::Sync();
    plat::Sync();
    ShowResult(anchor, 2, rc == 0 ? MsgRenamed : MsgCantRename);
  }
  CommonEnd();
}

void DeleteEntry(int anchor, const char* path, bool isDirectory) {
  StatusWithLabel(ItemDelete);
  RestoreBlock(anchor);
  ShowResult(anchor, 1, MsgDeleteAsk);
  plat::Flip(App.ScreenSurface);

  ConfirmResult answer = ConfirmDialog(anchor, App.Language);
  RestoreBlock(anchor);
  if (answer == ConfirmYes) {
    // rmdir only: a folder goes only when it is empty, nothing is removed recursively.
    int rc = isDirectory ? plat::Rmdir(path) : plat::Unlink(path);
    RestoreRow(BlockRowY(anchor, 3));
    ShowResult(anchor, 3, rc == 0 ? MsgDeleted : MsgDeleteError);
    plat::Sync();
    plat::Sync();
  } else {
    ShowResult(anchor, 2, MsgCanceled);
  }
  CommonEnd();
}

void MakeDirectory(int anchor) {
  StatusWithLabel(ItemMakeDir);
  RestoreBlock(anchor);
  char name[kNameBuf];
  EditName(anchor, name, App.Language);
  RestoreBlock(anchor);

  char target[kPathBuf];
  if (name[0] == '\0' || strcmp(name, ".") == 0 || strncmp(name, "..", 2) == 0) {
    ShowResult(anchor, 2, MsgMakeDirError);
  } else if (IsCancel(name)) {
    ShowResult(anchor, 2, MsgCanceled);
  } else if (!TargetPath(name, target) || plat::Mkdir(target, 0777) != 0) {
    ShowResult(anchor, 2, MsgMakeDirError);
  } else {
    ShowResult(anchor, 2, MsgMakeDirDone);
    plat::Sync();
    plat::Sync();
  }
  CommonEnd();
}
