// Up/Down move one screen line, Left/Right one page (held, they repeat), X
// and Y jump to the start and the end, the shoulders ten percent back and on,
// SELECT with B turns wrapping off and on (off, Left/Right pan sideways),
// Help shows the keys, A and START end. The file is read only where the page
// is: a window of it at the page's offset, and the index of line starts grows
// as the reader goes. A jump starts the index afresh at a line start near
// its byte offset, so no jump reads the file from its start; the lines
// before such a base are found by looking back for the previous line end.
#include "viewer/text_view.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/buttons.h"
#include "app/context.h"
#include "display/font_atlas.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/text.h"
#include "platform/platform.h"
#include "filer/operations_menu.h"
#include "filer/text_entry.h"
#include "viewer/half_font.h"
#include "viewer/picture_folder.h"
#include "viewer/text_layout.h"
#include "viewer/text_search.h"
#include "viewer/text_place.h"
#include "viewer/view_screen.h"
#include "viewer/view_texts.h"

namespace {

const int kRows = 17;         // screen lines on a page
const int kTextTop = 14;      // y of the first one
const int kAreaTop = 12;      // the band restored under the page
const int kAreaH = kStatusY - kAreaTop;
const int kStatusX = 10;
const size_t kWindow = 32768; // bytes read at a time; the first ones find the encoding
// How far back a line end is looked for: a longer line is entered there.
const long long kBackScan = 8192;
// How far a character's start is looked for past a place entered mid-line.
const long long kAlignScan = 64;
// How far a line's number is counted to, from a known line, after a jump.
const long long kCountReach = 16384;
// Wrapping off, Left/Right pan by this many pixels (8 half-width columns).
const int kPanStep = 48;

// The jump buttons, by their numbers on the pad.
const Button::Value kShoulderL = static_cast<Button::Value>(10);
const Button::Value kShoulderR = static_cast<Button::Value>(11);
const Button::Value kButtonX = static_cast<Button::Value>(14);
const Button::Value kButtonY = static_cast<Button::Value>(15);

struct TextView {
  TextSource src;
  LineIndex index;         // screen lines from base (index.offs[0])
  bool lineKnown;          // base's line number is known (as from the start)
  unsigned long baseLine;  // and it is this
  unsigned long topLine;   // the page's first line, counted from base
  long long lineStart[kRows + 1];
  ViewLine lines[kRows];
  int rows;                // lines on the page
  long long pageEnd;       // where the line after the page starts
  long long mtime;         // the file's, as it was opened
  int chosen;              // the encoding chosen by hand; -1: found by itself
  char term[kPlaceTermMax];  // the last term searched for ("" none)
  long long hit;           // where it was found last (-1: not on this page)
  int markX0, markX1;      // the hit's glyphs on the top line
  Uint32 searchStart, lastProgress;
  bool wide;               // wrapping off: lines run on past the screen
  int panX;                // and this many pixels of them are left of it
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
    IndexNote(&v->index, at + 1, off);
  }
  v->topLine = at;
  v->lineStart[0] = off;
  return LayoutPage(v);
}

