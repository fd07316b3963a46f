// Stand-in until the catalogue lands.
#include "display/messages.h"

void InitMessages() {}

const char* Message(int language, int id) {
  (void)language;
  (void)id;
  return "";
}
