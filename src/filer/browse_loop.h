// Filer mode: the screen ZENTORA shows for most of its life.
#pragma once

__attribute__((noreturn)) void BrowseLoop();
// The mode words of the status line in the current Language: slots 0..5 the
// operation names, slot 9 FILE, each cut after 18 bytes.
void FillModeLabels();
// ModeLabels slot of the ClipboardMode (FILE for any value that is not a mode).
const char* ClipboardLabel();
