// The picture view: one picture at a time, fitted to the screen or zoomed,
// on black. Its size is read from the file's header first, so a picture
// the console could not hold is refused before anything is decoded; the
// picture before is let go before the next is decoded, so only one is ever
// held. A JPEG is decoded by libjpeg at the scale it is shown at, so only
// the shown pixels are held: the fit, or one zoom level (1/2^k of its size);
// a PNG row by row by libpng into the fit or the zoom level. A BMP, GIF or
// interlaced PNG is decoded whole by SDL_image and held; its fit and zoom
// levels are made from it. Every decoder and the scaler write their rows
// turned, so a turned picture takes the memory an upright one does (but the
// 1:1 of one held whole, which is then a copy).
#include "viewer/picture_view.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/regular_file.h"
#include "display/png/png_check.h"
#include "display/restore.h"
#include "display/text.h"
#include "platform/platform.h"
#include "viewer/picture_folder.h"
#include "viewer/picture_exif.h"
#include "viewer/picture_header.h"
#include "viewer/picture_jpeg.h"
#include "viewer/picture_png.h"
#include "viewer/picture_scale.h"
#include "viewer/picture_surface.h"
#include "viewer/picture_texts.h"
#include "viewer/picture_zoom.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

const Uint32 kFailureMs = 2500;
// A press pans by half a screen: what was at the edge stays in sight.
const int kPanX = kScreenW / 2;
const int kPanY = kScreenH / 2;
const int kInfoX = 10;
// Buttons the shared list does not name.
const Button::Value kButtonX = static_cast<Button::Value>(14);
const Button::Value kShoulderL = static_cast<Button::Value>(10);
const Button::Value kShoulderR = static_cast<Button::Value>(11);

enum Failure { FailNone = 0, FailOpen, FailFolder, FailEmpty, FailUnknown, FailBroken, FailTooLarge, FailMemory };

// The zoom levels: the fit view, then 1/2^level of the picture's size.
const int kFit = -1;
// Libjpeg scales by 1/8 at most; levels beyond go through the box filter.
const int kJpegDctShift = 3;
// The loading line waits this long before it shows how far the decoder has
// come, and is redrawn at most this often (a few frames).
const Uint32 kProgressWaitMs = 300;
const Uint32 kProgressStepMs = 150;

struct View {
  char path[kPathBuf];
  char host[plat::kHostPathMax];
  PictureHeader header;
  bool rows;             // decoded row by row at each level (JPEG, PNG but interlaced)
  JpegInfo info;         // the stored size and the orientation shown (a JPEG's EXIF and the turns)
  int width, height;     // the picture's size as shown (turned by its orientation)
  SDL_Surface* whole;    // the picture SDL_image decoded (BMP, GIF, interlaced PNG), as stored
  SDL_Surface* picture;  // the zoom level shown; NULL in the fit, after a failure, and at 1:1 of an
                         // upright picture held whole (then whole is shown)
  SDL_Surface* fitted;   // the fit view, in the screen's format; NULL when the picture fits as it is
  SDL_Surface* canvas;   // the whole screen, composed before one copy to the screen
  int failure;
  int level;             // kFit, or the zoom level shown
  int topLevel;          // the smallest zoom level, the first after the fit view
  bool bare;             // the name and status rows hidden: the picture has the whole screen
  int turns;             // quarters turned clockwise by hand, on top of a JPEG's EXIF orientation
  bool cut;              // the file ended early or is damaged: shown with BROKEN PICTURE
  bool noMemory;         // the last decode failed for want of memory
  long need;             // what a refused picture would have taken (0: its header's count)
  int panX, panY;        // the picture's pixel at the screen's top left when zoomed
  int place, count;      // its place among the folder's pictures
  char note[64];         // a zoom level passed over, said once on the status row
  Uint32 loadStart, lastProgress;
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
  if (v->whole != NULL) SDL_FreeSurface(v->whole);
  v->picture = NULL;
  v->fitted = NULL;
  v->whole = NULL;
}

// The surface a zoom level shows.
SDL_Surface* Shown(const View* v) { return v->picture != NULL ? v->picture : v->whole; }

SDL_Surface* ScreenLike(int w, int h) {
  const SDL_PixelFormat* f = App.ScreenSurface->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
}

