// The glyph atlas ./font.dat, loaded once at start into App.FontAtlas.
#pragma once

// Needs App.ScreenSurface. False when the atlas cannot be read or decoded;
// SDL_GetError() then says why.
bool LoadFontAtlas();
