// Rename, delete and make directory in the current directory.
#pragma once

void RenameEntry(int anchor, const char* path);
void DeleteEntry(int anchor, const char* path, bool isDirectory);
void MakeDirectory(int anchor);
