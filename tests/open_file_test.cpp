// Opening files end to end: OpenFile runs in a forked copy of the test and
// really replaces it with small recording programs (shell scripts that write
// the folder they run in and the arguments they were given).
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "harness.h"
#include "launch/open_file.h"
#include "platform/platform.h"

namespace {

// What one Open call left behind: it is filled from the record file a recording program writes,
// the exec lines of the trace file, and the folder the child wrote after OpenFile came back;
// `returned` is true only when the child exited with status 99.
struct Outcome {
  bool returned = false;         // OpenFile came back: nothing started
  std::string ran;               // tag of the recording program that ran
  std::string cwd;               // the folder it ran in
  std::vector<std::string> args; // its arguments after argument 0
  std::vector<std::string> execs;  // every exec attempt of the trace
  std::string cwdAfterReturn;    // working folder after OpenFile returned
};

// Resolves links so a path can be compared with what `pwd -P` prints; when realpath fails, the
// path comes back unchanged.
std::string Real(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) != nullptr ? buf : p;
}

// Each test places recording programs under the console tree in SetUp, writes an associations
// file, and calls Open, which runs OpenFile in a forked child and reads back what happened.
class OpenFileEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    // Every recorder writes to this one file, so Open deletes it first; otherwise a record left by
    // an earlier case would be read as this one's.
    record_ = run_.dir + "/record";
    Recorder("/mnt/sd/apps/viewer.gpe", "viewer");
    Recorder("/mnt/sd/apps/other.gpe", "other");
    Recorder("/mnt/sd/games/shoot.gpe", "shoot");
    Recorder("/mnt/sd/games/.gpe", "dotonly");
    // A namesake in the run folder, to catch a program started from the wrong folder.
    RecorderAt(run_.run + "/viewer.gpe", "namesake");
    RecorderAt(run_.run + "/local.sh", "local");
    // Written without chmod, so it is not executable and any attempt to run it fails.
    harness::WriteFile(run_.root + "/mnt/sd/apps/broken.gpe", "#!/bin/sh\nexit 0\n");  // not executable
    for (const char* doc : {"/mnt/sd/doc/a.txt", "/mnt/sd/doc/B.TXT", "/mnt/sd/doc/README", "/mnt/sd/doc/x.GPE"}) {
      harness::WriteFile(run_.root + doc, "text\n");
    }
  }
  void TearDown() override { harness::Remove(run_); }

  // The script writes its tag, its physical working folder, then each argument in brackets on a
  // line of its own; the brackets keep an empty argument visible as "[]".
  void RecorderAt(const std::string& host, const std::string& tag) {
    harness::WriteFile(host,
                       "#!/bin/sh\n"
                       "{ echo '" + tag + "'; pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                           record_ + "'\n");
    ASSERT_EQ(chmod(host.c_str(), 0755), 0);
  }
  void Recorder(const std::string& consolePath, const std::string& tag) { RecorderAt(run_.root + consolePath, tag); }
  void Associations(const std::string& bytes) { harness::WriteFile(run_.run + "/extdata.dat", bytes); }

  // The child changes to the run folder, sets the trace file, starts the platform with --root and
  // calls OpenFile. If OpenFile starts a recorder, the child becomes that script and ends with
  // status 0. If it returns, the child records its working folder and exits 99.
  Outcome Open(const std::string& consolePath) {
    unlink(record_.c_str());
    std::string trace = run_.dir + "/trace", after = run_.dir + "/after";
    unlink(trace.c_str());
    unlink(after.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      // 120 and 121 mark a failed setup; since neither is 99 nor 0, the status check after waitpid
      // reports them.
      if (chdir(run_.run.c_str()) != 0) _exit(120);
      setenv("ZENTORA_TRACE", trace.c_str(), 1);
      std::string a0 = "zentora", a1 = "--root", a2 = run_.root;
      char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
      // Init must return -1 here for the test to go on.
      if (plat::Init(3, argv) != -1) _exit(121);
      // Surfaces the caller goes on drawing with when OpenFile returns.
      App.FontAtlas = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0, 0, 0, 0);
      App.Wallpaper = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0, 0, 0, 0);
      OpenFile(consolePath.c_str());
      char cwd[PATH_MAX];
      harness::WriteFile(after, getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
      // Released only now: a release inside OpenFile would make this a double free.
      SDL_FillRect(App.Wallpaper, nullptr, 0);
      SDL_FreeSurface(App.FontAtlas);
      SDL_FreeSurface(App.Wallpaper);
      _exit(99);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    Outcome o;
    // Status 99 is reached only after OpenFile returned; a recorder that ran exits 0 instead.
    o.returned = WIFEXITED(st) && WEXITSTATUS(st) == 99;
    EXPECT_TRUE(WIFEXITED(st) && (WEXITSTATUS(st) == 99 || WEXITSTATUS(st) == 0)) << "status " << st;
    std::vector<std::string> lines;
    std::string rec = harness::ReadFile(record_);
    size_t pos = 0;
    // Splits on newlines; a last line without one is still taken, and a final newline adds no
    // empty line. For example, "viewer\n/x\n[-s]\n" gives three lines.
    while (pos < rec.size()) {
      size_t nl = rec.find('\n', pos);
      if (nl == std::string::npos) nl = rec.size();
      lines.push_back(rec.substr(pos, nl - pos));
      pos = nl + 1;
    }
    // Fewer than two lines means no recorder wrote a record, so ran stays empty.
    if (lines.size() >= 2) {
      o.ran = lines[0];
      o.cwd = lines[1];
      for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Strips the brackets: "[-s]" gives "-s" and "[]" gives "".
        o.args.push_back(l.size() >= 2 ? l.substr(1, l.size() - 2) : l);
      }
    }
    std::string tr = harness::ReadFile(trace);
    pos = 0;
    while (pos < tr.size()) {
      size_t nl = tr.find('\n', pos);
      if (nl == std::string::npos) nl = tr.size();
      std::string l = tr.substr(pos, nl - pos);
      // Only trace lines that begin with "exec\t" are kept; a shorter line fails the compare.
      if (l.compare(0, 5, "exec\t") == 0) o.execs.push_back(l);
      pos = nl + 1;
    }
    o.cwdAfterReturn = harness::ReadFile(after);
    return o;
  }

  // The real root joined to a console path, in the same form as the recorder's `pwd -P` and the
  // paths OpenFile passes.
  std::string Host(const std::string& consolePath) { return Real(run_.root) + consolePath; }

  harness::Run run_;
  std::string record_;
};

