// The pictures beside the one shown, in the order of their names, so Left
// and Right can browse a folder of photos.
#pragma once

#include "app/context.h"

struct PictureNeighbours {
  char previous[kPathBuf];  // "" at the first
  char next[kPathBuf];      // "" at the last
  int index;                // the picture's place, from 1
  int count;                // the pictures of the folder, itself included
};

// Reads the folder of path (a console path) afresh: nothing is kept between
// presses, so no list can overflow and pictures added or removed meanwhile
// are seen. A picture is an entry with a picture name (IsPictureName) that
// is not a folder and does not start with '.' (the resource files other
// systems leave on cards); names compare byte by byte. A neighbour whose
// path would not fit kPathBuf is passed over.
void FindPictureNeighbours(const char* path, PictureNeighbours* out);
