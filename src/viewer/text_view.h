// The text view: a text file of any size, a page of screen lines at a time.
#pragma once

#include <stddef.h>

// Shows the text file at path (a console path) until A or START, then
// returns false; a file that cannot be shown gets its message and returns
// false too. True when SELECT with Up or Down asked for the folder's previous
// or next text: next (nextCap bytes) holds its path.
bool ViewText(const char* path, char* next, size_t nextCap);
