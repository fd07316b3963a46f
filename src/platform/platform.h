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
#include <sys/vfs.h>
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

// A folder's entries, read many at a time straight from the kernel into the
// caller's buffer (getdents64), or through opendir and readdir without a
// buffer or where the kernel has no such call. Plain data: OpenFolder fills
// it, CloseFolder ends it.
struct FolderReader {
  int fd;                    // the folder, read by the kernel's call; -1 otherwise
  DIR* dir;                  // the folder, read through readdir; NULL otherwise
  unsigned long long* buf;   // entries as the kernel wrote them
  int bufBytes;
  int pos, end;              // the next entry's offset in buf, the end of those read
};
// Opens the folder at path (len bytes); false when it cannot be read. buf:
// bufBytes for the entries (at least kFolderBufMin), or NULL to read through
// readdir.
const int kFolderBufMin = 1024;
bool OpenFolder(const char* path, size_t len, FolderReader* r, unsigned long long* buf, int bufBytes);
// The next entry's name but "." and "..", its length and its d_type
// (DT_UNKNOWN where the file system does not say), or NULL at the end or on
// an error. The name lasts until the next call.
const char* NextInFolder(FolderReader* r, unsigned char* type, size_t* len);
// The folder's descriptor, for fstat.
int FolderFd(const FolderReader* r);
void CloseFolder(FolderReader* r);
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
int Statfs(const char* path, struct statfs* st);
int Statvfs(const char* path, struct statvfs* st);
void Sync();
SDL_RWops* RWFromFile(const char* path, const char* mode);

// Replaces the process: prog is resolved as execv would (relative to the
// working directory when it holds no '/'; console path when absolute).
// argv is NULL-terminated and passed as it is. Returns only on failure.
int Exec(const char* prog, char* const argv[]);
// Whether Exec(prog) could run it: the file is there and executable.
bool CanExec(const char* prog);
// Back to the working directory the program started in (after a failed exec).
void ReturnToStartDir();

// Standard error to nowhere and back, around a library that prints messages
// of its own there (libpng), so a failure is told in one line of ours.
int MuteStderr();
void UnmuteStderr(int saved);

// Video: the 320 x 240 16-bit software surface the system draws on.
SDL_Surface* SetVideoMode(int w, int h, int bpp, Uint32 flags);
// After SDL_Init: false, with one line on stderr, when SDL fell back to a
// driver that draws on the text terminal without being asked for it by name.
bool VideoDriverUsable();
// Presents the surface (SDL_Flip), also to the trace and the replay's shots.
// A replay does the console's check of a changed frame too.
void Flip(SDL_Surface* screen);
// Frames presented so far that the console's check found changed (the
// console and a replay make the check; a desktop counts none).
unsigned long FramesChanged();
// Does nothing; Flip calls it last, as a mark for instruction counts.
void FramePresented();
// Called by the drawing primitives for every area they change on a surface,
// so a frame that changed nothing need not be presented.
void Drew(SDL_Surface* dst, int x, int y, int w, int h);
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
// A line of an event and one or two names (b may be NULL), each name with its
// control bytes and backslashes written as \xNN: one event stays one line.
void TraceNames(const char* what, const char* a, const char* b);

// Ends the program (window closed, script used up, no way back to the menu).
__attribute__((noreturn)) void Exit(int code);

}  // namespace plat
