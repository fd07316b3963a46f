// OpenFile on any ./extdata.dat and any file path. The sandbox holds nothing
// executable (the storage root is empty, the run folder holds only data), so
// every exec attempt fails and OpenFile must come back, to the run folder.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "launch/open_file.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  // ".." could lead out of the sandbox to real programs: the one thing the
  // fuzzer must not write. Absolute paths all stay under the empty root.
  if (memmem(data, size, "..", 2) != nullptr) return 0;
  // The file's path, after the last NUL byte (or a fixed document), then the
  // associations file.
  static const char* kPaths[] = {"/mnt/sd/doc/a.txt", "/mnt/sd/games/x.gpe", "/mnt/sd/README", "/x.gpu",
                                 "/mnt/sd/a.b.c.mp3"};
  const uint8_t* nul = static_cast<const uint8_t*>(memrchr(data, 0, size));
  char path[600];
  size_t fileSize = size;
  if (nul != nullptr) {
    size_t n = size - static_cast<size_t>(nul + 1 - data);
    if (n > 499) n = 499;
    path[0] = '/';
    memcpy(path + 1, nul + 1, n);
    path[n + 1] = '\0';
    fileSize = static_cast<size_t>(nul - data);
  } else {
    snprintf(path, sizeof path, "%s", kPaths[size % 5]);
  }
  if (!fuzz::WriteFile("extdata.dat", data, fileSize)) abort();
  OpenFile(path);
  char cwd[512];
  if (getcwd(cwd, sizeof cwd) == nullptr || strcmp(cwd, fuzz::RunDir()) != 0) abort();
  return 0;
}
