// Reading the current directory into the entry table.
#pragma once

// Appends the entries of the directory in path (a kPathBuf buffer, used as
// work area) to DirScanTable and FileScanTable.
void DirectoryScan(char* path);
// Parent entry, directories, files of CurrentPath; sets DirPrefix, EntryCount.
void BuildEntryTable();
