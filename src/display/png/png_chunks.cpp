/*
 * Runs a cursor over a PNG's bytes from one of three sources, chosen by which field is set: a
 * buffer first, then a stream, then a descriptor. pos counts the bytes consumed and never passes
 * size. next marks the end of the current chunk's CRC, so PngNextChunk skips whatever a reader
 * left unread before reading the next length and type.
 */
#include "display/png/png_chunks.h"

#include <errno.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include "display/png/png_rows.h"

namespace {

void Start(PngWalk* w, const unsigned char* buf, FILE* f, int fd, unsigned long long size) {
  memset(w, 0, sizeof *w);
  w->buf = buf;
  w->f = f;
  w->fd = fd;
  w->size = size;
}

}  // namespace

void PngWalkBuffer(PngWalk* w, const unsigned char* buf, unsigned long long n) { Start(w, buf, NULL, -1, n); }

void PngWalkStream(PngWalk* w, FILE* f, unsigned long long size) { Start(w, NULL, f, -1, size); }

void PngWalkFd(PngWalk* w, int fd, unsigned long long size) { Start(w, NULL, NULL, fd, size); }

bool PngWalkRead(PngWalk* w, unsigned char* out, unsigned long n) {
  // Comparing n with size - pos instead of adding to pos cannot wrap, because pos never exceeds
  // size.
  if (n > w->size - w->pos) return false;
  if (w->buf != NULL) {
    memcpy(out, w->buf + w->pos, n);
  } else if (w->f != NULL) {
    if (fread(out, 1, n, w->f) != n) return false;
  } else {
    // A loop covers short reads and EINTR. A return of 0 means the file ended sooner than its size
    // said.
    unsigned long done = 0;
    while (done < n) {
      ssize_t r = read(w->fd, out + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += static_cast<unsigned long>(r);
    }
  }
  w->pos += n;
  return true;
}

bool PngWalkSkip(PngWalk* w, unsigned long n) {
  if (n > w->size - w->pos) return false;
  if (w->buf == NULL) {
    if (w->f != NULL ? fseeko(w->f, static_cast<off_t>(n), SEEK_CUR) != 0
                     : lseek(w->fd, static_cast<off_t>(n), SEEK_CUR) < 0) {
      return false;
    }
  }
  w->pos += n;
  return true;
}

int PngNextChunk(PngWalk* w, PngChunk* c) {
  memset(c, 0, sizeof *c);
  // When a reader has already consumed the whole chunk, pos equals next and nothing is skipped.
  if (w->pos < w->next && !PngWalkSkip(w, static_cast<unsigned long>(w->next - w->pos))) return PngChunkCut;
  c->at = w->pos;
  unsigned char head[8];
  if (!PngWalkRead(w, head, 8)) return PngChunkNone;
  c->length = PngBe32(head);
  memcpy(c->type, head + 4, 4);
  if (c->length > 0x7FFFFFFFUL) return PngChunkBadLength;
  for (int i = 0; i < 4; ++i) {
    const unsigned char t = c->type[i];
    if (!((t >= 'A' && t <= 'Z') || (t >= 'a' && t <= 'z'))) return PngChunkBadType;
  }
  // The data and its 4-byte CRC must fit in what remains. The sum is done in 64 bits, so it cannot
  // wrap.
  if (static_cast<unsigned long long>(c->length) + 4 > w->size - w->pos) return PngChunkCut;
  if (w->buf != NULL) c->data = w->buf + w->pos;
  w->next = w->pos + c->length + 4;
  return PngChunkFound;
}

int PngFirstChunk(PngWalk* w, PngChunk* c) {
  // If the signature has not been read yet, setting next to 8 makes PngNextChunk skip it.
  if (w->pos < 8) w->next = 8;
  return PngNextChunk(w, c);
}

bool PngChunkIs(const PngChunk& c, const char* type) { return memcmp(c.type, type, 4) == 0; }
