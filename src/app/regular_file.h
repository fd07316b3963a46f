// Opening a file for reading only when it is a plain file: a FIFO or a
// device under a data file's name would block the program or feed it junk.
#pragma once

#include <SDL/SDL.h>
#include <stdio.h>

// The file opened "rb", or NULL when it is missing, unreadable or anything
// but a regular file (links are followed). Never waits for a writer.
FILE* OpenRegularFile(const char* path);

// The same as an SDL stream for the image loader (SDL_RWclose closes the
// file), or NULL.
SDL_RWops* OpenRegularStream(const char* path);
