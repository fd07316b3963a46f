// Finding a term in a text: the term written in the text's encoding, ASCII
// letters matched without regard to case, the text read through the source's
// window a piece at a time, and a hit taken only where a character starts.
#pragma once

#include "viewer/text_layout.h"

const int kTermMax = 96;  // bytes of a term in the text's encoding

struct SearchTerm {
  unsigned char bytes[kTermMax];  // ASCII letters in lower case where fold is set
  bool fold[kTermMax];            // an ASCII letter standing alone: either case
  int length;
  int encoding;
  bool twoByte;                   // ISO-2022-JP: the term is JIS X 0208 pairs
  unsigned char skip[256];        // how far the term moves on at a byte
};

// The term (UTF-8) for a text in encoding; false when it is empty, too long,
// or has a character the encoding cannot write (ISO-2022-JP: ASCII and
// two-byte characters are not mixed in one term).
bool MakeTerm(const char* utf8, int encoding, SearchTerm* t);

// Called between pieces with how far the search has come; false cancels.
typedef bool (*SearchProgress)(long long reached, void* data);

const long long kSearchNotFound = -1;
const long long kSearchCancelled = -2;
const long long kSearchFailed = -3;  // a read failed

// The first hit at or after from, or one of the kSearch results.
long long SearchForward(TextSource* s, const SearchTerm* t, long long from, SearchProgress progress, void* data);
// The last hit that starts before `before`.
long long SearchBackward(TextSource* s, const SearchTerm* t, long long before, SearchProgress progress,
                         void* data);