// One row of the table: the associations file's bytes, the file to open, and which recorder should
// run, in which folder and with which arguments.
struct Case {
  const char* name;
  std::string extdata;
  std::string open;        // console path
  std::string ran;         // "" = nothing starts
  std::string folder;      // console folder it runs in ("run" = the run folder)
  std::vector<std::string> args;  // "@" stands for the opened file's host path
};

TEST_F(OpenFileEnd, AssociationsAndProgramsTable) {
  const std::string v = ".txt,/mnt/sd/apps/viewer.gpe";
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += (i == 50 ? ".txt" : ".x" + std::to_string(i)) + ",/mnt/sd/apps/viewer.gpe\n";
  std::string fortyNine;
  for (int i = 1; i <= 60; ++i) fortyNine += (i == 49 ? ".txt" : ".x" + std::to_string(i)) + ",/mnt/sd/apps/viewer.gpe\n";
  const Case cases[] = {
      {"program runs itself, whatever the associations say", ".gpe,/mnt/sd/apps/viewer.gpe -s\n",
       "/mnt/sd/games/shoot.gpe", "shoot", "/mnt/sd/games", {}},
      {"a file named just .gpe is a program", "", "/mnt/sd/games/.gpe", "dotonly", "/mnt/sd/games", {}},
      {"no argument", v + "\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"@"}},
      {"no newline at the end", v, "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"@"}},
      {"one argument", v + " -s\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"-s", "@"}},
      {"two arguments", v + " -s -q\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"-s", "-q", "@"}},
      {"a third argument is ignored", v + " -s -q -z\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps",
       {"-s", "-q", "@"}},
      {"two spaces give an empty first argument", v + "  -s\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps",
       {"", "-s", "@"}},
      {"a trailing space gives one empty argument", v + " \n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps",
       {"", "@"}},
      {"*** before a second argument is passed as it is", v + " *** -q\n", "/mnt/sd/doc/a.txt", "viewer",
       "/mnt/sd/apps", {"***", "-q", "@"}},
      {"*** alone is no argument", v + " ***\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"@"}},
      {"CR LF reads as LF", v + " -s\r\n", "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"-s", "@"}},
      {"CR anywhere is removed", ".txt,/mnt/sd/ap\rps/viewer.gpe -\rs\r\n", "/mnt/sd/doc/a.txt", "viewer",
       "/mnt/sd/apps", {"-s", "@"}},
      {"upper-case line does not match lower-case file", ".TXT,/mnt/sd/apps/viewer.gpe\n", "/mnt/sd/doc/a.txt", "",
       "", {}},
      {"upper-case line matches upper-case file", ".txt,/mnt/sd/apps/other.gpe\n.TXT,/mnt/sd/apps/viewer.gpe\n",
       "/mnt/sd/doc/B.TXT", "viewer", "/mnt/sd/apps", {"@"}},
      {"extension without its dot matches nothing", "txt,/mnt/sd/apps/viewer.gpe\n", "/mnt/sd/doc/a.txt", "", "",
       {}},
      {"upper-case .GPE is no program", "", "/mnt/sd/doc/x.GPE", "", "", {}},
      {"upper-case .GPE goes through the associations", ".GPE,/mnt/sd/apps/viewer.gpe\n", "/mnt/sd/doc/x.GPE",
       "viewer", "/mnt/sd/apps", {"@"}},
      {"first program cannot run, the second does",
       ".txt,/mnt/sd/apps/broken.gpe -a\n.doc,/mnt/sd/apps/viewer.gpe\n.txt,/mnt/sd/apps/other.gpe -b\n",
       "/mnt/sd/doc/a.txt", "other", "/mnt/sd/apps", {"-b", "@"}},
      {"60 lines: the 50th takes no part", sixty, "/mnt/sd/doc/a.txt", "", "", {}},
      {"60 lines: the 49th does", fortyNine, "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"@"}},
      {"no extension never starts anything", ",/mnt/sd/apps/viewer.gpe\nREADME,/mnt/sd/apps/viewer.gpe\n",
       "/mnt/sd/doc/README", "", "", {}},
      {"lines without a comma take a slot and match nothing", "\n.txt /mnt/sd/apps/viewer.gpe\n" + v + " -s\n",
       "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"-s", "@"}},
      {"a '/' in an argument does not move the program's folder", v + " --from=/mnt/sd/games\n",
       "/mnt/sd/doc/a.txt", "viewer", "/mnt/sd/apps", {"--from=/mnt/sd/games", "@"}},
      {"a program word without '/' runs from the start folder", ".txt,local.sh -s\n", "/mnt/sd/doc/a.txt", "local",
       "run", {"-s", "@"}},
      {"a folder that cannot be entered starts no namesake elsewhere", ".txt,/mnt/sd/gone/viewer.gpe\n",
       "/mnt/sd/doc/a.txt", "", "", {}},
      {"an argument too long for its field skips the line",
       v + " " + std::string(50, 'a') + "\n.txt,/mnt/sd/apps/other.gpe " + std::string(49, 'b') + "\n",
       "/mnt/sd/doc/a.txt", "other", "/mnt/sd/apps", {std::string(49, 'b'), "@"}},
  };
  // Each case rewrites extdata.dat before opening, so no case sees another's associations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Associations(c.extdata);
    Outcome o = Open(c.open);
    // When nothing should start, OpenFile must come back and no record may exist.
    if (c.ran.empty()) {
      EXPECT_TRUE(o.returned);
      EXPECT_EQ(o.ran, "");
      continue;
    }
    EXPECT_FALSE(o.returned);
    EXPECT_EQ(o.ran, c.ran);
    // "run" stands for the run folder, resolved through Real; any other folder is a console path
    // turned into a host path.
    EXPECT_EQ(o.cwd, c.folder == "run" ? Real(run_.run) : Host(c.folder));
    std::vector<std::string> want;
    // "@" becomes the opened file's host path, so /mnt/sd/doc/a.txt is expected as Real(root) +
    // "/mnt/sd/doc/a.txt".
    for (const std::string& a : c.args) want.push_back(a == "@" ? Host(c.open) : a);
    EXPECT_EQ(o.args, want);
  }
}

TEST_F(OpenFileEnd, ArgumentZeroIsTheBaseNameAndNoShellSeesTheName) {
  // A name a shell would expand, split or run.
  const std::string doc = "/mnt/sd/doc/it's $HOME; `true` a*.txt";
  harness::WriteFile(run_.root + doc, "x");
  Associations(".txt,/mnt/sd/apps/viewer.gpe -s\n");
  Outcome o = Open(doc);
  ASSERT_EQ(o.ran, "viewer");
  EXPECT_EQ(o.args, (std::vector<std::string>{"-s", Host(doc)}));
  ASSERT_EQ(o.execs.size(), 1u);
  // Trace fields, separated by tabs: the folder entered, the program to run, argument 0 (the base
  // name), then the remaining arguments.
  EXPECT_EQ(o.execs[0], "exec\t" + Host("/mnt/sd/apps") + "\tviewer.gpe\tviewer.gpe\t-s\t" + Host(doc));

  o = Open("/mnt/sd/games/shoot.gpe");
  ASSERT_EQ(o.execs.size(), 1u);
  // A program opened directly gets only argument 0, not its own path.
  EXPECT_EQ(o.execs[0], "exec\t" + Host("/mnt/sd/games") + "\tshoot.gpe\tshoot.gpe");
}

TEST_F(OpenFileEnd, EveryFailedAttemptReturnsToTheStartFolderWithTheSurfacesUsable) {
  // Three .txt lines: a program that is not executable, a folder that does not exist, and a
  // missing file in a folder that does.
  Associations(".txt,/mnt/sd/apps/broken.gpe\n.txt,/mnt/sd/gone/x.gpe\n.txt,/mnt/sd/games/missing.gpe -s\n");
  Outcome o = Open("/mnt/sd/doc/a.txt");
  EXPECT_TRUE(o.returned);  // the child's surfaces survived: no double free
  EXPECT_EQ(o.ran, "");
  // After every failed attempt, the working folder is back at the run folder the child started in.
  EXPECT_EQ(o.cwdAfterReturn, Real(run_.run));
  // broken.gpe and missing.gpe are tried; the folder that is not there is never entered.
  ASSERT_EQ(o.execs.size(), 2u);
  EXPECT_NE(o.execs[0].find("broken.gpe"), std::string::npos);
  EXPECT_NE(o.execs[1].find("missing.gpe"), std::string::npos);

  // A program that cannot run.
  ASSERT_EQ(chmod((run_.root + "/mnt/sd/games/shoot.gpe").c_str(), 0644), 0);
  o = Open("/mnt/sd/games/shoot.gpe");
  EXPECT_TRUE(o.returned);
  EXPECT_EQ(o.cwdAfterReturn, Real(run_.run));
}

// With no associations file, a document starts nothing, yet a program still runs itself.
TEST_F(OpenFileEnd, WithoutAssociationsFileProgramsStillRun) {
  unlink((run_.run + "/extdata.dat").c_str());
  EXPECT_TRUE(Open("/mnt/sd/doc/a.txt").returned);
  EXPECT_EQ(Open("/mnt/sd/games/shoot.gpe").ran, "shoot");
}

TEST_F(OpenFileEnd, LongLinesAreReadInPieces) {
  // 254 bytes a read: the rest of an over-long line is read as a line of its own.
  std::string filler(260, 'z');
  // The first line is 265 bytes before its newline, so it spans two pieces. On the second line,
  // 249 y's, ".txt" and the comma fill exactly 254 bytes, which puts the program path in a later
  // piece.
  Associations(".doc," + filler + "\n" + std::string(254 - 5, 'y') + ".txt,/mnt/sd/apps/viewer.gpe\n");
  Outcome o = Open("/mnt/sd/doc/a.txt");
  EXPECT_TRUE(o.returned);
  // The second piece of a long line starts a line of its own and can match.
  Associations(std::string(254, 'q') + ".txt,/mnt/sd/apps/viewer.gpe\n");
  o = Open("/mnt/sd/doc/a.txt");
  EXPECT_EQ(o.ran, "viewer");
}

// The two names differ only in how many bytes come before the dot, 119 or 120; only the first is
// expected to start the viewer.
TEST_F(OpenFileEnd, ExtensionStartsBefore120Bytes) {
  const std::string early = "/mnt/sd/doc/" + std::string(119, 'e') + ".txt";  // dot at 119
  const std::string late = "/mnt/sd/doc/" + std::string(120, 'l') + ".txt";   // dot at 120
  harness::WriteFile(run_.root + early, "x");
  harness::WriteFile(run_.root + late, "x");
  Associations(".txt,/mnt/sd/apps/viewer.gpe\n");
  EXPECT_EQ(Open(early).ran, "viewer");
  EXPECT_TRUE(Open(late).returned);
}

}  // namespace
