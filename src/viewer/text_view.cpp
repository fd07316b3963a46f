// Up/Down move one screen line, Left/Right one page, Help shows the keys, A
// and START end. The file is read only where the page is: a window of it at
// the page's offset, and the index of line starts grows as the reader goes.
#include "viewer/text_view.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/buttons.h"
#include "app/context.h"
#include "display/font_atlas.h"
#include "display/glyph_copy.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/text.h"
#include "platform/platform.h"
#include "viewer/text_layout.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

const int kRows = 17;         // screen lines on a page
const int kTextTop = 14;      // y of the first one
const int kAreaTop = 12;      // the band restored under the page
const int kAreaH = kStatusY - kAreaTop;
const int kStatusX = 10;
const size_t kWindow = 32768; // bytes read at a time; the first ones find the encoding

struct TextView {
  TextSource src;
  LineIndex index;
  unsigned long topLine;   // screen line number of the page's first line
  long long lineStart[kRows + 1];
  ViewLine lines[kRows];
  int rows;                // lines on the page
  long long pageEnd;       // where the line after the page starts
};

TextView g_view;
unsigned char g_window[kWindow];

// Lays out the page from lineStart[0] (= line topLine). False when a read failed.
bool LayoutPage(TextView* v) {
  long long off = v->lineStart[0];
  int r = 0;
  for (; r < kRows && off < v->src.size; ++r) {
    v->lineStart[r] = off;
    IndexNote(&v->index, v->topLine + r, off);
    off = LayoutLine(&v->src, off, &v->lines[r]);
    if (off < 0) return false;
  }
  v->rows = r;
  v->pageEnd = off;
  v->lineStart[r] = off;
  if (off < v->src.size) IndexNote(&v->index, v->topLine + r, off);
  return true;
}

// Puts screen line `line` at the top, from the nearest indexed line.
bool GoToLine(TextView* v, unsigned long line) {
  unsigned long at;
  long long off;
  IndexNearest(&v->index, line, &at, &off);
  for (; at < line && off < v->src.size; ++at) {
    off = LayoutLine(&v->src, off, NULL);
    if (off < 0) return false;
  }
  v->topLine = at;
  v->lineStart[0] = off;
  return LayoutPage(v);
}

// The glyphs of one line; the trace gets each run between tabs at its x.
void DrawLine(const ViewLine* line, int y) {
  SDL_Surface* screen = App.ScreenSurface;
  if (plat::Tracing()) {
    for (int i = 0; i < line->count;) {
      char sjis[2 * kLineGlyphs + 1];
      size_t n = 0;
      int j = i;
      do {
        unsigned c = line->code[j];
        if (c > 0xFF) sjis[n++] = static_cast<char>(c >> 8);
        sjis[n++] = static_cast<char>(c & 0xFF);
        ++j;
      } while (j < line->count && !line->runStart[j]);
      sjis[n] = '\0';
      char utf8[8 * kLineGlyphs];
      SjisToUtf8(sjis, utf8, sizeof utf8);
      plat::Trace("text\t%d\t%d\t%s", line->x[i], y, utf8);
      i = j;
    }
  }
  if (App.FontAtlas == NULL || screen == NULL || line->count == 0) return;
  // Rows of the atlas not decoded yet are decoded before a glyph of theirs
  // is drawn.
  int ready = AtlasRowsReady(App.FontAtlas);
  GlyphCopier copier;
  BeginGlyphs(&copier, App.FontAtlas, screen);
  for (int i = 0; i < line->count; ++i) {
    unsigned c = line->code[i];
    if (c < 0x100) c = SingleByteTwin(static_cast<unsigned char>(c));
    int cell = GlyphIndex(c >> 8, c & 0xFF);
    // Cell 0 is the blank of the space: nothing to copy.
    if (cell <= 0) continue;
    const int sy = kCellH * (cell / kAtlasColumns);
    if (sy + kCellH > ready) ready = DecodeAtlasRows(App.FontAtlas, sy, sy + kCellH);
    CopyGlyph(&copier, kCellW * (cell % kAtlasColumns), sy, line->x[i], y);
  }
  EndGlyphs(&copier);
  plat::Drew(screen, 0, y, kScreenW, kCellH);
}

void DrawPage(TextView* v) {
  RestoreRect(0, kAreaTop, kScreenW, kAreaH);
  for (int r = 0; r < v->rows; ++r) DrawLine(&v->lines[r], kTextTop + kLineHeight * r);
  long long text = v->src.size - v->src.start;
  int percent = text > 0 ? static_cast<int>((v->pageEnd - v->src.start) * 100 / text) : 100;
  char status[64];
  snprintf(status, sizeof status, App.Language == 1 ? viewtexts::PositionEn : viewtexts::PositionJa,
           v->topLine + 1, percent);
  RestoreRow(kStatusY);
  DrawText(kStatusX, kStatusY, status);
  plat::Flip(App.ScreenSurface);
}