void DrawPage(TextView* v) {
  RestoreRect(0, kAreaTop, kScreenW, kAreaH);
  for (int r = 0; r < v->rows; ++r) DrawLine(&v->lines[r], kTextTop + kLineHeight * r, true, v->panX);
  // The hit: a bar under its glyphs on the top line.
  if (v->rows > 0 && v->hit >= v->lineStart[0] && v->hit < v->lineStart[1] && v->markX1 > v->markX0 &&
      App.ScreenSurface != NULL) {
    SDL_Rect bar;
    bar.x = static_cast<Sint16>(v->markX0 - v->panX);
    bar.y = static_cast<Sint16>(kTextTop + kLineHeight - 1);
    bar.w = static_cast<Uint16>(v->markX1 - v->markX0);
    bar.h = 2;
    SDL_FillRect(App.ScreenSurface, &bar, SDL_MapRGB(App.ScreenSurface->format, 255, 224, 0));
    plat::Drew(App.ScreenSurface, bar.x, bar.y, bar.w, bar.h);
    plat::Trace("search-hit\t%lld\t%d\t%d", v->hit, v->markX0, v->markX1);
  }
  long long text = v->src.size - v->src.start;
  int percent = text > 0 ? static_cast<int>((v->pageEnd - v->src.start) * 100 / text) : 100;
  char line[24] = "?";
  if (v->lineKnown) snprintf(line, sizeof line, "%lu", v->baseLine + v->topLine + 1);
  char encoding[16];
  snprintf(encoding, sizeof encoding, v->chosen >= 0 ? "[%s]" : "%s", EncodingName(v->src.encoding));
  char status[64];
  int n = snprintf(status, sizeof status, App.Language == 1 ? viewtexts::PositionEn : viewtexts::PositionJa,
                   line, percent, encoding);
  // Wrapping off: the first column the screen shows.
  if (v->wide && n > 0 && n < static_cast<int>(sizeof status)) {
    snprintf(status + n, sizeof status - n, App.Language == 1 ? viewtexts::ColumnEn : viewtexts::ColumnJa,
             v->panX / kHalfStep + 1);
  }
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
  v->mtime = static_cast<long long>(st.st_mtime);
  if (!OpenSource(&v->src, fd, NULL, static_cast<long long>(st.st_size), g_window, sizeof g_window)) {
    ShowViewerMessage(path, viewtexts::CantReadJa, viewtexts::CantReadEn);
    return false;
  }
  if (v->src.size <= v->src.start) {
    ShowViewerMessage(path, viewtexts::EmptyJa, viewtexts::EmptyEn);
    return false;
  }
  IndexReset(&v->index, v->src.start);
  v->chosen = -1;
  v->hit = -1;
  v->term[0] = '\0';
  v->wide = false;
  v->panX = 0;
  v->lineKnown = true;
  v->baseLine = 0;
  v->topLine = 0;
  v->lineStart[0] = v->src.start;
  return true;
}

bool IsUtf16(int encoding) { return encoding == kEncodingUtf16Le || encoding == kEncodingUtf16Be; }

// The UTF-16 code unit at p (0 when fewer than two bytes are there).
unsigned Utf16At(const unsigned char* p, bool be, long long avail) {
  if (avail < 2) return 0;
  return be ? static_cast<unsigned>(p[0]) << 8 | p[1] : static_cast<unsigned>(p[1]) << 8 | p[0];
}

