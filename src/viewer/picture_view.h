// The viewer's pictures: PNG, JPEG, BMP and GIF, fitted to the screen or 1:1.
#pragma once

// Whether the name's extension is one the picture view shows.
bool IsPictureName(const char* path);
// Shows the picture at path (a console path) until the user ends the view,
// then returns. A picture that cannot be shown gets its message on screen,
// held for its time, and returns too.
void ViewPicture(const char* path);
