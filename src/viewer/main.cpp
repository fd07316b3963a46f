// ZENTORA's viewer (view.elf): shows the text or picture file named by its
// last argument, the way ZENTORA's associations start a program, and then
// starts ZENTORA again. It runs in ZENTORA's folder (its association names no
// folder), so it finds the glyph atlas, the skins and the settings there.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "app/system_menu.h"
#include "display/screen_start.h"
#include "display/skins.h"
#include "platform/companion.h"
#include "platform/platform.h"
#include "viewer/half_font.h"
#include "viewer/picture_folder.h"
#include "viewer/picture_view.h"
#include "viewer/text_view.h"
#include "viewer/view_keys.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

void PrintKeys(int view, const char* title) {
  printf("%s\n", title);
  for (int i = 0; i < kViewKeyCount; ++i) {
    const ViewKey& k = kViewKeys[i];
    if (k.view == view) printf("  %-19s %-13s %s\n", k.button, k.key, k.action);
  }
}

void PrintHelp() {
  printf(
      "zentora_view: the text and picture viewer of ZENTORA (view.elf on the card).\n"
      "\n"
      "usage: zentora_view [--root DIR] [--scale N] FILE\n"
      "\n"
      "Shows FILE: pictures (.png .jpg .jpeg .bmp .gif) and any other file as text\n"
      "(UTF-8, UTF-16 with its byte order mark, Shift-JIS, EUC-JP, ISO-2022-JP or\n"
      "Windows-1252, found by itself or chosen with VOL+). Then it starts ZENTORA again:\n"
      "the program named by ZENTORA_PROGRAM (ZENTORA sets it for the programs it\n"
      "starts), else ./zentora.gpe, in the folder of the file shown last with the\n"
      "cursor on it. FILE is a host path; one inside the storage root is shown as\n"
      "the console path it stands for. The options and the environment are\n"
      "ZENTORA's (zentora --help); ZENTORA_PAD_NEXT, when set, is the pad script (a\n"
      "':' list: the first for the viewer, the rest for the programs after it).\n"
      "In pad scripts R is ZENTORA's R, button 10, the console's left shoulder (L\n"
      "here); ShoulderR is button 11, X and Y are 14 and 15.\n"
      "\n"
      "keys: console button, desktop key, what it does\n");
  PrintKeys(kKeysText, "text:");
  PrintKeys(kKeysPicture, "pictures:");
  PrintKeys(kKeysBoth, "both:");
}

bool IsOption(const char* a) { return strncmp(a, "--", 2) == 0 || strcmp(a, "-h") == 0; }

bool TakesValue(const char* a) { return strcmp(a, "--root") == 0 || strcmp(a, "--scale") == 0; }

// The file is the last argument, as associated programs are given it; an
// option or an option's value is not.
const char* FileArgument(int argc, char** argv) {
  if (argc < 2) return NULL;
  const char* last = argv[argc - 1];
  if (IsOption(last)) return NULL;
  if (argc >= 3 && TakesValue(argv[argc - 2])) return NULL;
  return last;
}

void StartUpViewer() {
  StartScreen();
  // ZENTORA's language and skin; the viewer changes neither.
  int language = 0, mode = 0, skin = 0;
  LoadSettings(&language, &mode, &skin);
  App.Language = language;
  ChooseSkin(skin);
  // Without it (missing or damaged) every character is full-width.
  LoadHalfFont();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
  }
  const char* file = FileArgument(argc, argv);
  if (!plat::TakeNextScript()) return 0;
  int status = plat::Init(file != NULL ? argc - 1 : argc, argv);
  if (status >= 0) return status;
  StartUpViewer();

  static char path[plat::kHostPathMax];
  static char shown[plat::kHostPathMax];
  if (file == NULL || !plat::ConsolePathOf(file, path, sizeof path)) {
    ShowViewerMessage("", viewtexts::NoFileJa, viewtexts::NoFileEn);
  } else {
    // A text may hand on to its neighbour in the folder; pictures browse
    // within their view.
    for (;;) {
      memcpy(shown, path, sizeof shown);
      if (IsPictureName(path)) {
        ViewPicture(path, shown, sizeof shown);
        break;
      }
      if (!ViewText(path, shown, sizeof shown)) break;
      memcpy(path, shown, sizeof path);
    }
  }
  // ZENTORA comes back in the folder of the file shown last, on it.
  if (file != NULL && shown[0] == '/') setenv("ZENTORA_VIEWED", shown, 1);
  // Names the program tried (ZENTORA_PROGRAM's, or ./zentora.gpe) and why.
  const char* tried = plat::StartZentora();
  static char why[plat::kHostPathMax + 64];
  snprintf(why, sizeof why, "%s: %s", tried, strerror(errno));
  FailStart("cannot start ZENTORA again", why);
}
