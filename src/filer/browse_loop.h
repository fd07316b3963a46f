// Filer mode: the screen ZENTORA shows for most of its life.
#pragma once

// What Select runs: the other mode, given by the program's top. It returns
// to filer mode with App.Language as the other mode left it; the page is
// then drawn afresh, not read again.
typedef void (*OtherMode)();

// Starts in App.CurrentPath; with the cursor on the entry whose path is
// cursorOn, on its page, when there is one (else on the first row).
__attribute__((noreturn)) void BrowseLoop(const char* cursorOn, OtherMode otherMode);
// The mode words of the status line in the current Language: slots 0..5 the
// operation names, slot 9 FILE, each cut after 18 bytes.
void FillModeLabels();
// ModeLabels slot of the ClipboardMode (FILE for any value that is not a mode).
const char* ClipboardLabel();
