// The first steps every program on this layer takes: SDL, the 320 x 240
// screen, the pad and the glyph atlas.
#pragma once

// Fills App.ScreenSurface, App.Pad and App.FontAtlas. A failure goes back to
// the system menu (or ends the program where there is none).
void StartScreen();
