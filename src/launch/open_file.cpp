// Opening a file: a program runs itself; any other file starts the program
// that ./extdata.dat names for its extension, with the file as last argument.
//
// The process is replaced with execv and an argument list built here: no
// shell ever sees a name, so spaces, quotes or '$' in names are just bytes.
#include "launch/open_file.h"

#include <stdio.h>
#include <string.h>

#include "app/context.h"
#include "app/regular_file.h"
#include "display/restore.h"
#include "platform/platform.h"

namespace {

const char* const kAssociationsFile = "./extdata.dat";
const int kLineBuf = 255;
const int kAssocSlots = 50;
const int kAssocConsulted = 49;
const int kExtBuf = 50;    // extension, dot included: 49 bytes
const int kArgBuf = 50;    // one argument: 49 bytes
const int kProgBuf = 255;  // program folder, program name
const int kExtDotLimit = 120;  // a last '.' this far into the name starts no extension
const char* const kAbsent = "***";

struct Association {
  bool usable;  // has a ',' and every field fits
  char ext[kExtBuf];
  char dir[kProgBuf];  // with its final '/', or "***": run from the current folder
  char name[kProgBuf];
  char arg1[kArgBuf];
  char arg2[kArgBuf];
};

struct AssociationTable {
  Association slots[kAssocSlots];
  int count;
};

// Copies n bytes of src into a field of cap bytes; false when they do not fit.
bool SetField(char* field, size_t cap, const char* src, size_t n) {
  if (n >= cap) return false;
  memcpy(field, src, n);
  field[n] = '\0';
  return true;
}

void ParseLine(char* line, Association* a) {
  snprintf(a->ext, sizeof a->ext, "%s", kAbsent);
  snprintf(a->dir, sizeof a->dir, "%s", kAbsent);
  snprintf(a->name, sizeof a->name, "%s", kAbsent);
  snprintf(a->arg1, sizeof a->arg1, "%s", kAbsent);
  snprintf(a->arg2, sizeof a->arg2, "%s", kAbsent);
  a->usable = false;

  char* comma = strchr(line, ',');
  if (comma == NULL) return;  // no program: matches nothing
  // Extensions are compared on their first 49 bytes, like the file's own.
  size_t extLen = static_cast<size_t>(comma - line);
  if (extLen > kExtBuf - 1) extLen = kExtBuf - 1;
  SetField(a->ext, sizeof a->ext, line, extLen);

  // The program text without any CR or LF, wherever they stand.
  char* text = comma + 1;
  size_t n = 0;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p != '\r' && *p != '\n') text[n++] = *p;
  }
  text[n] = '\0';

  // Split at every single space: the program word, then the arguments, empty
  // ones included. Arguments past the second have no field and are ignored.
  char* word = text;
  char* space = strchr(word, ' ');
  size_t wordLen = space != NULL ? static_cast<size_t>(space - word) : strlen(word);
  if (space != NULL) {
    char* argStart = space + 1;
    char* fields[2] = {a->arg1, a->arg2};
    for (int i = 0; i < 2 && argStart != NULL; ++i) {
      char* end = strchr(argStart, ' ');
      size_t len = end != NULL ? static_cast<size_t>(end - argStart) : strlen(argStart);
      // A cut argument would be a different argument: the line is not used.
      if (!SetField(fields[i], kArgBuf, argStart, len)) return;
      argStart = end != NULL ? end + 1 : NULL;
    }
  }

  // Folder and name come from the program word alone, so a '/' in an
  // argument cannot move them.
  const char* slash = static_cast<const char*>(memrchr(word, '/', wordLen));
  if (slash != NULL) {
    size_t dirLen = static_cast<size_t>(slash - word) + 1;
    if (!SetField(a->dir, sizeof a->dir, word, dirLen)) return;
    if (!SetField(a->name, sizeof a->name, slash + 1, wordLen - dirLen)) return;
  } else if (!SetField(a->name, sizeof a->name, word, wordLen)) {
    return;
  }
  a->usable = true;
}

// Read at every open, so edits take effect at once. Lines past the 49th never
// take part; a line longer than the buffer is read as several.
void ReadAssociations(AssociationTable* t) {
  t->count = 0;
  // A FIFO or a device under its name counts as no file: never waited on.
  FILE* f = OpenRegularFile(kAssociationsFile);
  if (f == NULL) return;
  char line[kLineBuf];
  while (t->count < kAssocConsulted && fgets(line, sizeof line, f) != NULL) {
    ParseLine(line, &t->slots[t->count]);
    ++t->count;
  }
  fclose(f);
}

// The extension of the base name, dot included, at most 49 bytes; "" if none.
void ExtensionOf(const char* base, char* ext) {
  ext[0] = '\0';
  const char* dot = strrchr(base, '.');
  if (dot == NULL || dot - base >= kExtDotLimit) return;
  snprintf(ext, kExtBuf, "%s", dot);
}

// One attempt: change to the program's folder and replace the process. Back
// in the start folder when it fails, so ./extdata.dat, ./skin and the
// settings are still found and the next attempt starts from the same place.
void TryExec(const char* dir, char* const argv[]) {
  // Without its folder the name could start a namesake in another folder.
  if (dir != NULL && plat::Chdir(dir) != 0) return;
  plat::Exec(argv[0], argv);
  plat::ReturnToStartDir();
}

}  // namespace

void OpenFile(const char* path) {
  RestoreScreen();

  static AssociationTable table;
  ReadAssociations(&table);

  // Folder (with its '/') and base name of the file.
  const char* slash = strrchr(path, '/');
  char dir[kPathBuf];
  char base[kPathBuf];
  size_t dirLen = slash != NULL ? static_cast<size_t>(slash - path) + 1 : 0;
  if (dirLen >= sizeof dir || strlen(path + dirLen) >= sizeof base) return;
  memcpy(dir, path, dirLen);
  dir[dirLen] = '\0';
  snprintf(base, sizeof base, "%s", path + dirLen);
  char ext[kExtBuf];
  ExtensionOf(base, ext);

  // The surfaces are kept: exec releases them with the process, and when it
  // fails the caller goes on drawing with them.
  if (strcmp(ext, ".gpe") == 0 || strcmp(ext, ".gpu") == 0) {
    char* argv[] = {base, NULL};
    TryExec(dirLen > 0 ? dir : NULL, argv);
    return;
  }
  if (ext[0] == '\0') return;

  // The started program may run in another folder, or know nothing of the
  // storage root: it gets the file's real, absolute path.
  char hostPath[plat::kHostPathMax];
  plat::Host(path, hostPath);
  for (int i = 0; i < table.count; ++i) {
    Association* a = &table.slots[i];
    if (!a->usable || strcmp(a->ext, ext) != 0) continue;
    char* argv[5];
    int n = 0;
    argv[n++] = a->name;
    if (strcmp(a->arg2, kAbsent) != 0) {
      argv[n++] = a->arg1;
      argv[n++] = a->arg2;
    } else if (strcmp(a->arg1, kAbsent) != 0) {
      argv[n++] = a->arg1;
    }
    argv[n++] = hostPath;
    argv[n] = NULL;
    TryExec(strcmp(a->dir, kAbsent) != 0 ? a->dir : NULL, argv);
  }
}
