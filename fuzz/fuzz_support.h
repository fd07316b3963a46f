// What the fuzz targets share: a sandbox folder as working directory and
// storage root, a screen, a skin and the glyph atlas without a video mode,
// and button sequences fed through the replay.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Once per process: chdir into a fresh run folder under a fresh temporary
// tree; plat::Init with --root on its root/; surfaces in App. Safe to call on
// every input.
void Init();
// Host path of the storage root ("/" of the console) and of the run folder.
const char* RootDir();
const char* RunDir();
// Empties a host folder (not the folder itself).
void Clear(const char* dir);
// Writes bytes to a file (host path); false on failure.
bool WriteFile(const char* path, const void* data, size_t size);

// Replays a button sequence: one pad state per byte (bit 0 Up, 1 Down, 2 Left,
// 3 Right, 4 A, 5 B, 6 R, 7 Start), each held for one refresh, followed by a
// release, A, and releases, which ends every dialog; the script running out
// ends the process, which libFuzzer reports.
void FeedButtons(const uint8_t* data, size_t size);
// The feed is over: close it.
void EndButtons();

}  // namespace fuzz
