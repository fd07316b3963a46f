// Typing a name with the direction pad: Left and Right choose one of 25
// positions, Up and Down cycle its character, B accepts and A cancels.
#include "filer/text_entry.h"

#include <stdio.h>
#include <string.h>

#include "app/buttons.h"
#include "app/context.h"
#include "display/restore.h"
#include "display/texts.h"
#include "display/text.h"
#include "filer/operations_menu.h"
#include "platform/platform.h"

namespace {

// j stands twice, so the cycle has 41 steps and passing j takes two presses.
const char kNameCharset[] = " _.-abcdefghijjklmnopqrstuvwxyz0123456789";
const int kCharsetLast = 40;
typedef char CharsetIs41[sizeof kNameCharset - 1 == kCharsetLast + 1 ? 1 : -1];

const char* const kHelpJa = texts::EditorHelpJa;
const char* const kHelpEn = texts::EditorHelpEn;
const char* const kDownArrow = texts::DownArrow;  // above the position
const char* const kUpArrow = texts::UpArrow;  // below it

int CellX(int position) { return 30 + 10 * position; }

// The character at the position after a change of the index.
void ShowCharacter(int anchor, const char* buf, int position) {
  char text[2];
  snprintf(text, sizeof text, "%c", buf[position]);
  RestoreCell(CellX(position), BlockRowY(anchor, 2));
  DrawText(CellX(position), BlockRowY(anchor, 2), text);
  plat::Flip(App.ScreenSurface);
}

// The arrows over and under the new position; the cycle goes on from the
// character already there (for j from its second place).
int MoveArrows(int anchor, const char* buf, int position) {
  RestoreRow(BlockRowY(anchor, 1));
  RestoreRow(BlockRowY(anchor, 3));
  int index = 0;
  for (int i = kCharsetLast; i >= 0; --i) {
    if (kNameCharset[i] == buf[position]) {
      index = i;
      break;
    }
  }
  DrawText(CellX(position), BlockRowY(anchor, 1), kDownArrow);
  DrawText(CellX(position), BlockRowY(anchor, 3), kUpArrow);
  plat::Flip(App.ScreenSurface);
  return index;
}

void Cancel(char* buf) {
  memset(buf, 0, kNameBuf);
  buf[0] = '/';
  WaitRelease(Button::A);
  plat::Flip(App.ScreenSurface);
}

}  // namespace

void EditName(int anchor, char* buf, int language) {
  memset(buf, kNameCharset[0], kNameBuf);
  if (language == 0) DrawText(30, BlockRowY(anchor, 0), kHelpJa);
  if (language == 1) DrawText(10, BlockRowY(anchor, 0), kHelpEn);
  DrawText(18, BlockRowY(anchor, 2), "[");
  DrawText(280, BlockRowY(anchor, 2), "]");
  plat::Flip(App.ScreenSurface);
  DrawText(CellX(0), BlockRowY(anchor, 1), kDownArrow);
  DrawText(CellX(0), BlockRowY(anchor, 3), kUpArrow);
  int position = 0;
  int index = 0;

  for (;;) {
    RefreshPad();
    if (Held(Button::Up)) {
      index = index == kCharsetLast ? 0 : index + 1;
      buf[position] = kNameCharset[index];
      ShowCharacter(anchor, buf, position);
      WaitRelease(Button::Up);
    }
    if (Held(Button::Down)) {
      index = index == 0 ? kCharsetLast : index - 1;
      buf[position] = kNameCharset[index];
      ShowCharacter(anchor, buf, position);
      WaitRelease(Button::Down);
    }
    if (Held(Button::Left)) {
      position = position == 0 ? kNamePositions - 1 : position - 1;
      index = MoveArrows(anchor, buf, position);
      WaitRelease(Button::Left);
    }
    if (Held(Button::Right)) {
      position = position == kNamePositions - 1 ? 0 : position + 1;
      index = MoveArrows(anchor, buf, position);
      WaitRelease(Button::Right);
    }
    if (Held(Button::B)) {
      // Trailing blanks are not part of the name; leading and inner ones are.
      buf[kNamePositions] = '\0';
      for (int i = kNamePositions - 1; i >= 0 && buf[i] == ' '; --i) buf[i] = '\0';
      // A pressed with B cancels, whether it is let go before B or after.
      bool cancel = Held(Button::A);
      WaitRelease(Button::B);
      if (cancel || Held(Button::A)) {
        Cancel(buf);
        return;
      }
      plat::Flip(App.ScreenSurface);
      return;
    }
    if (Held(Button::A)) {
      Cancel(buf);
      return;
    }
    plat::Flip(App.ScreenSurface);
  }
}
