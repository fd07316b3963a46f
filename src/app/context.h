// The one process-wide state record. Every part of ZENTORA reaches it directly.
#pragma once

#include <SDL/SDL.h>

const int kPathBuf = 500;      // working path buffers
const int kSlot = 130;         // list slots: paths of at most 127 bytes
const int kSlotPathMax = 127;
const int kDirScanSlots = 70;
const int kDirScanMax = 64;
const int kFileScanSlots = 520;
const int kFileScanMax = 512;
const int kEntrySlots = 600;
const int kPageRows = 16;
const int kScreenW = 320;
const int kScreenH = 240;

// ClipboardMode values.
const int kClipCopy = 0;
const int kClipMove = 1;
const int kClipEmpty = 9;

// ModelFlags values that name a model.
const int kModelF100 = 3;
const int kModelF200 = 12;

struct AppContext {
  SDL_Surface* ScreenSurface;
  SDL_Surface* FontAtlas;
  SDL_Joystick* Pad;
  SDL_Surface* Wallpaper;
  int Language;    // 0 Japanese, 1 English
  int ModelFlags;  // bits of the model probe

  char CurrentPath[kPathBuf];  // no trailing '/', the root is "/"
  char DirPrefix[kPathBuf];    // CurrentPath + '/', or "/"

  char DirScanTable[kDirScanSlots][kSlot];
  int DirScanCount;
  char FileScanTable[kFileScanSlots][kSlot];
  int FileScanCount;
  char EntryTable[kEntrySlots][kSlot];
  int EntryKinds[kEntrySlots];  // 0 directory, 1 anything else

  char ClipboardPath[kPathBuf];
  int ClipboardMode;  // kClipEmpty, kClipCopy, kClipMove

  char ModeLabels[10][20];

  // Paging state of the browse loop.
  int EntryCount;
  int LastPage;
  int PageIndex;
  int RowsOnPage;
  int CursorRow;
  int SelectedIndex;
  int RescanRequested;
  int RedrawState;  // 0 nothing, 1 full redraw wanted, 2 cursor moved
};

extern AppContext App;