// The first character's start at or after from (before limit) that the
// bytes from there show, whatever came before: in UTF-8 past continuation
// bytes; in Shift-JIS after a byte that can only end a character (no lead
// byte); in EUC-JP at a byte that is never a character's second (below
// 0xA1), or among two-byte characters alone at the more likely of the two
// places. from itself when none is found within kAlignScan bytes.
long long AlignForward(TextView* v, long long from, long long limit) {
  TextSource* s = &v->src;
  if (from <= s->start) return s->start;
  if (!IsUtf16(s->encoding)) {
    // Just after a line end: a character starts there in all of them.
    size_t before = 0;
    const unsigned char* b = SourceBytes(s, from - 1, 1, &before);
    if (b == NULL) return -1;
    if (before > 0 && (b[0] == '\n' || b[0] == '\r')) return from;
  }
  if (IsUtf16(s->encoding)) {
    long long at = from + (from - s->start) % 2;
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, at, 2, &avail);
    if (p == NULL) return -1;
    // Not on the second half of a surrogate pair.
    unsigned hi = s->encoding == kEncodingUtf16Be ? p[0] : (avail >= 2 ? p[1] : 0);
    if (avail >= 2 && hi >= 0xDC && hi <= 0xDF) at += 2;
    return at < s->size ? at : from;
  }
  if (s->encoding == kEncodingIso2022Jp) {
    long long pairs;
    int mode = ModeAt(s, from, &pairs);
    if (mode < 0) return -1;
    bool twoByte = mode == kJisDouble || mode == kJisOther;
    return twoByte && (from - pairs) % 2 != 0 && from + 1 < s->size ? from + 1 : from;
  }
  if (limit > from + kAlignScan) limit = from + kAlignScan;
  if (limit > s->size) limit = s->size;
  size_t avail = 0;
  const unsigned char* p = SourceBytes(s, from, static_cast<size_t>(limit - from), &avail);
  if (p == NULL) return -1;
  long long n = static_cast<long long>(avail) < limit - from ? static_cast<long long>(avail) : limit - from;
  for (long long i = 0; i < n; ++i) {
    unsigned b = p[i];
    if (s->encoding == kEncodingUtf8) {
      if ((b & 0xC0) != 0x80) return from + i;
    } else if (s->encoding == kEncodingSjis) {
      bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      if (!lead) return i + 1 < n ? from + i + 1 : from;
    } else if (s->encoding == kEncodingEucJp) {
      if (b < 0xA1) return from + i;
    } else {
      return from;
    }
  }
  if (s->encoding == kEncodingEucJp && n >= 2) {
    // Two-byte characters only: the kana rows (0xA4, 0xA5) stand first in
    // theirs, and rows JIS leaves empty (0xA9-0xAF, 0xF5-0xFE) only second.
    long votes[2] = {0, 0};
    for (long long i = 0; i < n; ++i) {
      unsigned b = p[i];
      if (b == 0xA4 || b == 0xA5) ++votes[i % 2];
      if ((b >= 0xA9 && b <= 0xAF) || b >= 0xF5) ++votes[(i + 1) % 2];
    }
    if (votes[1] > votes[0]) return from + 1;
  }
  return from;
}

// The start of the line that holds the byte at off (off < size): just after
// the line end before it, looked for at most kBackScan bytes back; a line
// longer than that is entered there, on a character's first byte, and
// *inLine is set. -1 when a read failed.
long long LineStartAt(TextView* v, long long off, bool* inLine) {
  TextSource* s = &v->src;
  *inLine = false;
  long long lo = off - kBackScan < s->start ? s->start : off - kBackScan;
  size_t avail = 0;
  // Read backwards, the window is filled around off (half before it, half
  // after): the next look back and the page laid out after it find their
  // bytes there too, rather than each filling the window again.
  long long end = s->windowOff + static_cast<long long>(s->windowLen);
  if (lo < s->windowOff || off >= end) {
    long long from = off - static_cast<long long>(s->windowCap / 2);
    if (from < s->start) from = s->start;
    if (SourceBytes(s, from, s->windowCap, &avail) == NULL) return -1;
  }
  const unsigned char* p = SourceBytes(s, lo, static_cast<size_t>(off - lo + 1), &avail);
  if (p == NULL) return -1;
  if (avail == 0) return lo;
  long long at = off - lo < static_cast<long long>(avail) ? off : lo + static_cast<long long>(avail) - 1;
  if (IsUtf16(s->encoding)) {
    // Line ends are whole code units, counted from the text's start.
    bool be = s->encoding == kEncodingUtf16Be;
    long long first = lo + (lo - s->start) % 2;
    at -= (at - s->start) % 2;
    long long i = at;
    if (i - 2 >= first && Utf16At(p + (i - lo), be, lo + static_cast<long long>(avail) - i) == '\n' && Utf16At(p + (i - 2 - lo), be, 2) == '\r') {
      i -= 2;
    }
    for (i -= 2; i >= first; i -= 2) {
      unsigned c = Utf16At(p + (i - lo), be, 2);
      if (c == '\n' || c == '\r') return i + 2;
    }
    if (lo == s->start) return lo;
    *inLine = true;
    return AlignForward(v, lo, at);
  }
  // The LF of a CR LF ends the line the CR ends.
  if (at > lo && p[at - lo] == '\n' && p[at - lo - 1] == '\r') --at;
  for (long long i = at - 1; i >= lo; --i) {
    if (p[i - lo] == '\n' || p[i - lo] == '\r') return i + 1;
  }
  if (lo == s->start) return lo;
  *inLine = true;
  return AlignForward(v, lo, at);
}

