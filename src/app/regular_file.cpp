#include "app/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenRegularFile(const char* path) {
  // A device is not even opened: opening some has effects of its own (a tape
  // rewinds, a modem hangs up). The check after the open still decides.
  struct stat first;
  if (stat(path, &first) == 0 && !S_ISREG(first.st_mode)) return NULL;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NULL;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (f == NULL) close(fd);
  return f;
}

SDL_RWops* OpenRegularStream(const char* path) {
  FILE* f = OpenRegularFile(path);
  if (f == NULL) return NULL;
  SDL_RWops* rw = SDL_RWFromFP(f, 1);
  if (rw == NULL) fclose(f);
  return rw;
}
