// Rewriting a small file so that a power cut leaves the old bytes or the new
// ones, never an empty or half-written file (the settings, the viewer's
// memory of places).
#pragma once

#include <sys/stat.h>

// Writes n bytes to "path.new", syncs it and renames it over path. The new
// file is made exclusively and never through a link, so nothing planted under
// its name is written. With old, it takes that file's owner and permission
// bits. A plain file already under the new name is the leftover of a save a
// power cut interrupted, and is removed, unless linked (path is the target of
// a link: beside it, a name ending in ".new" may be a user's file). False when
// anything failed; the new file is then gone and path untouched.
bool WriteBeside(const char* path, const unsigned char* bytes, int n, const struct stat* old, bool linked);

// Whether the regular file at path, examined as st, may be rewritten. A file
// made read-only (no write bit for anyone) is left exactly as it is, even by
// root, whom open() would let write; so is one this process may not open for
// writing. Opening never waits (a device, a FIFO swapped in meanwhile).
bool MayRewrite(const char* path, const struct stat* st);
