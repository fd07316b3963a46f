// The yes/no question of DELETE: an arrow on the yes or the no row, opening
// on no; B answers, A backs out and wins when both are pressed.
#include "filer/confirm_dialog.h"

#include "app/buttons.h"
#include "app/context.h"
#include "display/restore.h"
#include "display/text.h"
#include "filer/operations_menu.h"
#include "platform/platform.h"

namespace {

constexpr const char* kArrow = "\x81\xa8";  // →
constexpr int kArrowX = 50;
constexpr int kYesRow = 3;  // the no row is the one below

}  // namespace

ConfirmResult ConfirmDialog(int anchor, int language) {
  DrawText(kArrowX, BlockRowY(anchor, kYesRow + 1), kArrow);
  if (language == 0) {
    DrawText(120, BlockRowY(anchor, 2), "\x8c\x88\x92\xe8:B\x81@\x83L\x83\x83\x83\x93\x83Z\x83\x8b:A");  // 決定:B　キャンセル:A
    DrawText(70, BlockRowY(anchor, 3), "\x82\xcd\x82\xa2");                                            // はい
    DrawText(70, BlockRowY(anchor, 4), "\x82\xa2\x82\xa2\x82\xa6");                                    // いいえ
  } else if (language == 1) {
    DrawText(120, BlockRowY(anchor, 3), "OK:B\x81@CANCEL:A");  // OK:B　CANCEL:A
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
