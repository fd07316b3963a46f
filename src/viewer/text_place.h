// Where each of the last texts read was left: one small file beside
// zentora.sav, so reopening a text shows the page it was left on.
#pragma once

const char* const kPlaceFile = "zentora.pos";
// The texts remembered; the one read longest ago is forgotten first.
const int kPlaceRecords = 32;
// Longest path remembered (bytes, without the NUL); a longer one is not.
const int kPlacePathMax = 255;

// The last search term kept with a place (bytes with the NUL).
const int kPlaceTermMax = 32;

struct TextPlace {
  long long size;        // the file as it was left: its size
  long long mtime;       // and its modification time
  long long top;         // the page's first screen line starts here
  int encoding;          // the encoding read then
  int lineKnown;         // that line's number is known
  unsigned long line;    // and is this (0 the first)
  char term[kPlaceTermMax];  // the last term searched for in it ("" none)
};

// The place kept for path, when the file still has the size and time given
// (a file changed since starts at its top). A missing, damaged, linked or
// unreadable place file remembers nothing.
bool FindPlace(const char* path, long long size, long long mtime, TextPlace* place);
// Keeps path's place first, before the others. The file is written beside
// and renamed over the old one, so it is never half written; a place file
// that is a link or not a regular file is left alone, and a save that
// cannot be made (a full card) keeps the old one. It never fails the viewer.
void KeepPlace(const char* path, const TextPlace* place);
