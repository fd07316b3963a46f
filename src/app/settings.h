// The three-byte settings file zentora.sav: language, start mode, skin.
#pragma once

const int SkinAny = 99;  // keep the stored skin / pick one at random
const char* const kSettingsFile = "zentora.sav";

// Never fails: every value handed back is valid (bad or missing values are 0).
void LoadSettings(int* language, int* mode, int* skin);
// Writes the low 8 bits of each value; skin SkinAny keeps the stored byte.
void SaveSettings(int language, int mode, int skin);