// Screen lines from `from` up to `to` (a line start after it); -1 when a
// read failed.
long CountLines(TextView* v, long long from, long long to) {
  long n = 0;
  for (long long off = from; off < to && off < v->src.size; ++n) {
    off = LayoutLine(&v->src, off, NULL);
    if (off < 0) return -1;
  }
  return n;
}

// The index starts afresh at base, a line start; topLine counts from it.
void Rebase(TextView* v, long long base, bool known, unsigned long baseLine) {
  IndexReset(&v->index, base);
  v->lineKnown = known || base == v->src.start;
  v->baseLine = base == v->src.start ? 0 : baseLine;
}

// The base moves back by the line before it, keeping the page: false when a
// read failed.
bool ExtendBack(TextView* v) {
  long long base = v->index.offs[0];
  bool inLine;
  long long from = LineStartAt(v, base - 1, &inLine);
  if (from < 0) return false;
  long n = CountLines(v, from, base);
  if (n < 0) return false;
  if (n == 0) n = 1;  // never stuck: a base that was entered mid-line
  bool known = v->lineKnown && v->baseLine >= static_cast<unsigned long>(n);
  unsigned long top = v->topLine + static_cast<unsigned long>(n);
  Rebase(v, from, known, known ? v->baseLine - static_cast<unsigned long>(n) : 0);
  v->topLine = top;
  return true;
}

// The base is far enough back for a page of lines above the top.
bool AtLeastBack(TextView* v, unsigned long lines) {
  while (v->topLine < lines && v->index.offs[0] > v->src.start) {
    if (!ExtendBack(v)) return false;
  }
  return true;
}

// The last term is kept with the place, so SELECT with Right finds on in a
// text reopened. An encoding chosen by hand is kept too, in the same number as
// the encoding found (older place files hold only that), and wrapping off.
const int kPlaceByHand = 0x100;
const int kPlaceWide = 0x200;

// The page where the file was left, when it has not changed since, and the
// encoding chosen for it.
void GoToKeptPlace(TextView* v, const char* path) {
  TextPlace place;
  if (!FindPlace(path, v->src.size, v->mtime, &place)) return;
  snprintf(v->term, sizeof v->term, "%s", place.term);
  int encoding = place.encoding & 0xFF;
  if (encoding >= 0 && encoding < kEncodings && encoding != kEncodingUndecided) {
    v->src.encoding = encoding;
    if ((place.encoding & kPlaceByHand) != 0) v->chosen = encoding;
  }
  v->wide = (place.encoding & kPlaceWide) != 0;
  v->src.lineWidth = v->wide ? kWideLineWidth : kLineWidth;
  if (place.top <= v->src.start) return;
  Rebase(v, place.top, place.lineKnown != 0, place.line);
  v->topLine = 0;
  v->lineStart[0] = place.top;
}

void KeepThisPlace(const TextView* v, const char* path) {
  TextPlace place;
  place.size = v->src.size;
  place.mtime = v->mtime;
  place.top = v->lineStart[0];
  place.encoding = v->src.encoding | (v->chosen >= 0 ? kPlaceByHand : 0) | (v->wide ? kPlaceWide : 0);
  place.lineKnown = v->lineKnown ? 1 : 0;
  place.line = v->baseLine + v->topLine;
  snprintf(place.term, sizeof place.term, "%s", v->term);
  KeepPlace(path, &place);
}

