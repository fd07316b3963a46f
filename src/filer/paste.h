// The clipboard and the paste that copies or moves its source here.
#pragma once

void SetClipboard(const char* path, int mode);
void Paste(int anchor);
