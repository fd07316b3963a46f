// What every view of the viewer draws: the file's name on the title row,
// failure messages, and a help box; all over the skin, like ZENTORA's screens.
#pragma once

// The rows the views use.
const int kNameY = 0;
const int kStatusY = 228;
const int kMessageY = 114;

// The base name of path (UTF-8, a console path) on the title row, from x 0 up
// to cutX; the row is restored first. A name too long for it shows its end
// after an ellipsis, the part that tells names apart (numbers, extension).
void DrawFileName(const char* path, int cutX);

struct ViewLine;
// Draws a laid-out line's glyphs at y, panX pixels of it to the left of the
// screen (the trace gets each run between tabs that the screen shows, from
// its first glyph on it, when traced): double-byte glyphs 12 pixels apart,
// as on the page.
void DrawLine(const ViewLine* line, int y, bool traced, int panX = 0);
// The whole screen restored, the name, the text (Shift-JIS) of the language
// in force centred on the middle row; presented and held 2.5 s.
void ShowViewerMessage(const char* path, const char* ja, const char* en);
// A help box of count lines (Shift-JIS, 19 full-width characters each)
// from y 50, on a clear margin of skin: presented, held 2 s and for as long as Help is
// held. The caller redraws its page afterwards.
void ShowViewerHelp(const char (*lines)[41], int count);

// A held arrow repeats, counted in passes of the view's loop (one pad refresh,
// a frame on the console), so a replay gives the same moves whatever the
// machine: the first pass a button is held, then after kRepeatFirst passes
// (about 0.3 s) every kRepeatEvery (about 10 a second).
const int kRepeatFirst = 18;
const int kRepeatEvery = 6;
// Counts *passes for a button held this pass (or clears it) and says whether
// it acts in this one.
bool RepeatFires(int* passes, bool held);
