// The replay's pad script parser on any line.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/pad_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* line = static_cast<char*>(malloc(size + 1));
  memcpy(line, data, size);
  line[size] = '\0';
  plat::PadLine p = plat::ParsePadLine(line);
  switch (p.kind) {
    case plat::PadLineKind::State:
      // Only the 19 buttons, held at least once.
      if ((p.state >> 19) != 0 || p.count < 1) abort();
      break;
    case plat::PadLineKind::Shot:
      if (memchr(p.shot, '\0', sizeof p.shot) == nullptr || p.shot[0] == '\0') abort();
      break;
    case plat::PadLineKind::Skip:
    case plat::PadLineKind::Bad:
      break;
    default:
      abort();
  }
  free(line);
  return 0;
}
