// The seam between ZENTORA and the machine it runs on: the console, a desktop
// window, or a scripted headless replay. Nothing above this layer knows which.
//
// Paths given to these calls are console paths ("/mnt/sd/..."); an absolute
// path is resolved under the storage root (--root / ZENTORA_ROOT), a relative
// one stays relative to the working directory.
#pragma once

#include <SDL/SDL.h>
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace plat {

// Host paths may be longer than console paths: the root is prepended.
const int kHostPathMax = 4608;

// Reads options and environment. Returns -1 to go on, or an exit status
// (after --help, --version or a bad option/script).
int Init(int argc, char** argv);

// Console path -> host path in buf (kHostPathMax bytes). Returns buf.
const char* Host(const char* path, char* buf);
bool HasRoot();

// File system, each exactly the POSIX call of the same name on the host path.
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
DIR* OpenDir(const char* path);
FILE* Fopen(const char* path, const char* mode);
int Open(const char* path, int flags, mode_t mode = 0);
int Rename(const char* from, const char* to);
// rename that never replaces an existing entry; -1 with errno EEXIST if one is there.
int RenameNoReplace(const char* from, const char* to);
int Link(const char* from, const char* to);
int Unlink(const char* path);
int Rmdir(const char* path);
int Mkdir(const char* path, mode_t mode);
int Chmod(const char* path, mode_t mode);
int Chdir(const char* path);
int Statvfs(const char* path, struct statvfs* st);
void Sync();
SDL_RWops* RWFromFile(const char* path, const char* mode);

// Replaces the process: prog is resolved as execv would (relative to the
// working directory when it holds no '/'; console path when absolute).
// argv is NULL-terminated and passed as it is. Returns only on failure.
int Exec(const char* prog, char* const argv[]);
// Back to the working directory the program started in (after a failed exec).
void ReturnToStartDir();

// Video: the 320 x 240 16-bit software surface the system draws on.
SDL_Surface* SetVideoMode(int w, int h, int bpp, Uint32 flags);
// Presents the surface (SDL_Flip), also to the trace and the replay's shots.
void Flip(SDL_Surface* screen);
// SDL_Delay; does not sleep in a replay.
void Delay(Uint32 ms);

// Buttons: SDL joystick 0 on the console; keys (and a joystick) on a desktop;
// a script in a replay.
SDL_Joystick* PadOpen(int index);
void PadUpdate();                       // SDL_JoystickUpdate
int PadButton(SDL_Joystick* pad, int n); // SDL_JoystickGetButton

// Trace: one line per event when ZENTORA_TRACE is set; free otherwise.
bool Tracing();
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the program (window closed, script used up, no way back to the menu).
__attribute__((noreturn)) void Exit(int code);

}  // namespace plat
