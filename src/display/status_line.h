// The title row, the status row and the four help boxes.
#pragma once

void DrawStatusLine(int language, int modelFlags, int page, int pages, int count, const char* mode);
// Only the page line of the status row, over what is there (the paste
// writes it without the title and model); nothing for another language.
void DrawPageLine(int language, int page, int pages, int count, const char* mode);
// Draws the box, presents, waits 2 s. The caller waits for Help's release.
void ShowHelp(int language, int mode);
