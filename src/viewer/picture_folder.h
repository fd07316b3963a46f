// The files beside the one shown, in the order ZENTORA's filer lists them
// (the order the folder gives its entries), so Left and Right browse a folder
// of photos, and a text's neighbours can be asked for, as the user saw them.
#pragma once

#include "app/context.h"

// Whether the name's extension is one the picture view shows.
bool IsPictureName(const char* path);
// Whether the name's extension is one ZENTORA's associations give the
// viewer as a text (.txt .log .ini .cfg .md, in any case).
bool IsTextName(const char* path);

struct PictureNeighbours {
  char previous[kPathBuf];  // "" at the first
  char next[kPathBuf];      // "" at the last
  int index;                // the file's place, from 1
  int count;                // the files of its kind in the folder, itself included
};

// What browses together.
const int kBrowsePictures = 0;
const int kBrowseTexts = 1;

// Reads the folder of path (a console path) afresh: nothing is kept between
// presses, so no list can overflow and files added or removed meanwhile are
// seen. A neighbour is an entry of the kind (IsPictureName, IsTextName) that
// is not a folder and does not start with '.' (the resource files other
// systems leave on cards). A file that is no longer there stands after the
// others. A neighbour whose path would not fit kPathBuf is passed over.
void FindNeighbours(const char* path, int kind, PictureNeighbours* out);
// The pictures around a picture.
void FindPictureNeighbours(const char* path, PictureNeighbours* out);
