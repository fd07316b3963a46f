// Stand-in until the conversion table lands: bytes pass unchanged.
#include "display/sjis.h"

#include <stdio.h>
#include <string.h>

void Utf8ToSjis(const char* src, char* dst) { memmove(dst, src, strlen(src) + 1); }

void SjisToUtf8(const char* src, char* dst, size_t cap) { snprintf(dst, cap, "%s", src); }
