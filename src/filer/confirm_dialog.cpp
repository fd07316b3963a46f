// The yes/no question of DELETE: an arrow on the yes or the no row, opening
// on no; B answers, A backs out and wins when both are pressed.
#include "filer/confirm_dialog.h"

#include "app/buttons.h"
#include "app/context.h"
#include "display/restore.h"
#include "display/texts.h"
#include "display/text.h"
#include "filer/operations_menu.h"
#include "platform/platform.h"

namespace {

const char* const kArrow = texts::RightArrow;
const int kArrowX = 50;
const int kYesRow = 3;  // the no row is the one below

}  // namespace

ConfirmResult ConfirmDialog(int anchor, int language) {
  DrawText(kArrowX, BlockRowY(anchor, kYesRow + 1), kArrow);
  if (language == 0) {
    DrawText(120, BlockRowY(anchor, 2), texts::DialogHelpJa);
    DrawText(70, BlockRowY(anchor, 3), texts::DialogYesJa);
    DrawText(70, BlockRowY(anchor, 4), texts::DialogNoJa);
  } else if (language == 1) {
    DrawText(120, BlockRowY(anchor, 3), texts::DialogHelpEn);
    DrawText(70, BlockRowY(anchor, 3), "YES");
    DrawText(70, BlockRowY(anchor, 4), "NO");
  }
  plat::Flip(App.ScreenSurface);
  int selection = ConfirmNo;

  for (;;) {
    RefreshPad();
    if (Held(Button::Up) || Held(Button::Down)) {
      RestoreCell(kArrowX, BlockRowY(anchor, kYesRow + selection));
      selection = 1 - selection;
      DrawText(kArrowX, BlockRowY(anchor, kYesRow + selection), kArrow);
      plat::Flip(App.ScreenSurface);
      WaitRelease(Button::Up);
      if (Held(Button::Down)) WaitRelease(Button::Down);
    }
    bool b = Held(Button::B);
    bool a = Held(Button::A);
    if (a) return ConfirmCancel;
    if (b) return static_cast<ConfirmResult>(selection);
  }
}
