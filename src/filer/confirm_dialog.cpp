// Stand-in until the dialog lands: always a cancel.
#include "filer/confirm_dialog.h"

ConfirmResult ConfirmDialog(int anchor, int language) {
  (void)anchor, (void)language;
  return ConfirmCancel;
}
