// A PNG file read once into memory, checked there and decoded from exactly
// the checked bytes: SDL_image's reader ignores the end of its stream, so a
// file cut short must never reach it.
#pragma once

#include <SDL/SDL.h>

#include "display/png/png_check.h"

// The picture, or NULL when path is missing, not a regular file, refused by
// the check within limits (the reason goes to the trace) or undecodable.
// limits->maxFileBytes bounds what is read into memory (0: 8 MB). screen: a
// 16-bit format to have the picture in, or NULL: the kinds png_decode16
// decodes come in it, straight from the image data; the others, or all with
// NULL, as SDL_image gives them (24 or 32 bits, or indexed).
SDL_Surface* LoadCheckedPng(const char* path, const PngLimits* limits, const SDL_PixelFormat* screen);