// Whether bytes may be had right now: SDL_image's decoders do not all check
// their allocations (its GIF loader writes through a surface it failed to
// make), so one that could fail is not started.
bool CanHold(long bytes) {
  void* p = malloc(static_cast<size_t>(bytes));
  if (p == NULL) return false;
  free(p);
  return true;
}

// SDL's own words for a failed allocation.
bool SaysOutOfMemory() { return strstr(SDL_GetError(), "Out of memory") != NULL; }

SDL_Surface* Decode(FILE* f, int format, bool* noMemory) {
  *noMemory = false;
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
  *noMemory = s == NULL && SaysOutOfMemory();
  return s;
}

const unsigned char* ReadRow(void* user, int y, unsigned char* buffer) {
  return PictureRowRgb(static_cast<const SDL_Surface*>(user), y, buffer);
}

// Where the box filter's rows go: a surface, turned.
struct TurnedOut {
  SDL_Surface* surface;
  int orientation;
  int w, h;  // the size written, before the orientation turns it
};

void WriteRow(void* user, int y, const unsigned char* rgb) {
  const TurnedOut* t = static_cast<const TurnedOut*>(user);
  WriteTurnedRow(t->surface, t->orientation, t->w, t->h, y, rgb);
}

// How far libjpeg has come, on the status row, once a decode takes more
// than a moment and at most every few frames.
void Progress(void* user, int percent) {
  View* v = static_cast<View*>(user);
  Uint32 now = SDL_GetTicks();
  if (now - v->loadStart < kProgressWaitMs || now - v->lastProgress < kProgressStepMs) return;
  v->lastProgress = now;
  char line[40];
  snprintf(line, sizeof line, Pick(picturetexts::LoadingPartJa, picturetexts::LoadingPartEn), percent);
  RestoreRow(kStatusY);
  DrawText(kInfoX, kStatusY, line);
  plat::Flip(App.ScreenSurface);
}

// libpng's rows while it decodes (two rows of 16-bit RGBA).
const int kPngRowWork = 16;

// Whether a zoom level may be made, decided before anything is allocated:
// its sides within the longest a surface takes, the box filter's output
// within its width when it makes the level (any level of a PNG or a picture
// held whole but 1:1, a JPEG's past libjpeg's 1/8), and its pixels in the
// screen's format with what the decoder holds besides (or the picture held
// whole) within the budget. The upright 1:1 of a picture held whole is that
// picture itself; turned, it is a copy.
bool LevelFits(const View* v, int level) {
  const bool whole = v->whole != NULL;
  const bool png = v->header.format == PicturePng;
  if (whole && level == 0 && v->info.orientation == 1) return true;
  // From 1:8 on a progressive JPEG is made from its DC scans alone.
  const bool dc = !whole && v->header.dcBytes > 0 && level >= kJpegDctShift;
  const int w = LevelSide(v->width, level), h = LevelSide(v->height, level);
  if (w > kPictureMaxSide || h > kPictureMaxSide) return false;
  const int stored = OrientationTurns(v->info.orientation) ? h : w;
  if ((png || whole ? level > 0 : level > kJpegDctShift) && stored > kScaleMaxOut) return false;
  // libpng's rows are the picture's width at every level.
  const long long work = whole ? PictureBytes(v->header)
                         : png ? static_cast<long long>(v->width) * kPngRowWork
                         : dc  ? v->header.dcBytes
                               : v->header.workBytes;
  const int pixel = App.ScreenSurface->format->BytesPerPixel;
  // The fit stays held beside the level.
  const long long fit = v->fitted != NULL ? static_cast<long long>(v->fitted->w) * v->fitted->h * pixel : 0;
  return static_cast<long long>(w) * h * pixel + work + fit <= kPictureBudget;
}

