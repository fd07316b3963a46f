// The picture view: one picture at a time, fitted to the screen or 1:1,
// on black. Its size is read from the file's header first, so a picture
// the console could not hold is refused before anything is decoded; the
// picture before is let go before the next is decoded, so only one is ever
// held.
#include "viewer/picture_view.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/regular_file.h"
#include "display/restore.h"
#include "display/text.h"
#include "platform/platform.h"
#include "viewer/picture_folder.h"
#include "viewer/picture_header.h"
#include "viewer/picture_scale.h"
#include "viewer/picture_surface.h"
#include "viewer/picture_texts.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

const Uint32 kFailureMs = 2500;
// A press pans by half a screen: what was at the edge stays in sight.
const int kPanX = kScreenW / 2;
const int kPanY = kScreenH / 2;
const int kInfoX = 10;

enum Failure { FailNone = 0, FailOpen, FailFolder, FailEmpty, FailUnknown, FailBroken, FailTooLarge };

struct View {
  char path[kPathBuf];
  PictureHeader header;
  SDL_Surface* picture;  // as decoded; NULL after a failure
  SDL_Surface* fitted;   // the fit view, in the screen's format; NULL when the picture fits as it is
  SDL_Surface* canvas;   // the whole screen, composed before one copy to the screen
  int failure;
  bool full;             // 1:1 instead of fitted
  int panX, panY;        // the picture's pixel at the screen's top left in 1:1
};

const char* Pick(const char* ja, const char* en) { return App.Language == 1 ? en : ja; }

// Characters of a Shift-JIS text as the renderer steps them.
int Characters(const char* sjis) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
  int n = 0;
  for (size_t i = 0; s[i] != 0; ++n) i += SingleByteTwin(s[i]) != 0 || s[i + 1] == 0 ? 1 : 2;
  return n;
}

void DrawCentred(int y, const char* sjis) {
  int x = (kScreenW - kTextStep * Characters(sjis)) / 2;
  DrawText(x < 0 ? 0 : x, y, sjis);
}

void FreePicture(View* v) {
  if (v->picture != NULL) SDL_FreeSurface(v->picture);
  if (v->fitted != NULL) SDL_FreeSurface(v->fitted);
  v->picture = NULL;
  v->fitted = NULL;
}

SDL_Surface* ScreenLike(int w, int h) {
  const SDL_PixelFormat* f = App.ScreenSurface->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
}

SDL_Surface* Decode(FILE* f, int format) {
  if (fseek(f, 0, SEEK_SET) != 0) return NULL;
  SDL_RWops* rw = SDL_RWFromFP(f, 0);
  if (rw == NULL) return NULL;
  // libpng prints its own lines about a damaged file; the screen says it.
  int saved = plat::MuteStderr();
  SDL_Surface* s = NULL;
  switch (format) {
    case PicturePng: s = IMG_LoadPNG_RW(rw); break;
    case PictureJpeg: s = IMG_LoadJPG_RW(rw); break;
    case PictureBmp: s = IMG_LoadBMP_RW(rw); break;
    case PictureGif: s = IMG_LoadGIF_RW(rw); break;
    default: break;
  }
  plat::UnmuteStderr(saved);
  SDL_RWclose(rw);
  return s;
}

const unsigned char* ReadRow(void* user, int y, unsigned char* buffer) {
  return PictureRowRgb(static_cast<const SDL_Surface*>(user), y, buffer);
}

void WriteRow(void* user, int y, const unsigned char* rgb) {
  SDL_Surface* s = static_cast<SDL_Surface*>(user);
  WritePictureRow(s, 0, y, rgb, s->w);
}

// The viewer's failure screen: the name on the title row, the message in
// the middle; a picture too large says how large.
void ShowFailure(const View* v) {
  RestoreScreen();
  DrawFileName(v->path, kScreenW);
  const char* text = NULL;
  switch (v->failure) {
    case FailOpen: text = Pick(viewtexts::CantOpenJa, viewtexts::CantOpenEn); break;
    case FailFolder: text = Pick(viewtexts::FolderJa, viewtexts::FolderEn); break;
    case FailEmpty: text = Pick(viewtexts::EmptyJa, viewtexts::EmptyEn); break;
    case FailUnknown: text = Pick(picturetexts::UnknownJa, picturetexts::UnknownEn); break;
    case FailTooLarge: text = Pick(picturetexts::TooLargeJa, picturetexts::TooLargeEn); break;
    default: text = Pick(picturetexts::BrokenJa, picturetexts::BrokenEn); break;
  }
  DrawCentred(kMessageY, text);
  if (v->failure == FailTooLarge) {
    // Megabytes rounded up, so a picture just over the limit does not read
    // as equal to it.
    const long mb = 1024L * 1024L;
    long bytes = PictureBytes(v->header);
    char line[100];
    if (bytes < 0) {
      snprintf(line, sizeof line, Pick(picturetexts::SideJa, picturetexts::SideEn), v->header.width,
               v->header.height, kPictureMaxSide);
    } else {
      snprintf(line, sizeof line, Pick(picturetexts::SizeJa, picturetexts::SizeEn), v->header.width,
               v->header.height, (bytes + mb - 1) / mb, kPictureBudget / mb);
    }
    DrawCentred(kMessageY + kLineHeight, line);
  }
  plat::Flip(App.ScreenSurface);
}

