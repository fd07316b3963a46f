// The viewer's pictures: PNG, JPEG, BMP and GIF, fitted to the screen or 1:1.
#pragma once

#include <stddef.h>

// Shows the picture at path (a console path) until the user ends the view,
// then returns. A picture that cannot be shown gets its message on screen,
// held for its time, and returns too. shown gets the path of the picture
// shown last (browsing moves on from path), for ZENTORA's cursor.
void ViewPicture(const char* path, char* shown, size_t shownCap);
