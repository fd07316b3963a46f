// Stand-in until rename, delete and make directory land.
#include "filer/entry_ops.h"

#include "app/context.h"

void RenameEntry(int anchor, const char* path) { (void)anchor, (void)path; App.ClipboardMode = kClipEmpty; }
void DeleteEntry(int anchor, const char* path, bool isDirectory) {
  (void)anchor, (void)path, (void)isDirectory;
  App.ClipboardMode = kClipEmpty;
}
void MakeDirectory(int anchor) { (void)anchor; App.ClipboardMode = kClipEmpty; }