void Fail(View* v, int failure, const char* why) {
  v->failure = failure;
  plat::Trace("picture-failed\t%s", why);
  ShowFailure(v);
  plat::Delay(kFailureMs);
}

// The name and a loading line while the decoder runs; over the skin for the
// first picture, over the last one when browsing.
void ShowLoading(const View* v, bool first) {
  if (first) RestoreScreen();
  DrawFileName(v->path, kScreenW);
  RestoreRow(kStatusY);
  DrawText(kInfoX, kStatusY, Pick(picturetexts::LoadingJa, picturetexts::LoadingEn));
  plat::Flip(App.ScreenSurface);
}

// Opens, checks and decodes v->path; false after showing why not.
bool Load(View* v, bool first) {
  FreePicture(v);
  v->failure = FailNone;
  v->full = false;
  plat::TraceNames("picture", v->path, NULL);
  char host[plat::kHostPathMax];
  plat::Host(v->path, host);
  struct stat st;
  if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(v, FailFolder, "folder");
    return false;
  }
  FILE* f = OpenRegularFile(host);
  if (f == NULL) {
    Fail(v, FailOpen, "open");
    return false;
  }
  if (fstat(fileno(f), &st) == 0 && st.st_size == 0) {
    fclose(f);
    Fail(v, FailEmpty, "empty");
    return false;
  }
  int result = ReadPictureHeader(f, &v->header);
  if (result != HeaderOk) {
    fclose(f);
    if (result == HeaderUnknown) {
      Fail(v, FailUnknown, "unknown");
    } else {
      Fail(v, FailBroken, "header");
    }
    return false;
  }
  const PictureHeader& h = v->header;
  plat::Trace("picture-header\t%s\t%ld\t%ld\t%ld", PictureFormatName(h.format), h.width, h.height,
              PictureBytes(h));
  if (!PictureFits(h)) {
    fclose(f);
    Fail(v, FailTooLarge, "too-large");
    return false;
  }
  ShowLoading(v, first);
  v->picture = Decode(f, h.format);
  fclose(f);
  SDL_Surface* p = v->picture;
  // The decoder takes its sizes from the same header fields; anything else
  // is a file this reader and the decoder see differently.
  if (p == NULL || p->w != h.width || p->h != h.height || p->format->BytesPerPixel < 1) {
    FreePicture(v);
    Fail(v, FailBroken, "decode");
    return false;
  }
  int fw, fh;
  FitSize(p->w, p->h, kScreenW, kScreenH, &fw, &fh);
  if (fw != p->w || fh != p->h) {
    v->fitted = ScreenLike(fw, fh);
    if (v->fitted == NULL || !ScaleBox(p->w, p->h, fw, fh, ReadRow, p, WriteRow, v->fitted)) {
      FreePicture(v);
      Fail(v, FailBroken, "fit");
      return false;
    }
  }
  v->panX = p->w > kScreenW ? (p->w - kScreenW) / 2 : 0;
  v->panY = p->h > kScreenH ? (p->h - kScreenH) / 2 : 0;
  return true;
}

// One axis of the 1:1 view: where on screen, from which pixel, how many.
void Place(int size, int screen, int* pan, int* at, int* from, int* count) {
  if (size <= screen) {
    *pan = 0;
    *at = (screen - size) / 2;
    *from = 0;
    *count = size;
    return;
  }
  if (*pan > size - screen) *pan = size - screen;
  if (*pan < 0) *pan = 0;
  *at = 0;
  *from = *pan;
  *count = screen;
}

void ShowPicture(View* v) {
  if (v->picture == NULL) {
    ShowFailure(v);
    return;
  }
  SDL_Surface* c = v->canvas;
  SDL_FillRect(c, NULL, SDL_MapRGB(c->format, 0, 0, 0));
  if (!v->full && v->fitted != NULL) {
    SDL_Rect at;
    at.x = static_cast<Sint16>((kScreenW - v->fitted->w) / 2);
    at.y = static_cast<Sint16>((kScreenH - v->fitted->h) / 2);
    SDL_BlitSurface(v->fitted, NULL, c, &at);
    plat::Trace("picture-shown\tfit\t%d\t%d\t%d\t%d", at.x, at.y, v->fitted->w, v->fitted->h);
  } else {
    int x, y, fromX, fromY, w, h;
    Place(v->picture->w, kScreenW, &v->panX, &x, &fromX, &w);
    Place(v->picture->h, kScreenH, &v->panY, &y, &fromY, &h);
    static unsigned char row[kScreenW * 3];
    if (SDL_MUSTLOCK(v->picture)) SDL_LockSurface(v->picture);
    for (int i = 0; i < h; ++i) {
      ReadPictureRow(v->picture, fromY + i, fromX, w, row);
      WritePictureRow(c, x, y + i, row, w);
    }
    if (SDL_MUSTLOCK(v->picture)) SDL_UnlockSurface(v->picture);
    plat::Trace("picture-shown\t%s\t%d\t%d\t%d\t%d\t%d\t%d", v->full ? "1:1" : "fit", x, y, w, h, fromX, fromY);
  }
  BlitRegion(c, App.ScreenSurface, 0, 0, 0, 0, kScreenW, kScreenH);
}