// The four moves. Each is false when a read failed, and sets *moved when the
// page changed (nothing happens at either end of the text).
bool LineUp(TextView* v, bool* moved) {
  if (!AtLeastBack(v, 1)) return false;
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
  if (!AtLeastBack(v, kRows)) return false;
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

bool JumpStart(TextView* v, bool* moved) {
  if (v->lineStart[0] == v->src.start) return true;
  *moved = true;
  Rebase(v, v->src.start, true, 0);
  v->topLine = 0;
  v->lineStart[0] = v->src.start;
  return LayoutPage(v);
}

// The number of the screen line that starts at from (a line start), when a
// short count reaches it: from the page's top when its number is known, or
// from the start of the text.
bool NumberOf(TextView* v, long long from, unsigned long* line) {
  long long off;
  unsigned long n;
  if (v->lineKnown && from >= v->lineStart[0] && from - v->lineStart[0] <= kCountReach) {
    off = v->lineStart[0];
    n = v->baseLine + v->topLine;
  } else if (from - v->src.start <= kCountReach) {
    off = v->src.start;
    n = 0;
  } else {
    return false;
  }
  for (; off < from; ++n) {
    off = LayoutLine(&v->src, off, NULL);
    if (off < 0) return false;
  }
  if (off != from) return false;  // from is not on this count's lines
  *line = n;
  return true;
}

// The index starts afresh at from after a jump, its number known when a
// short count finds it.
void RebaseJumped(TextView* v, long long from) {
  unsigned long line = 0;
  bool known = NumberOf(v, from, &line);
  Rebase(v, from, known, line);
}

// The last full page: line starts are looked for back from the end until a
// page of screen lines follows them.
bool JumpEnd(TextView* v, bool* moved) {
  long long size = v->src.size;
  bool inLine;
  long long from = LineStartAt(v, size - 1, &inLine);
  if (from < 0) return false;
  long n = CountLines(v, from, size);
  if (n < 0) return false;
  while (n < kRows && from > v->src.start) {
    long long before = LineStartAt(v, from - 1, &inLine);
    if (before < 0) return false;
    long more = CountLines(v, before, from);
    if (more < 0) return false;
    n += more > 0 ? more : 1;
    from = before;
  }
  unsigned long skip = n > kRows ? static_cast<unsigned long>(n - kRows) : 0;
  long long oldTop = v->lineStart[0];
  RebaseJumped(v, from);
  if (!GoToLine(v, skip)) return false;
  *moved = v->lineStart[0] != oldTop;
  return true;
}

// A tenth of the text back (dir -1) or on (+1) from the page's top, at the
// start of the line there; never past the last full page. In a line longer
// than the look back, at the target itself (on a character's first byte).
bool JumpTenth(TextView* v, int dir, bool* moved) {
  long long text = v->src.size - v->src.start;
  long long target = v->lineStart[0] + dir * (text / 10 > 0 ? text / 10 : 1);
  if (target <= v->src.start) return JumpStart(v, moved);
  if (target >= v->src.size) return JumpEnd(v, moved);
  if (dir > 0 && v->pageEnd >= v->src.size) return true;
  bool inLine;
  long long from = LineStartAt(v, target, &inLine);
  if (from < 0) return false;
  long long oldTop = v->lineStart[0];
  // The line holding the target starts at or before the page (no line end
  // between them): the page goes on by screen lines from its top to the
  // target instead, when that is within the look back.
  bool sameLine = inLine ? oldTop < target && target - oldTop <= kBackScan : from <= oldTop;
  if (dir > 0 && sameLine) {
    for (from = oldTop; from < target;) {
      from = LayoutLine(&v->src, from, NULL);
      if (from < 0) return false;
      if (from >= v->src.size) return JumpEnd(v, moved);
    }
  } else if (inLine) {
    from = AlignForward(v, target, v->src.size);
    if (from < 0) return false;
  }
  RebaseJumped(v, from);
  v->topLine = 0;
  v->lineStart[0] = from;
  if (!LayoutPage(v)) return false;
  if (v->rows < kRows && v->pageEnd >= v->src.size) return JumpEnd(v, moved);
  *moved = v->lineStart[0] != oldTop;
  return true;
}

// VOL+: the next encoding by hand, in this order, then back to the one
// found by itself; the page stays where it starts.
const int kEncodingCycle[] = {kEncodingUtf8,    kEncodingSjis,    kEncodingEucJp,  kEncodingIso2022Jp,
                              kEncodingLatin1,  kEncodingUtf16Le, kEncodingUtf16Be};
const int kCycleCount = sizeof kEncodingCycle / sizeof kEncodingCycle[0];

bool NextEncoding(TextView* v, bool* moved) {
  int at = -1;
  for (int i = 0; i < kCycleCount; ++i)
    if (kEncodingCycle[i] == v->chosen) at = i;
  v->chosen = at + 1 < kCycleCount ? kEncodingCycle[at + 1] : -1;
  TextSource* s = &v->src;
  if (v->chosen >= 0) {
    s->encoding = v->chosen;
  } else {
    // Found afresh: a byte order mark at once, else from the next byte past
    // ASCII the page reaches.
    int bom = 0;
    size_t avail = 0;
    const unsigned char* p = SourceBytes(s, 0, 3, &avail);
    if (p == NULL) return false;
    int found = DetectEncoding(p, avail < 3 ? avail : 3, false, &bom);
    s->encoding = bom > 0 ? found : kEncodingUndecided;
  }
  s->modeOff = -1;
  long long from = AlignForward(v, v->lineStart[0], s->size);
  if (from < 0) return false;
  RebaseJumped(v, from);
  v->topLine = 0;
  v->lineStart[0] = from;
  *moved = true;
  return LayoutPage(v);
}

bool TenthBack(TextView* v, bool* moved) { return JumpTenth(v, -1, moved); }
bool TenthOn(TextView* v, bool* moved) { return JumpTenth(v, 1, moved); }

// How far the search has come, on the status row once it has taken 0.3 s;
// A stops it.
bool SearchProgressShown(long long reached, void* data) {
  TextView* v = static_cast<TextView*>(data);
  Uint32 now = SDL_GetTicks();
  if (now - v->searchStart >= 300 && now - v->lastProgress >= 150) {
    v->lastProgress = now;
    long long text = v->src.size - v->src.start;
    int percent = text > 0 ? static_cast<int>((reached - v->src.start) * 100 / text) : 100;
    char line[48];
    snprintf(line, sizeof line, App.Language == 1 ? viewtexts::SearchingEn : viewtexts::SearchingJa, percent);
    RestoreRow(kStatusY);
    DrawText(kStatusX, kStatusY, line);
    plat::Flip(App.ScreenSurface);
  }
  RefreshPad();
  if (!Held(Button::A)) return true;
  WaitRelease(Button::A);
  return false;
}

// The x of the glyphs from `from` (a screen line's start) up to `to` on that
// line: the line laid out as if the text ended there.
int XBefore(TextView* v, long long from, long long to) {
  long long size = v->src.size;
  v->src.size = to;
  ViewLine line;
  long long end = from < to ? LayoutLine(&v->src, from, &line) : from;
  v->src.size = size;
  if (end < 0 || from >= to || line.count == 0) return 0;
  return line.x[line.count - 1] + GlyphWidth(line.code[line.count - 1]);
}

// The page with the screen line that holds the byte at `at` at its top:
// false when a read failed.
bool TopAt(TextView* v, long long at) {
  bool inLine;
  long long from = LineStartAt(v, at, &inLine);
  if (from < 0) return false;
  for (;;) {
    long long next = LayoutLine(&v->src, from, NULL);
    if (next < 0) return false;
    if (next > at || next >= v->src.size) break;
    from = next;
  }
  RebaseJumped(v, from);
  v->topLine = 0;
  v->lineStart[0] = from;
  return true;
}

// The page with the hit's screen line at its top, the hit marked.
bool ShowHit(TextView* v, long long hit, int length, bool* moved) {
  if (!TopAt(v, hit)) return false;
  long long from = v->lineStart[0];
  v->hit = hit;
  v->markX0 = XBefore(v, from, hit);
  v->markX1 = XBefore(v, from, hit + length);
  // Wrapping off: panned so the hit is on the screen.
  if (v->wide && (v->markX0 < v->panX || v->markX1 > v->panX + kScreenW)) {
    v->panX = v->markX0 > kPanStep ? (v->markX0 - kPanStep) / kPanStep * kPanStep : 0;
  }
  *moved = true;
  return LayoutPage(v);
}

// Searches for the term from the page (dir 1 on, -1 back; 0: the first
// place from the page's top); a term not there says so, the page stays.
bool Search(TextView* v, int dir, bool* moved) {
  if (v->term[0] == '\0') return true;
  SearchTerm t;
  int encoding = v->src.encoding;
  if (!MakeTerm(v->term, encoding, &t)) {
    RestoreRow(kStatusY);
    DrawText(kStatusX, kStatusY, App.Language == 1 ? viewtexts::NotFoundEn : viewtexts::NotFoundJa);
    plat::Flip(App.ScreenSurface);
    return true;
  }
  v->searchStart = v->lastProgress = SDL_GetTicks();
  bool onPage = v->hit >= v->lineStart[0] && v->hit < v->pageEnd;
  long long found;
  if (dir < 0) {
    found = SearchBackward(&v->src, &t, onPage ? v->hit : v->lineStart[0], SearchProgressShown, v);
  } else {
    found = SearchForward(&v->src, &t, dir > 0 && onPage ? v->hit + 1 : v->lineStart[0], SearchProgressShown, v);
  }
  if (found == kSearchFailed) return false;
  if (found >= 0) return ShowHit(v, found, t.length, moved);
  *moved = true;  // the page again, over the progress
  if (!LayoutPage(v)) return false;
  if (found == kSearchNotFound) {
    DrawPage(v);
    RestoreRow(kStatusY);
    DrawText(kStatusX, kStatusY, App.Language == 1 ? viewtexts::NotFoundEn : viewtexts::NotFoundJa);
    plat::Flip(App.ScreenSurface);
    plat::Trace("search-not-found");
    *moved = false;
  }
  return true;
}

// B: the term typed on ZENTORA's own entry line, then its first place from
// the page on.
bool AskAndSearch(TextView* v, bool* moved) {
  const int anchor = 10;  // the entry's rows: 168 to 204
  for (int i = 0; i < 6; ++i) RestoreRow(BlockRowY(anchor, i));
  char buf[kNameBuf];
  EditName(anchor, buf, App.Language);
  *moved = true;
  if (buf[0] == '\0' || strcmp(buf, "/") == 0) return LayoutPage(v);
  memcpy(v->term, buf, sizeof buf);
  v->hit = -1;
  return Search(v, 0, moved);
}

// SELECT with B: wrapping off (lines run on, up to kWideLineWidth) or on
// again; the page keeps the line its top was in.
bool ToggleWrap(TextView* v, bool* moved) {
  v->wide = !v->wide;
  v->panX = 0;
  v->src.lineWidth = v->wide ? kWideLineWidth : kLineWidth;
  v->hit = -1;
  *moved = true;
  plat::Trace("wrap\t%s", v->wide ? "off" : "on");
  return TopAt(v, v->lineStart[0]) && LayoutPage(v);
}

// The right edge of the widest line on the page.
int PageRight(const TextView* v) {
  int right = 0;
  for (int r = 0; r < v->rows; ++r) {
    const ViewLine& l = v->lines[r];
    if (l.count > 0 && l.x[l.count - 1] + GlyphWidth(l.code[l.count - 1]) > right)
      right = l.x[l.count - 1] + GlyphWidth(l.code[l.count - 1]);
  }
  return right;
}

// Wrapping off, Left/Right pan: not left of the lines' start, nor right once
// the page's widest line ends on the screen.
bool Pan(TextView* v, int dir, bool* moved) {
  int to = v->panX + dir * kPanStep;
  if (to < 0) to = 0;
  if (dir > 0 && PageRight(v) - v->panX <= kScreenW) to = v->panX;
  if (to == v->panX) return true;
  v->panX = to;
  *moved = true;
  plat::Trace("pan\t%d", v->panX);
  return true;
}

// Left/Right: a page, or with wrapping off a pan.
bool LeftKey(TextView* v, bool* moved) { return v->wide ? Pan(v, -1, moved) : PageBack(v, moved); }
bool RightKey(TextView* v, bool* moved) { return v->wide ? Pan(v, 1, moved) : PageOn(v, moved); }

struct Move {
  Button::Value button;
  bool (*step)(TextView*, bool*);
  bool repeats;  // held, it acts again and again
};
// In the order they are read in every pass.
const Move kMoves[] = {
    {Button::Up, LineUp, true},         {Button::Down, LineDown, true},  {Button::Left, LeftKey, true},
    {Button::Right, RightKey, true},      {kButtonX, JumpStart, false},    {kButtonY, JumpEnd, false},
    {kShoulderL, TenthBack, false},     {kShoulderR, TenthOn, false},    {Button::VolUp, NextEncoding, false},
};
const int kMoveCount = sizeof kMoves / sizeof kMoves[0];

}  // namespace

