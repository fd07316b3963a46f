// The bilingual message catalogue: Japanese records first, then English, one
// 60-byte zero-filled Shift-JIS record per message. The texts are written in
// UTF-8 in src/display/texts.txt and converted by tools/make_texts.py.
#include "display/messages.h"

#include <string.h>

#include "display/texts.h"

namespace {

const int kLanguages = 2;

// The working copy the program reads; nothing writes into it after start-up.
char g_messages[kLanguages][kMessageCount][kMessageBytes];
// The generated records must be exactly the catalogue's shape.
typedef char RecordsMatch[sizeof texts::MessagesJa == sizeof g_messages[0] &&
                          sizeof texts::MessagesEn == sizeof g_messages[1] ? 1 : -1];

}  // namespace

void InitMessages() {
  memcpy(g_messages[0], texts::MessagesJa, sizeof g_messages[0]);
  memcpy(g_messages[1], texts::MessagesEn, sizeof g_messages[1]);
}

// Out-of-range values give an empty text rather than a read beside the table.
const char* Message(int language, int id) {
  if (language < 0 || language >= kLanguages || id < 0 || id >= kMessageCount) return "";
  return g_messages[language][id];
}
