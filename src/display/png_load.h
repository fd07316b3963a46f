// A PNG file decoded by SDL_image only once the PNG check passed it, and from
// the checked bytes held in memory: SDL_image's reader ignores the end of its
// stream, so a file cut short must never reach it.
#pragma once

#include <SDL/SDL.h>

#include "display/png_check.h"

// The picture, or NULL when path is missing, not a regular file, refused by
// the check within limits (the reason goes to the trace) or undecodable.
// limits->maxFileBytes bounds what is read into memory (0: 8 MB).
SDL_Surface* LoadCheckedPng(const char* path, const PngLimits* limits);
