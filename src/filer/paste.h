// The clipboard and the paste that copies or moves its source here.
#pragma once

// The name a paste into the folder prefix (ending in '/') gives the file at
// source: prefix + name, else the first free of stem[0].ext, stem[1].ext ...
// dest is a kPathBuf buffer. False when that name would be longer than the
// listing keeps, so the pasted file could never be listed.
bool ChoosePasteName(const char* prefix, const char* source, char* dest);

void SetClipboard(const char* path, int mode);
void Paste(int anchor);
