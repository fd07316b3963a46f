// The operations menu beside the cursor row, and the block rows that it and
// every operation draw in.
#pragma once

enum MenuItem { ItemCopy = 0, ItemMove = 1, ItemPaste = 2, ItemRename = 3, ItemDelete = 4, ItemMakeDir = 5 };

int MenuAnchor(int cursorRow);
// y of block row i for an anchor.
inline int BlockRowY(int anchor, int i) { return 48 + 12 * (anchor + i); }
// Runs the menu until it closes; true when an item ran.
bool OperationsMenu();