bool ViewText(const char* path, char* next, size_t nextCap) {
  TextView* v = &g_view;
  int fd = -1;
  if (!OpenText(v, path, &fd)) {
    if (fd >= 0) close(fd);
    return false;
  }
  RestoreScreen();
  DrawFileName(path, kScreenW);
  GoToKeptPlace(v, path);
  bool ok = LayoutPage(v);
  if (ok) DrawPage(v);
  bool handOn = false;
  int passes[kMoveCount] = {0};
  while (ok) {
    RefreshPad();
    if (Held(Button::Help)) {
      ShowViewerHelp(App.Language == 1 ? viewtexts::TextHelpEn : viewtexts::TextHelpJa,
                     App.Language == 1 ? viewtexts::kTextHelpEnCount : viewtexts::kTextHelpJaCount);
      DrawPage(v);
    }
    // SELECT with Up or Down: the folder's previous or next text, asked for
    // on purpose (an arrow alone stops at either end of the text).
    if (Held(Button::Select)) {
      // With Left or Right: the term's previous or next place.
      int find = Held(Button::Left) ? -1 : Held(Button::Right) ? 1 : 0;
      if (find != 0) {
        WaitRelease(find < 0 ? Button::Left : Button::Right);
        bool moved = false;
        ok = Search(v, find, &moved);
        if (ok && moved) DrawPage(v);
        if (!ok) break;
      }
      if (Held(Button::B)) {
        WaitRelease(Button::B);
        bool moved = false;
        ok = ToggleWrap(v, &moved);
        if (ok && moved) DrawPage(v);
        if (!ok) break;
      }
      int step = Held(Button::Up) ? -1 : Held(Button::Down) ? 1 : 0;
      if (step != 0) {
        WaitRelease(step < 0 ? Button::Up : Button::Down);
        PictureNeighbours around;
        FindNeighbours(path, kBrowseTexts, &around);
        const char* to = step < 0 ? around.previous : around.next;
        if (to[0] != '\0' && strlen(to) < nextCap) {
          memcpy(next, to, strlen(to) + 1);
          handOn = true;
          break;
        }
      }
      for (int i = 0; i < kMoveCount; ++i) passes[i] = 0;
      continue;
    }
    // A move is drawn at once; a held arrow acts again on its repeat passes,
    // a jump once a press.
    for (int i = 0; ok && i < kMoveCount; ++i) {
      bool held = Held(kMoves[i].button);
      bool fires = RepeatFires(&passes[i], held);
      if (!kMoves[i].repeats) fires = held && passes[i] == 1;
      if (!fires) continue;
      bool moved = false;
      ok = kMoves[i].step(v, &moved);
      if (ok && moved) DrawPage(v);
    }
    if (!ok) break;
    if (Held(Button::B)) {
      WaitRelease(Button::B);
      bool moved = false;
      ok = AskAndSearch(v, &moved);
      if (ok && moved) DrawPage(v);
      if (!ok) break;
    }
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
    for (int i = 0; idle && i < kMoveCount; ++i) idle = !Held(kMoves[i].button);
    if (idle) DecodeSomeAtlasRows();
  }
  if (ok) KeepThisPlace(v, path);
  if (!ok) ShowViewerMessage(path, viewtexts::CantReadJa, viewtexts::CantReadEn);
  close(fd);
  return ok && handOn;
}
