// The text entry editor driven by any button sequence: it ends with a name of
// the charset of at most 25 bytes without trailing blanks, or "/".
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "filer/text_entry.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 2) return 0;
  int anchor = data[0] % 16;  // every anchor the menu can give, and beyond
  int language = data[1] % 3;
  fuzz::FeedButtons(data + 2, size - 2);
  char buf[kNameBuf];
  memset(buf, 0x5a, sizeof buf);
  EditName(anchor, buf, language);
  fuzz::EndButtons();
  const char* nul = static_cast<const char*>(memchr(buf, '\0', sizeof buf));
  if (nul == nullptr) abort();
  size_t n = static_cast<size_t>(nul - buf);
  if (strcmp(buf, "/") == 0) return 0;
  if (n > static_cast<size_t>(kNamePositions)) abort();
  if (n > 0 && buf[n - 1] == ' ') abort();
  for (size_t i = 0; i < n; ++i) {
    if (strchr(" _.-abcdefghijklmnopqrstuvwxyz0123456789", buf[i]) == nullptr) abort();
  }
  return 0;
}