// Decodes the picture into a new w x h surface (a JPEG at the scale
// 1/denom); NULL when it could not, *interlaced for a PNG left to SDL_image.
SDL_Surface* DecodeAt(View* v, int denom, int w, int h, bool* interlaced) {
  v->noMemory = false;
  *interlaced = false;
  FILE* f = OpenRegularFile(v->host);
  if (f == NULL) return NULL;
  SDL_Surface* s = ScreenLike(w, h);
  if (s == NULL) {
    fclose(f);
    v->noMemory = true;
    plat::Trace("picture-decode\t%s\t%d\t%d\t%d\tmemory", PictureFormatName(v->header.format), denom, w, h);
    return NULL;
  }
  SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0, 0, 0));
  v->loadStart = v->lastProgress = SDL_GetTicks();
  int result;
  if (v->header.format == PictureJpeg && denom == 1 << kJpegDctShift && v->header.dcBytes > 0) {
    result = DecodeJpegDc(f, v->info.orientation, s, Progress, v);
    result = result == JpegOk ? 0 : result == JpegCut ? 1 : result == JpegNoMemory ? 3 : 2;
  } else if (v->header.format == PictureJpeg) {
    result = DecodeJpeg(f, denom, v->info.orientation, s, Progress, v);
    result = result == JpegOk ? 0 : result == JpegCut ? 1 : result == JpegNoMemory ? 3 : 2;
  } else {
    result = DecodePng(f, v->info.orientation, s, Progress, v);
    *interlaced = result == PngRowsInterlaced;
    result = result == PngRowsOk ? 0 : result == PngRowsCut ? 1 : result == PngRowsNoMemory ? 3 : 2;
  }
  fclose(f);
  if (*interlaced) {
    SDL_FreeSurface(s);
    return NULL;
  }
  static const char* const kResult[] = {"ok", "cut", "broken", "memory"};
  plat::Trace("picture-decode\t%s\t%d\t%d\t%d\t%s", PictureFormatName(v->header.format), denom, w, h,
              kResult[result]);
  v->noMemory = result == 3;
  if (result >= 2) {
    SDL_FreeSurface(s);
    return NULL;
  }
  if (result == 1) v->cut = true;
  return s;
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
    case FailMemory: text = Pick(picturetexts::NoMemoryJa, picturetexts::NoMemoryEn); break;
    default: text = Pick(picturetexts::BrokenJa, picturetexts::BrokenEn); break;
  }
  DrawCentred(kMessageY, text);
  if (v->failure == FailTooLarge) {
    // Megabytes rounded up, so a picture just over the limit does not read
    // as equal to it.
    const long mb = 1024L * 1024L;
    long bytes = v->need > 0 ? v->need : PictureBytes(v->header);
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

// The zoom level's name: FIT, 1:1, 1:2, 1:4, ...
void LevelName(int level, char* out, size_t size) {
  if (level == kFit) {
    snprintf(out, size, "%s", Pick(picturetexts::ModeFitJa, picturetexts::ModeFitEn));
  } else {
    snprintf(out, size, Pick(picturetexts::LevelJa, picturetexts::LevelEn), 1 << level);
  }
}

// The folder's pictures around the one shown (static: two paths long).
PictureNeighbours g_around;

enum RowLoad { RowsShown, RowsFailed, RowsInterlaced };

// The fit view of a JPEG or PNG, decoded row by row straight into the
// fitted surface (a JPEG at the smallest DCT scale at least the fitted
// size). Its zoom levels are decoded when asked for.
int LoadRows(View* v, FILE* f, bool first) {
  const PictureHeader& h = v->header;
  if (h.format == PicturePng) {
    v->info.width = static_cast<int>(h.width);
    v->info.height = static_cast<int>(h.height);
    v->info.orientation = TurnOrientation(1, v->turns);
    if (h.width > kPictureMaxSide || h.height > kPictureMaxSide) {
      Fail(v, FailTooLarge, "too-large");
      return RowsFailed;
    }
  } else if (!ReadJpegInfo(f, &v->info)) {
    Fail(v, FailBroken, "header");
    return RowsFailed;
  } else {
    v->info.orientation = TurnOrientation(v->info.orientation, v->turns);
  }
  const bool turns = OrientationTurns(v->info.orientation);
  v->width = turns ? v->info.height : v->info.width;
  v->height = turns ? v->info.width : v->info.height;
  int fw, fh;
  FitSize(v->width, v->height, kScreenW, kScreenH, &fw, &fh);
  v->topLevel = FirstZoomLevel(v->width, v->height, fw, fh);
  const int pixel = App.ScreenSurface->format->BytesPerPixel;
  int denom = h.format == PictureJpeg ? JpegScaleFor(v->info.width, v->info.height, turns ? fh : fw, turns ? fw : fh) : 1;
  // A progressive JPEG decoded by libjpeg holds all its coefficients
  // whatever the scale; at 1/8 its DC scans alone are enough, and when the
  // fit would need too many coefficients that 1/8 is shown instead.
  long long work = h.workBytes;
  bool reduced = false;
  const int eighth = 1 << kJpegDctShift;
  if (h.dcBytes > 0 && (denom == eighth || static_cast<long long>(fw) * fh * pixel + work > kPictureBudget)) {
    work = h.dcBytes;
    if (denom != eighth) {
      fw = JpegScaledSide(v->width, eighth);
      fh = JpegScaledSide(v->height, eighth);
      denom = eighth;
      reduced = true;
    }
  }
  const long long fitBytes = static_cast<long long>(fw) * fh * pixel + work;
  if (fitBytes > kPictureBudget) {
    v->need = fitBytes > 0x7FFFFFFFLL ? 0x7FFFFFFFL : static_cast<long>(fitBytes);
    Fail(v, FailTooLarge, "too-large");
    return RowsFailed;
  }
  ShowLoading(v, first);
  bool interlaced;
  v->fitted = DecodeAt(v, denom, fw, fh, &interlaced);
  if (interlaced) return RowsInterlaced;
  if (v->fitted == NULL) {
    if (v->noMemory) {
      Fail(v, FailMemory, "memory");
    } else {
      Fail(v, FailBroken, "decode");
    }
    return RowsFailed;
  }
  if (reduced) {
    char name[16];
    LevelName(kJpegDctShift, name, sizeof name);
    snprintf(v->note, sizeof v->note, Pick(picturetexts::ReducedJa, picturetexts::ReducedEn), name);
    plat::Trace("picture-level-skipped\tfit");
  }
  return RowsShown;
}

// Every chunk, CRC and the amount of image data of a PNG checked before any
// decoder reads it: a file cut short or lying about its chunks is refused
// here rather than waited on. False after showing why.
bool PngChecked(View* v, FILE* f) {
  PngLimits limits;
  memset(&limits, 0, sizeof limits);
  limits.maxWidth = kPictureMaxSide;
  limits.maxHeight = kPictureMaxSide;
  PngFacts facts;
  int checked = fseek(f, 0, SEEK_SET) == 0 ? PngCheckStream(f, &limits, &facts) : PngUnreadable;
  if (checked == PngOk) return true;
  if (checked == PngTooLarge) {
    Fail(v, FailTooLarge, "too-large");
  } else {
    Fail(v, FailBroken, "check");
  }
  return false;
}

// Opens v->path and reads its header (a PNG checked whole); NULL after
// showing why not.
FILE* OpenPicture(View* v) {
  plat::TraceNames("picture", v->path, NULL);
  char* host = v->host;
  plat::Host(v->path, host);
  struct stat st;
  if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(v, FailFolder, "folder");
    return NULL;
  }
  FILE* f = OpenRegularFile(host);
  if (f == NULL) {
    Fail(v, FailOpen, "open");
    return NULL;
  }
  if (fstat(fileno(f), &st) == 0 && st.st_size == 0) {
    fclose(f);
    Fail(v, FailEmpty, "empty");
    return NULL;
  }
  int result = ReadPictureHeader(f, &v->header);
  if (result != HeaderOk) {
    fclose(f);
    if (result == HeaderUnknown) {
      Fail(v, FailUnknown, "unknown");
    } else {
      Fail(v, FailBroken, "header");
    }
    return NULL;
  }
  const PictureHeader& h = v->header;
  plat::Trace("picture-header\t%s\t%ld\t%ld\t%ld", PictureFormatName(h.format), h.width, h.height,
              PictureBytes(h));
  FindPictureNeighbours(v->path, &g_around);
  v->place = g_around.index;
  v->count = g_around.count;
  if (h.format == PicturePng && !PngChecked(v, f)) {
    fclose(f);
    return NULL;
  }
  return f;
}

