// The text view: a text file of any size, a page of screen lines at a time.
#pragma once

// Shows the text file at path (a console path) until A or START, then
// returns; a file that cannot be shown gets its message and returns too.
void ViewText(const char* path);

struct ViewLine;
// Draws a laid-out line's glyphs at y (the trace gets each run between tabs
// when traced): double-byte glyphs 12 pixels apart, as on the page.
void DrawLine(const ViewLine* line, int y, bool traced);
