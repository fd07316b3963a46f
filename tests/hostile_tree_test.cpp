// Hostile trees at scale: 10,000 folders and 100,000 files, a 40-level path
// near the 500-byte buffers, 255-byte names, link cycles and a folder nobody
// may read. Browsing, the program scan, paste and rename must stay correct
// and inside their fixed tables. Each case runs in a child process over one
// shared tree, with the storage root set as the program sets it.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/context.h"
#include "display/messages.h"
#include "filer/directory_scan.h"
#include "filer/entry_ops.h"
#include "filer/paste.h"
#include "launcher/program_scan.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

#include "harness.h"

namespace {

constexpr int kWideFolders = 10000;
constexpr int kFilesPerFolder = 8;   // 80,000 files
constexpr int kManyFiles = 20000;    // and 20,000 in one folder
constexpr int kDeepLevels = 40;

std::string g_top, g_root, g_run;

void Touch(const std::string& path, const char* bytes = "x") {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes)));
  close(fd);
}
void Dir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// The 40 levels below /mnt/sd/deep: "lv00_" + 6 bytes, so the deepest folder
// is 8 + 5 + 40 * 12 = 493 bytes long.
std::string DeepPath(int levels) {
  std::string p = "/mnt/sd/deep";
  for (int i = 0; i < levels; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/lv%02d_abcdef", i);
    p += name;
  }
  return p;
}

class HostileTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    char tmpl[256];
    snprintf(tmpl, sizeof tmpl, "%s/zentora-hostile-XXXXXX", base);
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_top = tmpl;
    g_root = g_top + "/root";
    g_run = g_top + "/run";
    harness::MakeDirs(g_root + "/mnt/sd");
    harness::MakeDirs(g_run);
    std::string sd = g_root + "/mnt/sd";

    // Wide: 10,000 folders of 8 files, one of them a program.
    Dir(sd + "/wide");
    char name[64];
    for (int d = 0; d < kWideFolders; ++d) {
      snprintf(name, sizeof name, "/wide/d%05d", d);
      std::string folder = sd + name;
      Dir(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        snprintf(name, sizeof name, f == 0 ? "/p%05d.gpe" : "/f%d.dat", f == 0 ? d : f);
        Touch(folder + name);
      }
    }
    // Many: 20,000 files in one folder, and 70 folders.
    Dir(sd + "/many");
    for (int f = 0; f < kManyFiles; ++f) {
      snprintf(name, sizeof name, "/file%05d.txt", f);
      Touch(sd + "/many" + name);
    }
    for (int d = 0; d < 70; ++d) {
      snprintf(name, sizeof name, "/sub%02d", d);
      Dir(sd + "/many" + name);
    }
    // Deep: 40 levels, a program at the bottom (beyond any slot) and one
    // near the top that fits.
    Dir(sd + "/deep");
    for (int i = 1; i <= kDeepLevels; ++i) Dir(g_root + DeepPath(i));
    Touch(g_root + DeepPath(kDeepLevels) + "/z.gpe");
    Touch(g_root + DeepPath(2) + "/top.gpe");
    // Long names: 255 bytes, a folder and a file, beside names that just fit.
    Dir(sd + "/long");
    Touch(sd + "/long/" + std::string(251, 'n') + ".gpe");
    Dir(sd + "/long/" + std::string(255, 'd'));
    Touch(sd + "/long/" + std::string(255, 'd') + "/inside.gpe");
    // "/mnt/sd/long/" is 13 bytes: a 114-byte name makes a 127-byte path.
    Touch(sd + "/long/" + std::string(110, 'k') + ".gpu");
    Touch(sd + "/long/" + std::string(111, 'k') + ".gpu");
    // Cycles: links back to the folder itself, by a relative and an
    // absolute path, and from a subfolder to its parent.
    Dir(sd + "/cycle");
    Dir(sd + "/cycle/inner");
    ASSERT_EQ(symlink(".", (sd + "/cycle/self").c_str()), 0);
    ASSERT_EQ(symlink("..", (sd + "/cycle/inner/up").c_str()), 0);
    ASSERT_EQ(symlink((g_root + "/mnt/sd/cycle").c_str(), (sd + "/cycle/abs").c_str()), 0);
    Touch(sd + "/cycle/c.gpe");
    // A folder nobody may read (root reads it all the same).
    Dir(sd + "/locked");
    Touch(sd + "/locked/hidden.gpe");
    ASSERT_EQ(chmod((sd + "/locked").c_str(), 0), 0);
    // A copy source whose every plain name and the first 1,000 numbered ones
    // are taken in the paste folder.
    Dir(sd + "/taken");
    Touch(sd + "/taken/f.txt", "source bytes");
    for (int i = 0; i < 1000; ++i) {
      snprintf(name, sizeof name, "/taken/f[%d].txt", i);
      Touch(sd + name);
    }
  }
  static void TearDownTestSuite() {
    if (getenv("ZENTORA_KEEP") == nullptr && !g_top.empty()) {
      std::string cmd = "chmod -R u+rwx '" + g_top + "' 2>/dev/null; rm -rf '" + g_top + "'";
      ASSERT_EQ(system(cmd.c_str()), 0);
    }
  }

  // Runs fn in a child set up as the program sets itself up (storage root,
  // working folder, surfaces, a replay when script is given); what fn writes
  // into out comes back. The child's exit status must be 0.
  std::string InChild(const std::function<void(std::string*)>& fn, const std::string& script = "") {
    std::string result = g_top + "/result", pad = g_top + "/pad";
    unlink(result.c_str());
    if (!script.empty()) harness::WriteFile(pad, script);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(g_run.c_str()) != 0) _exit(120);
      unsetenv("ZENTORA_TRACE");
      if (script.empty()) unsetenv("ZENTORA_PAD");
      else setenv("ZENTORA_PAD", pad.c_str(), 1);
      std::string a0 = "zentora", a1 = "--root", a2 = g_root;
      char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
      if (plat::Init(3, argv) != -1) _exit(121);
      App.ScreenSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
      App.Wallpaper = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
      App.FontAtlas = SDL_CreateRGBSurface(SDL_SWSURFACE, 384, 2834, 16, 0xF800, 0x07E0, 0x001F, 0);
      App.ClipboardMode = kClipEmpty;
      InitMessages();
      // Messages wait 2.5 s on the console; not here.
      plat::g_plat.replay = true;
      std::string out;
      fn(&out);
      harness::WriteFile(result, out);
      _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "child status " << st;
    return harness::ReadFile(result);
  }
};

