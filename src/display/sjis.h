// UTF-8 names to Shift-JIS for display, and back (for the trace).
#pragma once

#include <stddef.h>

// dst must hold at least strlen(src) + 1 bytes: the output is never longer.
void Utf8ToSjis(const char* src, char* dst);
// One code point's Shift-JIS code (a value below 0x100 for ASCII and
// half-width katakana), 0 when it has none: what Utf8ToSjis makes of it.
unsigned CodePointSjis(unsigned cp);
// Shift-JIS to UTF-8 for the trace; bytes without a mapping, and the
// backslash (which starts an escape), become \xNN.
void SjisToUtf8(const char* src, char* dst, size_t cap);
// A code point below U+10000 in UTF-8 at out (3 bytes at most); its length.
size_t EncodeUtf8(unsigned cp, char* out);

// Double-byte twin of a single-byte character (0x20-0x7E, 0xA0-0xDF), or 0
// when the byte is a lead byte.
unsigned SingleByteTwin(unsigned char b);