// A w x h view (the sides as shown: the fit or a zoom level) of the picture
// held whole, turned by its orientation: the box filter's when smaller,
// the rows turned one by one at 1:1. NULL when it could not be made, memory
// running out said by v->noMemory.
SDL_Surface* FromWhole(View* v, int w, int h) {
  v->noMemory = false;
  SDL_Surface* s = ScreenLike(w, h);
  if (s == NULL) {
    v->noMemory = true;
    return NULL;
  }
  const SDL_Surface* p = v->whole;
  const bool turns = OrientationTurns(v->info.orientation);
  TurnedOut out;
  out.surface = s;
  out.orientation = v->info.orientation;
  out.w = turns ? h : w;
  out.h = turns ? w : h;
  if (out.w == p->w && out.h == p->h) {
    static unsigned char row[kPictureMaxSide * 3];
    for (int y = 0; y < p->h; ++y) WriteRow(&out, y, PictureRowRgb(p, y, row));
  } else if (!ScaleBox(p->w, p->h, out.w, out.h, ReadRow, const_cast<SDL_Surface*>(p), WriteRow, &out)) {
    SDL_FreeSurface(s);
    return NULL;
  }
  return s;
}

// The sides shown, the fit and the first zoom level of the picture held
// whole, turned as v->turns says: the fit is made unless the picture is
// shown upright as it is. False when the fit could not be made.
bool FitWhole(View* v) {
  const SDL_Surface* p = v->whole;
  v->info.width = p->w;
  v->info.height = p->h;
  v->info.orientation = TurnOrientation(1, v->turns);
  const bool turns = OrientationTurns(v->info.orientation);
  v->width = turns ? p->h : p->w;
  v->height = turns ? p->w : p->h;
  int fw, fh;
  FitSize(v->width, v->height, kScreenW, kScreenH, &fw, &fh);
  v->topLevel = FirstZoomLevel(v->width, v->height, fw, fh);
  if (fw == v->width && fh == v->height && v->info.orientation == 1) return true;
  v->fitted = FromWhole(v, fw, fh);
  return v->fitted != NULL;
}