// Lists the current folder; reports counts and any entry that breaks a rule.
void Browse(const char* path, std::string* out) {
  snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", path);
  BuildEntryTable();
  char line[256];
  snprintf(line, sizeof line, "dirs=%d files=%d entries=%d\n", App.DirScanCount, App.FileScanCount, App.EntryCount);
  *out += line;
  for (int i = 1; i < App.EntryCount; ++i) {
    const char* e = App.EntryTable[i];
    size_t n = strnlen(e, kSlot);
    if (n > static_cast<size_t>(kSlotPathMax)) *out += "too long: " + std::string(e, kSlot) + "\n";
    if (strncmp(e, App.DirPrefix, strlen(App.DirPrefix)) != 0) *out += "outside: " + std::string(e) + "\n";
  }
}

TEST_F(HostileTree, BrowsingKeepsToTheTablesLimits) {
  // 10,000 folders: the first 64; 20,000 files and 70 folders: 512 and 64.
  EXPECT_EQ(InChild([](std::string* o) { Browse("/mnt/sd/wide", o); }), "dirs=64 files=0 entries=65\n");
  EXPECT_EQ(InChild([](std::string* o) { Browse("/mnt/sd/many", o); }), "dirs=64 files=512 entries=577\n");
  // 255-byte names never fit a slot; a 127-byte path does, 128 does not.
  EXPECT_EQ(InChild([](std::string* o) {
              Browse("/mnt/sd/long", o);
              for (int i = 1; i < App.EntryCount; ++i) *o += std::to_string(strlen(App.EntryTable[i])) + "\n";
            }),
            "dirs=0 files=1 entries=2\n127\n");
  // Root may read the locked folder; anyone else sees it empty. Either way
  // it lists at most its one file.
  std::string locked = InChild([](std::string* o) { Browse("/mnt/sd/locked", o); });
  EXPECT_TRUE(locked == "dirs=0 files=1 entries=2\n" || locked == "dirs=0 files=0 entries=1\n") << locked;
}

TEST_F(HostileTree, BrowsingDownACycleAndTheDeepPathStopsAtTheSlotSize) {
  // Following "self" again and again, as B on it would: the path grows until
  // no entry fits a slot any more, then the listing holds only the parent.
  std::string got = InChild([](std::string* o) {
    char path[kPathBuf] = "/mnt/sd/cycle";
    for (int step = 0; step < 40; ++step) {
      snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", path);
      BuildEntryTable();
      int self = -1;
      for (int i = 1; i < App.EntryCount; ++i) {
        if (strlen(App.EntryTable[i]) > static_cast<size_t>(kSlotPathMax)) *o += "too long\n";
        const char* base = strrchr(App.EntryTable[i], '/');
        if (App.EntryKinds[i] == 0 && strcmp(base, "/self") == 0) self = i;
      }
      if (self < 0) {
        *o += "ends at " + std::to_string(strlen(path)) + " bytes with " + std::to_string(App.EntryCount) + " entries\n";
        return;
      }
      snprintf(path, sizeof path, "%s", App.EntryTable[self]);
    }
    *o += "never ends\n";
  });
  // 13 + 5 k bytes: at 123 bytes only the parent and "abs" (127) still fit.
  EXPECT_EQ(got, "ends at 123 bytes with 2 entries\n");
  // The deep path, held as the current folder (only a scan reaches it).
  std::string deep = InChild([](std::string* o) { Browse(DeepPath(kDeepLevels).c_str(), o); });
  EXPECT_EQ(deep, "dirs=0 files=0 entries=1\n");
}

