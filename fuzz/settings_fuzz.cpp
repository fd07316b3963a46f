// The settings loader on any file: every value it hands back is valid.
#include <stdint.h>
#include <stdlib.h>

#include "app/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (!fuzz::WriteFile(kSettingsFile, data, size)) abort();
  int language = -7, mode = -7, skin = -7;
  LoadSettings(&language, &mode, &skin);
  if (language < 0 || language > 1 || mode < 0 || mode > 1 || skin < 0 || skin > 49) abort();
  // The values are the file's first three bytes whenever those are valid.
  if (size >= 1 && data[0] <= 1 && language != data[0]) abort();
  if (size >= 2 && data[1] <= 1 && mode != data[1]) abort();
  if (size >= 3 && data[2] <= 49 && skin != data[2]) abort();
  return 0;
}
