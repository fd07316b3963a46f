// The viewer's keys, once: --help prints them from here, and the tests hold
// the help screens, the card's readme and the README to this table.
#pragma once

const int kKeysText = 0;
const int kKeysPicture = 1;
const int kKeysBoth = 2;

struct ViewKey {
  int view;            // kKeysText, kKeysPicture or kKeysBoth
  const char* button;  // the console's button, as printed on it
  const char* key;     // the desktop's key for it
  const char* action;  // what it does, in English
};

extern const ViewKey kViewKeys[];
extern const int kViewKeyCount;