TEST_F(HostileTree, ProgramScanFinishesAndKeepsTheFirst256ThatFit) {
  std::string got = InChild([](std::string* o) {
    char path[kPathBuf] = "/mnt/sd";
    App.FileScanCount = 0;
    ScanPrograms(path);
    *o += "count=" + std::to_string(App.FileScanCount) + "\n";
    for (int i = 0; i < App.FileScanCount; ++i) {
      const char* p = App.FileScanTable[i];
      size_t n = strnlen(p, kSlot);
      struct stat st;
      if (n > static_cast<size_t>(kSlotPathMax) || strncmp(p, "/mnt/sd/", 8) != 0 ||
          (strcmp(p + n - 4, ".gpe") != 0 && strcmp(p + n - 4, ".gpu") != 0) || plat::Stat(p, &st) != 0) {
        *o += "bad: " + std::string(p, n) + "\n";
      }
    }
    // The folders apart from wide, scanned alone: every program that fits a
    // slot, each once, whatever the links.
    const char* small[] = {"/mnt/sd/deep", "/mnt/sd/long", "/mnt/sd/cycle"};
    for (const char* root : small) {
      snprintf(path, sizeof path, "%s", root);
      App.FileScanCount = 0;
      ScanPrograms(path);
      for (int i = 0; i < App.FileScanCount; ++i) *o += std::string(App.FileScanTable[i]) + "\n";
    }
  });
  std::string expect = "count=256\n" + DeepPath(2) + "/top.gpe\n" + "/mnt/sd/long/" + std::string(110, 'k') +
                       ".gpu\n" + "/mnt/sd/cycle/c.gpe\n";
  EXPECT_EQ(got, expect);
}

TEST_F(HostileTree, PasteFindsTheFreeNameAfterAThousandTakenOnes) {
  std::string got = InChild([](std::string* o) {
    snprintf(App.CurrentPath, sizeof App.CurrentPath, "/mnt/sd/taken");
    BuildEntryTable();
    SetClipboard("/mnt/sd/taken/f.txt", kClipCopy);
    Paste(0);
    struct stat st;
    *o += plat::Stat("/mnt/sd/taken/f[1000].txt", &st) == 0 ? "pasted\n" : "not pasted\n";
  });
  EXPECT_EQ(got, "pasted\n");
  EXPECT_EQ(harness::ReadFile(g_root + "/mnt/sd/taken/f[1000].txt"), "source bytes");
  EXPECT_EQ(harness::ReadFile(g_root + "/mnt/sd/taken/f.txt"), "source bytes");
}

TEST_F(HostileTree, RenameInTheBusiestFolderAndAtThePathLimit) {
  // The editor types "_" (Up) and accepts (B).
  const std::string script = "Up\n-\nB\n-\n-\n";
  std::string got = InChild([](std::string* o) {
    snprintf(App.CurrentPath, sizeof App.CurrentPath, "/mnt/sd/many");
    BuildEntryTable();
    RenameEntry(0, "/mnt/sd/many/file00007.txt");
    struct stat st;
    *o += plat::Stat("/mnt/sd/many/_", &st) == 0 ? "renamed\n" : "not renamed\n";
  }, script);
  EXPECT_EQ(got, "renamed\n");
  // At the bottom of the deep path (492 bytes) an 8-byte name no longer fits
  // the 500-byte path buffer: nothing is renamed, nothing is cut.
  std::string longName;
  for (int i = 0; i < 8; ++i) longName += "Up\n-\nRight\n-\n";
  std::string deep = DeepPath(kDeepLevels);
  got = InChild([&deep](std::string* o) {
    snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", deep.c_str());
    BuildEntryTable();
    std::string target = deep + "/z.gpe";
    RenameEntry(0, target.c_str());
    struct stat st;
    *o += plat::Stat(target.c_str(), &st) == 0 ? "kept\n" : "gone\n";
  }, longName + script.substr(3));
  EXPECT_EQ(got, "kept\n");
}

}  // namespace
