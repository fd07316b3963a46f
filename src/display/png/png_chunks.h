// The one walk over a PNG's chunks that every reader of them uses (the
// check, the straight decoder, the atlas): each chunk's length and type are
// read and bounded by the bytes the file has, so no reader steps outside
// them, whatever a chunk claims. The bytes come from a buffer, a stream or a
// descriptor; a buffer's chunks are read in place.
#pragma once

#include <stdio.h>

struct PngWalk {
  const unsigned char* buf;  // the whole file, or NULL
  FILE* f;                   // else a stream,
  int fd;                    // or a descriptor (-1: none)
  unsigned long long size;   // bytes from the PNG's start to the file's end
  unsigned long long pos;    // where the next read starts
  unsigned long long next;   // where the chunk after the current one starts
};

struct PngChunk {
  unsigned long length;
  unsigned char type[4];
  const unsigned char* data;  // in the buffer (NULL for a stream or descriptor)
  unsigned long long at;      // where the chunk's length lies
};

enum PngChunkResult {
  PngChunkFound = 0,
  PngChunkNone,       // the file ends where a chunk should start
  PngChunkBadLength,  // a length PNG does not allow
  PngChunkBadType,    // a type not of four letters
  PngChunkCut         // the file ends inside the chunk or its CRC
};

// Walks from a buffer of n bytes (the signature at its start), a stream or
// a descriptor of size bytes from where it stands. pos 0: the signature is
// the first thing read.
void PngWalkBuffer(PngWalk* w, const unsigned char* buf, unsigned long long n);
void PngWalkStream(PngWalk* w, FILE* f, unsigned long long size);
void PngWalkFd(PngWalk* w, int fd, unsigned long long size);

// Reads exactly n bytes at w->pos. False when the file ends sooner or a read
// fails (the file may have shrunk since its size was taken).
bool PngWalkRead(PngWalk* w, unsigned char* out, unsigned long n);
// Moves past n bytes at w->pos without reading them.
bool PngWalkSkip(PngWalk* w, unsigned long n);

// The next chunk: what of the current one (its data, its CRC) has not been
// read is skipped, the next one's length and type are read and the file is
// found to hold its data and CRC. w->pos then stands at its data.
int PngNextChunk(PngWalk* w, PngChunk* c);
// The first chunk, after the 8 bytes of the signature (skipped when not
// read yet).
int PngFirstChunk(PngWalk* w, PngChunk* c);

// Whether chunk c is of type (four letters).
bool PngChunkIs(const PngChunk& c, const char* type);
