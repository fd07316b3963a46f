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
#include "viewer/picture_view.h"
#include "viewer/text_view.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

void PrintHelp() {
  printf(
      "zentora_view: the text and picture viewer of ZENTORA (view.elf on the card).\n"
      "\n"
      "usage: zentora_view [--root DIR] [--scale N] FILE\n"
      "\n"
      "Shows FILE: pictures (.png .jpg .jpeg .bmp .gif) and any other file as text\n"
      "(UTF-8, Shift-JIS or EUC-JP, found by itself). Then it starts ZENTORA again:\n"
      "the program named by ZENTORA_PROGRAM (ZENTORA sets it for the programs it\n"
      "starts), else ./zentora.gpe, in the folder of FILE with the cursor on it.\n"
      "FILE is a host path; one inside the storage root is shown as the console\n"
      "path it stands for. The options and the environment are ZENTORA's\n"
      "(zentora --help); ZENTORA_PAD_NEXT, when set, is the pad script (a ':' list:\n"
      "the first for the viewer, the rest for the programs after it).\n"
      "\n"
      "keys (console button in brackets), text:\n"
      "  Up Down          one line (held: repeats)\n"
      "  Left Right       one page (held: repeats)\n"
      "  Home (X)         the start           End (Y)        the last page\n"
      "  Page Up (L)      a tenth back        Page Down (R)   a tenth on\n"
      "pictures:\n"
      "  b (B)            fitted / 1:1\n"
      "  arrows           1:1: pan; fitted: Left Right the previous / next picture\n"
      "both:\n"
      "  a, Return (A, START)  back to ZENTORA      F1 (Help)  the keys\n");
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
  if (file == NULL || !plat::ConsolePathOf(file, path, sizeof path)) {
    ShowViewerMessage("", viewtexts::NoFileJa, viewtexts::NoFileEn);
  } else if (IsPictureName(path)) {
    ViewPicture(path);
  } else {
    ViewText(path);
  }
  // ZENTORA comes back in the folder of the file shown, on it.
  if (file != NULL && path[0] == '/') setenv("ZENTORA_VIEWED", path, 1);
  // Names the program tried (ZENTORA_PROGRAM's, or ./zentora.gpe) and why.
  const char* tried = plat::StartZentora();
  static char why[plat::kHostPathMax + 64];
  snprintf(why, sizeof why, "%s: %s", tried, strerror(errno));
  FailStart("cannot start ZENTORA again", why);
}