// Opens path; false (with the message shown) when it cannot be read as text.
bool OpenText(TextView* v, const char* path, int* fdOut) {
  struct stat st;
  if (plat::Stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    ShowViewerMessage(path, viewtexts::FolderJa, viewtexts::FolderEn);
    return false;
  }
  // Not blocking on a FIFO: only a regular file is read.
  int fd = plat::Open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    ShowViewerMessage(path, viewtexts::CantOpenJa, viewtexts::CantOpenEn);
    return false;
  }
  *fdOut = fd;
  if (!OpenSource(&v->src, fd, NULL, static_cast<long long>(st.st_size), g_window, sizeof g_window)) {
    ShowViewerMessage(path, viewtexts::CantReadJa, viewtexts::CantReadEn);
    return false;
  }
  if (v->src.size <= v->src.start) {
    ShowViewerMessage(path, viewtexts::EmptyJa, viewtexts::EmptyEn);
    return false;
  }
  IndexReset(&v->index, v->src.start);
  v->topLine = 0;
  v->lineStart[0] = v->src.start;
  return true;
}

// The four moves. Each is false when a read failed, and sets *moved when the
// page changed (nothing happens at either end of the text).
bool LineUp(TextView* v, bool* moved) {
  if (v->topLine == 0) return true;
  *moved = true;
  return GoToLine(v, v->topLine - 1);
}

bool LineDown(TextView* v, bool* moved) {
  // Not past the point where the last line is on the page.
  if (v->pageEnd >= v->src.size) return true;
  *moved = true;
  ++v->topLine;
  v->lineStart[0] = v->lineStart[1];
  return LayoutPage(v);
}

bool PageBack(TextView* v, bool* moved) {
  if (v->topLine == 0) return true;
  *moved = true;
  return GoToLine(v, v->topLine > static_cast<unsigned long>(kRows) ? v->topLine - kRows : 0);
}

bool PageOn(TextView* v, bool* moved) {
  if (v->pageEnd >= v->src.size) return true;
  *moved = true;
  v->topLine += static_cast<unsigned long>(v->rows);
  v->lineStart[0] = v->pageEnd;
  return LayoutPage(v);
}

struct Move {
  Button::Value button;
  bool (*step)(TextView*, bool*);
};
// In the order they are read in every pass.
const Move kMoves[] = {
    {Button::Up, LineUp}, {Button::Down, LineDown}, {Button::Left, PageBack}, {Button::Right, PageOn}};

}  // namespace

void ViewText(const char* path) {
  TextView* v = &g_view;
  int fd = -1;
  if (!OpenText(v, path, &fd)) {
    if (fd >= 0) close(fd);
    return;
  }
  RestoreScreen();
  DrawFileName(path, kScreenW);
  bool ok = LayoutPage(v);
  if (ok) DrawPage(v);
  while (ok) {
    RefreshPad();
    if (Held(Button::Help)) {
      ShowViewerHelp(App.Language == 1 ? viewtexts::TextHelpEn : viewtexts::TextHelpJa,
                     App.Language == 1 ? viewtexts::kTextHelpEnCount : viewtexts::kTextHelpJaCount);
      DrawPage(v);
    }
    // A move is drawn at once; its button is then waited for, so one press
    // is one move however long it is held.
    for (size_t i = 0; ok && i < sizeof kMoves / sizeof kMoves[0]; ++i) {
      if (!Held(kMoves[i].button)) continue;
      bool moved = false;
      ok = kMoves[i].step(v, &moved);
      if (ok && moved) DrawPage(v);
      WaitRelease(kMoves[i].button);
    }
    if (!ok) break;
    if (Held(Button::A)) {
      WaitRelease(Button::A);
      break;
    }
    if (Held(Button::Start)) {
      WaitRelease(Button::Start);
      break;
    }
    // A pass with no button held: the glyph atlas decodes a few more rows,
    // so no later page waits for many.
    bool idle = !Held(Button::Help);
    for (size_t i = 0; idle && i < sizeof kMoves / sizeof kMoves[0]; ++i) idle = !Held(kMoves[i].button);
    if (idle) DecodeSomeAtlasRows();
  }
  if (!ok) ShowViewerMessage(path, viewtexts::CantReadJa, viewtexts::CantReadEn);
  close(fd);
}