// A picture SDL_image decodes whole (BMP, GIF, interlaced PNG), held at 1:1
// with its fit beside it; f is closed. False after showing why not.
bool LoadWhole(View* v, FILE* f, bool first) {
  const PictureHeader& h = v->header;
  if (!PictureFits(h)) {
    fclose(f);
    Fail(v, FailTooLarge, "too-large");
    return false;
  }
  // The decoder's surface and the fit, asked for before the decoder runs.
  if (!CanHold(PictureBytes(h) + static_cast<long>(kScreenW) * kScreenH * 4)) {
    fclose(f);
    Fail(v, FailMemory, "memory");
    return false;
  }
  ShowLoading(v, first);
  bool noMemory;
  v->whole = Decode(f, h.format, &noMemory);
  fclose(f);
  SDL_Surface* p = v->whole;
  if (noMemory) {
    Fail(v, FailMemory, "memory");
    return false;
  }
  // The decoder takes its sizes from the same header fields; anything else
  // is a file this reader and the decoder see differently.
  if (p == NULL || p->w != h.width || p->h != h.height || p->format->BytesPerPixel < 1) {
    FreePicture(v);
    Fail(v, FailBroken, "decode");
    return false;
  }
  if (!FitWhole(v)) {
    const bool memory = v->noMemory;
    FreePicture(v);
    Fail(v, memory ? FailMemory : FailBroken, memory ? "memory" : "fit");
    return false;
  }
  return true;
}

