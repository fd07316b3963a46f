// The orientation a camera records in a JPEG's EXIF block: which way up the
// stored pixels are meant to be shown.
#pragma once

// The orientation tag (1 to 8) of an APP1 segment's body (from "Exif\0\0"
// on), or 1 when it has none, names another value or is damaged. Every
// offset is checked against length before it is read.
int ExifOrientation(const unsigned char* data, unsigned length);

// Whether an orientation turns the picture a quarter (its width and height
// trade places on screen).
inline bool OrientationTurns(int orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation that shows what orientation shows turned by quarters a
// quarter each clockwise (negative: anticlockwise), for a photo whose camera
// wrote none or the wrong one.
int TurnOrientation(int orientation, int quarters);