// The viewer's help box, with the picture's name above it and its size,
// format, place in the folder and mode below.
void ShowPictureHelp(const View* v) {
  if (v->failure == FailNone) {
    PictureNeighbours around;
    FindPictureNeighbours(v->path, &around);
    char format[8];
    snprintf(format, sizeof format, "%s", PictureFormatName(v->header.format));
    for (char* p = format; *p != '\0'; ++p) *p = static_cast<char>(*p - 'a' + 'A');
    const char* mode = v->full ? Pick(picturetexts::ModeFullJa, picturetexts::ModeFullEn)
                               : Pick(picturetexts::ModeFitJa, picturetexts::ModeFitEn);
    char info[200];
    snprintf(info, sizeof info, Pick(picturetexts::InfoJa, picturetexts::InfoEn), v->header.width,
             v->header.height, format, around.index, around.count, mode);
    DrawFileName(v->path, kScreenW);
    RestoreRow(kStatusY);
    DrawText(kInfoX, kStatusY, info);
  }
  if (App.Language == 1) {
    ShowViewerHelp(picturetexts::PictureHelpEn, picturetexts::kPictureHelpEnCount);
  } else {
    ShowViewerHelp(picturetexts::PictureHelpJa, picturetexts::kPictureHelpJaCount);
  }
}

// Left or Right in the fit view: the neighbour by name, if there is one.
void Browse(View* v, int step) {
  PictureNeighbours around;
  FindPictureNeighbours(v->path, &around);
  const char* to = step < 0 ? around.previous : around.next;
  if (to[0] == '\0') return;  // the first or the last: stays
  snprintf(v->path, sizeof v->path, "%s", to);
  if (Load(v, false)) ShowPicture(v);
}

void Pan(View* v, int dx, int dy) {
  int x = v->panX, y = v->panY;
  v->panX += dx;
  v->panY += dy;
  int at, from, count;
  Place(v->picture->w, kScreenW, &v->panX, &at, &from, &count);
  Place(v->picture->h, kScreenH, &v->panY, &at, &from, &count);
  if (v->panX != x || v->panY != y) ShowPicture(v);
}

// An arrow: pans in 1:1, browses with Left and Right in the fit view.
void Arrow(View* v, int dx, int dy) {
  if (v->picture != NULL && v->full) {
    Pan(v, dx * kPanX, dy * kPanY);
  } else if (dx != 0) {
    Browse(v, dx);
  }
}

}  // namespace

bool IsPictureName(const char* path) {
  const char* dot = strrchr(path, '.');
  if (dot == NULL || strchr(dot, '/') != NULL) return false;
  static const char* const kExt[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
  for (unsigned i = 0; i < sizeof kExt / sizeof kExt[0]; ++i)
    if (strcasecmp(dot, kExt[i]) == 0) return true;
  return false;
}

void ViewPicture(const char* path) {
  if (App.ScreenSurface == NULL) return;
  static View v;
  memset(&v, 0, sizeof v);
  // A path longer than the view keeps would name another file once cut:
  // only its end, with the name the message shows, is kept.
  const size_t length = strlen(path);
  if (length >= sizeof v.path) {
    snprintf(v.path, sizeof v.path, "%s", path + length - (sizeof v.path - 1));
    Fail(&v, FailOpen, "open");
    return;
  }
  snprintf(v.path, sizeof v.path, "%s", path);
  v.canvas = ScreenLike(kScreenW, kScreenH);
  if (v.canvas == NULL) {
    v.failure = FailBroken;
    Fail(&v, FailBroken, "memory");
    return;
  }
  if (Load(&v, true)) {
    ShowPicture(&v);
    // Held, an arrow acts again on its repeat passes, as in the text view.
    static const int kArrows[4][3] = {{Button::Up, 0, -1}, {Button::Left, -1, 0}, {Button::Down, 0, 1},
                                      {Button::Right, 1, 0}};
    int passes[4] = {0, 0, 0, 0};
    for (;;) {
      RefreshPad();
      for (int i = 0; i < 4; ++i) {
        if (RepeatFires(&passes[i], Held(static_cast<Button::Value>(kArrows[i][0])))) {
          Arrow(&v, kArrows[i][1], kArrows[i][2]);
        }
      }
      if (Held(Button::Start)) {
        WaitRelease(Button::Start);
        break;
      }
      if (Held(Button::A)) {
        WaitRelease(Button::A);
        break;
      }
      if (Held(Button::B)) {
        WaitRelease(Button::B);
        if (v.picture != NULL) {
          v.full = !v.full;
          ShowPicture(&v);
        }
      }
      if (Held(Button::Help)) {
        ShowPictureHelp(&v);
        ShowPicture(&v);
      }
      plat::Flip(App.ScreenSurface);
    }
  }
  FreePicture(&v);
  SDL_FreeSurface(v.canvas);
}
