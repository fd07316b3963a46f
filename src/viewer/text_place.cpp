#include "viewer/text_place.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/write_beside.h"

namespace {

// The file: a magic line, then records of the path (zero-filled) and six
// numbers of 8 bytes each, least significant byte first, the same on every
// machine.
const char kMagic[8] = {'Z', 'P', 'L', 'A', 'C', 'E', '1', '\n'};
const int kPathField = kPlacePathMax + 1;
const int kNumbers = 6;
const int kRecord = kPathField + 8 * kNumbers;
const int kFileMax = static_cast<int>(sizeof kMagic) + kPlaceRecords * kRecord;

unsigned char g_old[kFileMax + 1];
unsigned char g_new[kFileMax];

void PutNumber(unsigned char* p, long long v) {
  unsigned long long u = static_cast<unsigned long long>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

long long GetNumber(const unsigned char* p) {
  unsigned long long u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | p[i];
  return static_cast<long long>(u);
}

// Reads the place file into g_old: the records it holds, 0 when it is
// missing, damaged, a link or anything but a regular file.
int ReadRecords() {
  int fd = open(kPlaceFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st;
  int n = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (n < kFileMax + 1) {
      ssize_t r = read(fd, g_old + n, static_cast<size_t>(kFileMax + 1 - n));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      n += static_cast<int>(r);
    }
  }
  close(fd);
  int body = n - static_cast<int>(sizeof kMagic);
  if (body < 0 || n > kFileMax || body % kRecord != 0 || memcmp(g_old, kMagic, sizeof kMagic) != 0) return 0;
  return body / kRecord;
}

const unsigned char* RecordAt(int i) { return g_old + sizeof kMagic + i * kRecord; }

// The record's path, when it is a whole one: NUL-ended within its field.
const char* RecordPath(const unsigned char* r) {
  const char* p = reinterpret_cast<const char*>(r);
  return r[0] != 0 && memchr(r, 0, kPathField) != NULL ? p : NULL;
}

void WriteRecord(unsigned char* r, const char* path, const TextPlace* place) {
  memset(r, 0, kPathField);
  memcpy(r, path, strlen(path));
  long long numbers[kNumbers] = {place->size, place->mtime, place->top, place->encoding, place->lineKnown,
                                 static_cast<long long>(place->line)};
  for (int i = 0; i < kNumbers; ++i) PutNumber(r + kPathField + 8 * i, numbers[i]);
}

}  // namespace

bool FindPlace(const char* path, long long size, long long mtime, TextPlace* place) {
  int count = ReadRecords();
  for (int i = 0; i < count; ++i) {
    const unsigned char* r = RecordAt(i);
    const char* p = RecordPath(r);
    if (p == NULL || strcmp(p, path) != 0) continue;
    const unsigned char* num = r + kPathField;
    place->size = GetNumber(num);
    place->mtime = GetNumber(num + 8);
    place->top = GetNumber(num + 16);
    place->encoding = static_cast<int>(GetNumber(num + 24));
    place->lineKnown = GetNumber(num + 32) != 0;
    place->line = static_cast<unsigned long>(GetNumber(num + 40));
    // Changed since, or a record that cannot be a place in it.
    return place->size == size && place->mtime == mtime && place->top >= 0 && place->top < size;
  }
  return false;
}

void KeepPlace(const char* path, const TextPlace* place) {
  if (path[0] == '\0' || strlen(path) > static_cast<size_t>(kPlacePathMax)) return;
  // A link or anything but a regular file under the name is not ours; a
  // regular one is rewritten under the settings' rule.
  struct stat st;
  const bool exists = lstat(kPlaceFile, &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode) || !MayRewrite(kPlaceFile, &st)) return;
  } else if (errno != ENOENT) {
    return;
  }
  int count = ReadRecords();
  memcpy(g_new, kMagic, sizeof kMagic);
  int kept = 1;
  WriteRecord(g_new + sizeof kMagic, path, place);
  for (int i = 0; i < count && kept < kPlaceRecords; ++i) {
    const unsigned char* r = RecordAt(i);
    const char* p = RecordPath(r);
    if (p == NULL || strcmp(p, path) == 0) continue;
    memcpy(g_new + sizeof kMagic + kept * kRecord, r, kRecord);
    ++kept;
  }
  int n = static_cast<int>(sizeof kMagic) + kept * kRecord;
  // The same bytes need no writing (the card's writes are the dear part).
  if (count == kept && memcmp(g_old, g_new, static_cast<size_t>(n)) == 0) return;
  // The new file keeps the old one's permission bits and owner, as the
  // settings' does.
  WriteBeside(kPlaceFile, g_new, n, exists ? &st : NULL, false);
}
