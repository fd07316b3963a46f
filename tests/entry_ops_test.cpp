// Rename, delete and make directory on a generated tree, driven by pad
// scripts through the editor and the dialog.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "filer/entry_ops.h"
#include "ops_fixture.h"

namespace {

using opsfix::kCharset;
using opsfix::Press;
using opsfix::Type;

using opsfix::BlockY;
using opsfix::Msg;

// As the editor tests show, A alone cancels, and B alone confirms with an empty name (or answers
// no in the dialog).
const std::string kCancel = Press("A");
const std::string kEmpty = Press("B");

// The tree holds two plain files, a folder with one file, an empty folder, a dangling link and a
// mode-0 file, so each operation can be tried against every kind of existing name.
class EntryOps : public opsfix::OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    Put("/mnt/sd/a.txt", "alpha");
    Put("/mnt/sd/b.txt", "bravo");
    Put("/mnt/sd/full/inside.txt", "kept");
    harness::MakeDirs(Host("/mnt/sd/empty"));
    ASSERT_EQ(symlink("nowhere", Host("/mnt/sd/dangling").c_str()), 0);
    Put("/mnt/sd/locked", "secret");
    ASSERT_EQ(chmod(Host("/mnt/sd/locked").c_str(), 0), 0);
  }

  // A COPY source on the clipboard, which every operation here forgets.
  void HoldCopySource() {
    App.ClipboardMode = kClipCopy;
    snprintf(App.ClipboardPath, kPathBuf, "/mnt/sd/a.txt");
  }

  // Run queues the script, clears the trace and runs f guarded, then checks three things: no input
  // was read past the script, the clipboard is empty, and the trace holds exactly one 2000 ms
  // delay.
  template <typename F>
  std::vector<std::string> Run(const std::string& script, F f) {
    HoldCopySource();
    Pad(script);
    ClearTrace();
    opsfix::Guarded(f);
    EXPECT_FALSE(ReadPastScript());
    EXPECT_EQ(App.ClipboardMode, kClipEmpty);
    std::vector<std::string> t = Trace();
    // The result stays for two seconds.
    std::vector<std::string> delays = harness::Grep(t, "delay\t");
    EXPECT_EQ(delays, std::vector<std::string>{"delay\t2000"});
    return t;
  }
  std::vector<std::string> Rename(const std::string& script, const std::string& path) {
    return Run(script, [&] { RenameEntry(kAnchor, path.c_str()); });
  }
  std::vector<std::string> Delete(const std::string& script, const std::string& path, bool dir) {
    return Run(script, [&] { DeleteEntry(kAnchor, path.c_str(), dir); });
  }
  std::vector<std::string> MakeDir(const std::string& script) {
    return Run(script, [&] { MakeDirectory(kAnchor); });
  }
  // The texts drawn at x 30 on a block row between the last two frames: the
  // result, after the editor or the dialog closed (the editor draws its
  // characters at x 30 too).
  std::vector<std::string> Row(const std::vector<std::string>& t, int row) {
    // This keeps the indexes of the last two "flip" lines; for example, with flips at 10, 25 and
    // 40 it takes t[25..40), the final frame's drawing. With fewer than two flips, before stays 0.
    size_t last = 0, before = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == "flip") {
        before = last;
        last = i;
      }
    }
    std::vector<std::string> result(t.begin() + static_cast<long>(before), t.begin() + static_cast<long>(last));
    return harness::TextsAt(result, 30, BlockY(kAnchor, row));
  }
  // The question row is searched over the whole trace, not just the last frame.
  std::vector<std::string> Question(const std::vector<std::string>& t) {
    return harness::TextsAt(t, 30, BlockY(kAnchor, 1));
  }

  static constexpr int kAnchor = 5;
};

struct RenameCase {
  const char* name;
  std::string script;
  const char* from;
  int message;
  const char* newPath;  // where from's bytes are afterwards
};