// Opens, checks and decodes v->path; false after showing why not.
bool Load(View* v, bool first) {
  FreePicture(v);
  v->failure = FailNone;
  v->level = kFit;
  v->cut = false;
  v->need = 0;
  v->note[0] = '\0';
  v->rows = false;
  FILE* f = OpenPicture(v);
  if (f == NULL) return false;
  if (v->header.format == PictureJpeg || v->header.format == PicturePng) {
    v->rows = true;
    int done = LoadRows(v, f, first);
    if (done != RowsInterlaced) {
      fclose(f);
      return done == RowsShown;
    }
    v->rows = false;
    first = false;  // the loading line is up already
  }
  return LoadWhole(v, f, first);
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

// The status row over the picture: its place in the folder and the zoom
// level, BROKEN PICTURE for a file that ended early, and a level passed
// over once. Shown in the fit view, and zoomed until the first pan.
void DrawStatus(const View* v) {
  char level[16], line[160];
  LevelName(v->level, level, sizeof level);
  int n = snprintf(line, sizeof line, Pick(picturetexts::PlaceJa, picturetexts::PlaceEn), v->place, v->count,
                   level);
  if (v->cut && n >= 0 && n < static_cast<int>(sizeof line)) {
    n += snprintf(line + n, sizeof line - n, " %s", Pick(picturetexts::BrokenJa, picturetexts::BrokenEn));
  }
  if (v->note[0] != '\0' && n >= 0 && n < static_cast<int>(sizeof line)) {
    snprintf(line + n, sizeof line - n, " %s", v->note);
  }
  DrawText(kInfoX, kStatusY, line);
}

void FillRect(SDL_Surface* s, int x, int y, int w, int h, Uint32 colour) {
  SDL_Rect r;
  r.x = static_cast<Sint16>(x);
  r.y = static_cast<Sint16>(y);
  r.w = static_cast<Uint16>(w);
  r.h = static_cast<Uint16>(h);
  SDL_FillRect(s, &r, colour);
}

// The mark of the zoomed view on the canvas, in the bottom right corner
// (above the status row unless the rows are hidden): the whole picture as
// a black box, the part on screen as a white frame in it.
void DrawMark(const View* v, bool aboveStatus) {
  MarkRect whole, seen;
  if (!ZoomMark(Shown(v)->w, Shown(v)->h, v->panX, v->panY, kScreenW, kScreenH, kScreenW,
                aboveStatus ? kStatusY : kScreenH, &whole, &seen)) {
    return;
  }
  SDL_Surface* c = v->canvas;
  const Uint32 black = SDL_MapRGB(c->format, 0, 0, 0), white = SDL_MapRGB(c->format, 255, 255, 255);
  // A black edge around the box keeps it apart from a dark picture too.
  FillRect(c, whole.x - 1, whole.y - 1, whole.w + 2, whole.h + 2, white);
  FillRect(c, whole.x, whole.y, whole.w, whole.h, black);
  FillRect(c, seen.x, seen.y, seen.w, seen.h, white);
  if (seen.w > 2 && seen.h > 2) FillRect(c, seen.x + 1, seen.y + 1, seen.w - 2, seen.h - 2, black);
  plat::Trace("picture-mark\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d", whole.x, whole.y, whole.w, whole.h, seen.x, seen.y,
              seen.w, seen.h);
}

void ShowPicture(View* v, bool status) {
  if (v->failure != FailNone) {
    ShowFailure(v);
    return;
  }
  SDL_Surface* c = v->canvas;
  SDL_FillRect(c, NULL, SDL_MapRGB(c->format, 0, 0, 0));
  char mode[16];
  LevelName(v->level, mode, sizeof mode);
  if (v->level == kFit && v->fitted != NULL) {
    SDL_Rect at;
    at.x = static_cast<Sint16>((kScreenW - v->fitted->w) / 2);
    at.y = static_cast<Sint16>((kScreenH - v->fitted->h) / 2);
    SDL_BlitSurface(v->fitted, NULL, c, &at);
    plat::Trace("picture-shown\tfit\t%d\t%d\t%d\t%d", at.x, at.y, v->fitted->w, v->fitted->h);
  } else if (Shown(v) != NULL) {
    SDL_Surface* p = Shown(v);
    int x, y, fromX, fromY, w, h;
    Place(p->w, kScreenW, &v->panX, &x, &fromX, &w);
    Place(p->h, kScreenH, &v->panY, &y, &fromY, &h);
    static unsigned char row[kScreenW * 3];
    if (SDL_MUSTLOCK(p)) SDL_LockSurface(p);
    for (int i = 0; i < h; ++i) {
      ReadPictureRow(p, fromY + i, fromX, w, row);
      WritePictureRow(c, x, y + i, row, w);
    }
    if (SDL_MUSTLOCK(p)) SDL_UnlockSurface(p);
    plat::Trace("picture-shown\t%s\t%d\t%d\t%d\t%d\t%d\t%d", v->level == kFit ? "fit" : mode, x, y, w, h, fromX,
                fromY);
    if (v->level != kFit) DrawMark(v, !v->bare);
  }
  BlitRegion(c, App.ScreenSurface, 0, 0, 0, 0, kScreenW, kScreenH);
  if (status && !v->bare) {
    // On the skin's bands, as the name's row is, so the words read over
    // any picture.
    DrawFileName(v->path, kScreenW);
    RestoreRow(kStatusY);
    DrawStatus(v);
  }
}

// The viewer's help box, with the picture's name above it and its size,
// format, place in the folder and mode below.
void ShowPictureHelp(const View* v) {
  if (v->failure == FailNone) {
    char format[8];
    snprintf(format, sizeof format, "%s", PictureFormatName(v->header.format));
    for (char* p = format; *p != '\0'; ++p) *p = static_cast<char>(*p - 'a' + 'A');
    char mode[16];
    LevelName(v->level, mode, sizeof mode);
    char info[200];
    snprintf(info, sizeof info, Pick(picturetexts::InfoJa, picturetexts::InfoEn), static_cast<long>(v->width),
             static_cast<long>(v->height), format, v->place, v->count, mode);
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
  v->turns = 0;
  if (Load(v, false)) ShowPicture(v, true);
}

// The pan that keeps the point at the screen's middle there when a side of
// from pixels becomes one of to pixels.
int KeepCentre(int pan, int screen, int from, int to) {
  if (from <= screen) return (to - screen) / 2;  // all was in sight: the middle
  long long centre = pan + screen / 2;
  return static_cast<int>(centre * to / from) - screen / 2;
}

// Makes the zoom level's surface, v->picture (none for the upright 1:1 of a
// picture held whole: that picture is shown): made from the picture held
// whole, or decoded. False when it could not be, memory running out said
// by v->noMemory.
bool MakeLevel(View* v, int level) {
  const int w = LevelSide(v->width, level), h = LevelSide(v->height, level);
  if (v->whole != NULL) {
    v->noMemory = false;
    if (level == 0 && v->info.orientation == 1) return true;
    v->picture = FromWhole(v, w, h);
    return v->picture != NULL;
  }
  // (A PNG is scaled by the box filter alone: its denominator is the level's.)
  const int denom = v->header.format == PicturePng ? 1 << level : 1 << (level < kJpegDctShift ? level : kJpegDctShift);
  ShowLoading(v, false);
  bool interlaced;
  v->picture = DecodeAt(v, denom, w, h, &interlaced);
  return v->picture != NULL;
}

// A level passed over as too large, said once on the status row.
void NoteSkipped(View* v, int level) {
  char name[16];
  LevelName(level, name, sizeof name);
  snprintf(v->note, sizeof v->note, Pick(picturetexts::SkippedJa, picturetexts::SkippedEn), name);
  plat::Trace("picture-level-skipped\t%s", name);
}

// Shows zoom level, made or decoded; back to the fit, which is still held,
// when it could not be (memory running out is said).
void EnterLevel(View* v, int level) {
  if (!MakeLevel(v, level)) {
    if (v->noMemory) {
      plat::Trace("picture-failed\tmemory");
      snprintf(v->note, sizeof v->note, "%s", Pick(picturetexts::NoMemoryJa, picturetexts::NoMemoryEn));
    }
    level = kFit;
  }
  v->level = level;
}

// L or R: the picture turned a quarter (a JPEG's on top of its EXIF
// orientation), at the zoom level it was shown at, the point at the
// screen's middle kept there. A JPEG or PNG is decoded again, turned as its
// decoder writes; a picture held whole has its fit and level made again.
// A level that would not fit turned is passed over (said) to the fit.
void Turn(View* v, int quarters) {
  if (v->failure != FailNone) return;
  const int level = v->level;
  const SDL_Surface* was = Shown(v);
  const int oldW = level != kFit && was != NULL ? was->w : 0, oldH = level != kFit && was != NULL ? was->h : 0;
  // The point at the screen's middle, in the level shown.
  const int cx = oldW <= kScreenW ? oldW / 2 : v->panX + kScreenW / 2;
  const int cy = oldH <= kScreenH ? oldH / 2 : v->panY + kScreenH / 2;
  v->turns = (v->turns + quarters + 4) % 4;
  plat::Trace("picture-turn\t%d", v->turns);
  if (v->whole != NULL) {
    if (v->picture != NULL) SDL_FreeSurface(v->picture);
    if (v->fitted != NULL) SDL_FreeSurface(v->fitted);
    v->picture = NULL;
    v->fitted = NULL;
    v->level = kFit;
    v->note[0] = '\0';
    if (!FitWhole(v)) {
      const bool memory = v->noMemory;
      FreePicture(v);
      Fail(v, memory ? FailMemory : FailBroken, memory ? "memory" : "fit");
      return;
    }
  } else if (!Load(v, false)) {
    return;
  }
  if (level != kFit) {
    if (LevelFits(v, level)) {
      EnterLevel(v, level);
    } else {
      NoteSkipped(v, level);
    }
  }
  if (v->level != kFit) {
    // A quarter right takes the point x, y of a w x h picture to h - y, x;
    // a quarter left to y, w - x.
    const int x = quarters > 0 ? oldH - cy : cy, y = quarters > 0 ? cx : oldW - cx;
    v->panX = x - kScreenW / 2;
    v->panY = y - kScreenH / 2;
  }
  ShowPicture(v, true);
}

// B: fit -> the smallest zoom level larger than fit -> ... -> 1:1 -> fit.
// A level is made when shown and the one before let go; a level whose
// pixels would not fit the memory is passed over, and said so.
void NextLevel(View* v) {
  int oldW = v->level == kFit ? (v->fitted != NULL ? v->fitted->w : v->width) : Shown(v)->w;
  int oldH = v->level == kFit ? (v->fitted != NULL ? v->fitted->h : v->height) : Shown(v)->h;
  int level = v->level == kFit ? v->topLevel : v->level - 1;
  v->note[0] = '\0';
  if (v->picture != NULL) SDL_FreeSurface(v->picture);
  v->picture = NULL;
  for (; level >= 0 && !LevelFits(v, level); --level) NoteSkipped(v, level);
  if (level >= 0) {
    EnterLevel(v, level);
  } else {
    v->level = kFit;
  }
  int newW = v->level == kFit ? (v->fitted != NULL ? v->fitted->w : v->width) : Shown(v)->w;
  int newH = v->level == kFit ? (v->fitted != NULL ? v->fitted->h : v->height) : Shown(v)->h;
  v->panX = KeepCentre(v->panX, kScreenW, oldW, newW);
  v->panY = KeepCentre(v->panY, kScreenH, oldH, newH);
  ShowPicture(v, true);
}

void Pan(View* v, int dx, int dy) {
  int x = v->panX, y = v->panY;
  v->panX += dx;
  v->panY += dy;
  int at, from, count;
  Place(Shown(v)->w, kScreenW, &v->panX, &at, &from, &count);
  Place(Shown(v)->h, kScreenH, &v->panY, &at, &from, &count);
  if (v->panX != x || v->panY != y) {
    v->note[0] = '\0';
    ShowPicture(v, false);
  }
}

// An arrow: pans when zoomed, browses with Left and Right in the fit view.
void Arrow(View* v, int dx, int dy) {
  if (v->level != kFit && Shown(v) != NULL) {
    Pan(v, dx * kPanX, dy * kPanY);
  } else if (dx != 0) {
    Browse(v, dx);
  }
}

}  // namespace

void ViewPicture(const char* path, char* shown, size_t shownCap) {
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
    Fail(&v, FailMemory, "memory");
    return;
  }
  if (Load(&v, true)) {
    ShowPicture(&v, true);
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
        if (v.failure == FailNone) NextLevel(&v);
      }
      if (Held(kShoulderL)) {
        WaitRelease(kShoulderL);
        Turn(&v, -1);
      }
      if (Held(kShoulderR)) {
        WaitRelease(kShoulderR);
        Turn(&v, 1);
      }
      if (Held(kButtonX)) {
        WaitRelease(kButtonX);
        if (v.failure == FailNone) {
          v.bare = !v.bare;
          plat::Trace("picture-rows\t%s", v.bare ? "hidden" : "shown");
          ShowPicture(&v, true);
        }
      }
      if (Held(Button::Help)) {
        ShowPictureHelp(&v);
        ShowPicture(&v, v.level == kFit);
      }
      plat::Flip(App.ScreenSurface);
    }
  }
  FreePicture(&v);
  SDL_FreeSurface(v.canvas);
  snprintf(shown, shownCap, "%s", v.path);
}
