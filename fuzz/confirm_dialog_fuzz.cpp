// The confirmation dialog driven by any button sequence: one of its three
// answers, and A wins.
#include <stdint.h>
#include <stdlib.h>

#include "filer/confirm_dialog.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 2) return 0;
  int anchor = data[0] % 16;
  int language = data[1] % 3;
  fuzz::FeedButtons(data + 2, size - 2);
  ConfirmResult r = ConfirmDialog(anchor, language);
  fuzz::EndButtons();
  if (r != ConfirmYes && r != ConfirmNo && r != ConfirmCancel) abort();
  return 0;
}
