// Opening a file: run a program, or the program the associations name.
#pragma once

// Returns only when nothing could be started.
void OpenFile(const char* path);
