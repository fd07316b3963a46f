// Launcher mode: every program below a storage root, with its icon.
#pragma once

void LauncherLoop(int language, int modelFlags, int* outLanguage, int* outSkin);