// Refused renames must leave the snapshot unchanged; a successful one must remove the source key
// and put its contents under newPath. The "inner blank" case expects the new name in /mnt/sd, not
// in the source's own folder.
TEST_F(EntryOps, Rename) {
  const RenameCase cases[] = {
      {"empty name", kEmpty, "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"cancelled", kCancel, "/mnt/sd/a.txt", MsgCanceled, "/mnt/sd/a.txt"},
      {"onto an existing file", Type("b.txt"), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"onto a folder", Type("empty"), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"onto a dangling link", Type("dangling"), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"onto an unreadable file", Type("locked"), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"to .", Type("."), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"to ..", Type(".."), "/mnt/sd/a.txt", MsgCantRename, "/mnt/sd/a.txt"},
      {"a file", Type("new.txt"), "/mnt/sd/a.txt", MsgRenamed, "/mnt/sd/new.txt"},
      {"a leading dot is allowed", Type(".hidden"), "/mnt/sd/b.txt", MsgRenamed, "/mnt/sd/.hidden"},
      {"inner blank", Type("x y"), "/mnt/sd/full/inside.txt", MsgRenamed, "/mnt/sd/x y"},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = Rename(c.script, c.from);
    EXPECT_EQ(Row(t, 2), std::vector<std::string>{Msg(1, c.message)});
    opsfix::Tree after = opsfix::Snapshot(root_);
    if (c.message != MsgRenamed) {
      EXPECT_EQ(after, before);
      continue;
    }
    // The source's key must be gone and the target must hold the source's contents; once both keys
    // are dropped, the rest of the tree must match.
    std::string fromRel = std::string(c.from).substr(0), toRel = c.newPath;
    EXPECT_EQ(after.count(fromRel), 0u);
    EXPECT_EQ(after[toRel], before[fromRel]);
    after.erase(toRel);
    before.erase(fromRel);
    EXPECT_EQ(after, before);
  }
}

TEST_F(EntryOps, RenameAFolderKeepsItsContents) {
  Rename(Type("moved"), "/mnt/sd/full");
  EXPECT_EQ(Get("/mnt/sd/moved/inside.txt"), "kept");
  EXPECT_FALSE(Exists("/mnt/sd/full"));
}

struct DeleteCase {
  const char* name;
  std::string script;
  const char* path;
  bool dir;
  int message;
  int row;
  bool gone;
};

// A reply to the question lands on row 2 when the dialog is cancelled or answered no, and on row 3
// after a yes. Up or Down moves the cursor to yes. A non-empty folder and a missing file both
// report an error and change nothing.
TEST_F(EntryOps, Delete) {
  const DeleteCase cases[] = {
      {"B at once answers no", Press("B"), "/mnt/sd/a.txt", false, MsgCanceled, 2, false},
      {"cancelled with A", "Up\n-\nA\n-\n", "/mnt/sd/a.txt", false, MsgCanceled, 2, false},
      {"a non-empty folder", "Up\n-\nB\n-\n", "/mnt/sd/full", true, MsgDeleteError, 3, false},
      {"a file", "Up\n-\nB\n-\n", "/mnt/sd/a.txt", false, MsgDeleted, 3, true},
      {"an empty folder", "Down\n-\nB\n-\n", "/mnt/sd/empty", true, MsgDeleted, 3, true},
      {"a dangling link goes, not its target", "Up\n-\nB\n-\n", "/mnt/sd/dangling", false, MsgDeleted, 3, true},
      {"a file that is gone already", "Up\n-\nB\n-\n", "/mnt/sd/missing", false, MsgDeleteError, 3, false},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = Delete(c.script, c.path, c.dir);
    EXPECT_EQ(Question(t), std::vector<std::string>{Msg(1, MsgDeleteAsk)});
    EXPECT_EQ(Row(t, c.row), std::vector<std::string>{Msg(1, c.message)});
    opsfix::Tree after = opsfix::Snapshot(root_);
    if (!c.gone) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_FALSE(Exists(c.path));
    before.erase(c.path);
    EXPECT_EQ(after, before);
  }
  // After every case the non-empty folder's file is still intact.
  EXPECT_EQ(Get("/mnt/sd/full/inside.txt"), "kept");
}

// Setting ZENTORA_SHOTS adds a "shot" line that saves the question screen; App.Language decides
// the language of both the question and the reply.
TEST_F(EntryOps, DeleteQuestionInBothLanguages) {
  const char* dir = getenv("ZENTORA_SHOTS");
  for (int language = 0; language <= 1; ++language) {
    App.Language = language;
    std::string script = "Up\n-\n";
    if (dir != nullptr) script += std::string("shot ") + dir + "/delete-" + std::to_string(language) + ".bmp\n";
    std::vector<std::string> t = Delete(script + Press("A"), "/mnt/sd/b.txt", false);
    EXPECT_EQ(Question(t), std::vector<std::string>{Msg(language, MsgDeleteAsk)});
    EXPECT_EQ(Row(t, 2), std::vector<std::string>{Msg(language, MsgCanceled)});
  }
  EXPECT_EQ(Get("/mnt/sd/b.txt"), "bravo");
}

struct MakeDirCase {
  const char* name;
  std::string script;
  int message;
  const char* created;  // or nullptr
};

// Empty, "." and ".." are refused, along with any name that begins with "..", and any existing
// name, including a dangling link.
TEST_F(EntryOps, MakeDirectory) {
  const MakeDirCase cases[] = {
      {"empty name", kEmpty, MsgMakeDirError, nullptr},
      {"cancelled", kCancel, MsgCanceled, nullptr},
      {".", Type("."), MsgMakeDirError, nullptr},
      {"..", Type(".."), MsgMakeDirError, nullptr},
      // Creatable, so an error proves that no mkdir was tried.
      {"..x begins with ..", Type("..x"), MsgMakeDirError, nullptr},
      {"an existing folder", Type("empty"), MsgMakeDirError, nullptr},
      {"an existing file", Type("b.txt"), MsgMakeDirError, nullptr},
      {"a dangling link", Type("dangling"), MsgMakeDirError, nullptr},
      {"a new name", Type("new"), MsgMakeDirDone, "/mnt/sd/new"},
      {"one dot in front is fine", Type(".x"), MsgMakeDirDone, "/mnt/sd/.x"},
  };
  for (const MakeDirCase& c : cases) {
    SCOPED_TRACE(c.name);
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = MakeDir(c.script);
    EXPECT_EQ(Row(t, 2), std::vector<std::string>{Msg(1, c.message)});
    opsfix::Tree after = opsfix::Snapshot(root_);
    if (c.created == nullptr) {
      EXPECT_EQ(after, before);
      continue;
    }
    struct stat st;
    // lstat checks that the new entry is itself a directory, not a link to one.
    ASSERT_EQ(lstat(Host(c.created).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    after.erase(c.created);
    EXPECT_EQ(after, before);
  }
  // Refusing to make "dangling" must not create its target "nowhere" either.
  EXPECT_FALSE(Exists("/mnt/sd/nowhere"));
}

// The listing keeps paths of at most 127 bytes: what would be longer is not
// made at all, or it could never be reached again.
TEST_F(EntryOps, ResultLongerThanTheListingKeeps) {
  // "/mnt/sd/" + 116 + "/" is 125 bytes: two-letter names fit, three do not.
  const std::string deep = "/mnt/sd/" + std::string(116, 'd');
  // "/mnt/sd/" (8) + 116 = 124 bytes, plus "/" makes 125.
  Put(deep + "/f", "deep file");
  SetDir(deep);
  struct Case {
    const char* name;
    bool rename;  // else make dir
    const char* typed;
    int message;
  };
  const Case cases[] = {
      {"rename to 128 bytes", true, "abc", MsgCantRename},
      {"make dir of 128 bytes", false, "abc", MsgMakeDirError},
      {"rename to 127 bytes", true, "ab", MsgRenamed},
      {"make dir of 127 bytes", false, "cd", MsgMakeDirDone},
  };
  std::string file = deep + "/f";
  // The cases run in order: both refusals come first, then the rename moves the file to "ab"
  // (tracked through file), and then "cd" is made next to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opsfix::Tree before = opsfix::Snapshot(root_);
    std::vector<std::string> t = c.rename ? Rename(Type(c.typed), file) : MakeDir(Type(c.typed));
    EXPECT_EQ(Row(t, 2), std::vector<std::string>{Msg(1, c.message)});
    std::string made = deep + "/" + c.typed;
    // This confirms the arithmetic: 125 + 2 = 127 bytes and 125 + 3 = 128 bytes.
    ASSERT_EQ(made.size(), strlen(c.typed) == 2 ? 127u : 128u);
    if (c.message == MsgCantRename || c.message == MsgMakeDirError) {
      EXPECT_EQ(opsfix::Snapshot(root_), before);
    } else {
      EXPECT_TRUE(Exists(made));
      if (c.rename) file = made;
    }
  }
  EXPECT_EQ(Get(deep + "/ab"), "deep file");
}

// At the root the new folder is expected at "/top".
TEST_F(EntryOps, MakeDirectoryAtTheRoot) {
  SetDir("/");
  MakeDir(Type("top"));
  EXPECT_TRUE(Exists("/top"));
}

}  // namespace
