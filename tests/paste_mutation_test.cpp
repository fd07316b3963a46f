// Another program at work while the real program pastes (paste_mutator.c):
// a move deletes its source only when it faithfully copied the very file the
// source's name still holds, and a paste whose source changed under it
// leaves no copy of neither version behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/messages.h"
#include "filer_replay.h"
#include "harness.h"
#include "ops_fixture.h"

namespace {

using opsfix::Msg;
using opsfix::Press;

// The root lists the parent (row 0), /dir (row 1) and a.bin (row 2).
const std::string kOnFile = "-\n" + Press("Down", 2);
std::string Menu(int downs) { return "A\n-\n" + Press("Down", downs) + "B\n- 2\n"; }
// COPY (item 0) or MOVE (item 1) of a.bin, then PASTE in /dir.
std::string PasteScript(bool move) { return kOnFile + Menu(move ? 1 : 0) + Press("Down") + Press("B") + Menu(0); }

class PasteMutation : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef ZENTORA_PASTE_MUTATOR
    GTEST_SKIP() << "the mutator library is built only for this machine";
#endif
    InitMessages();
    // Larger than one buffer of the copy, so an early change lands inside it.
    std::mt19937 gen(17);
    bytes_.resize(1500000);
    for (char& c : bytes_) c = static_cast<char>(gen() % 254 + 1);
  }
  void TearDown() override { Done(); }

  // A fresh tree for one case: /a.bin and an empty /dir.
  void Fresh() {
    Done();
    run_ = harness::Make();
    harness::SetModel(run_, 0);
    harness::MakeDirs(run_.root + "/dir");
    harness::WriteFile(run_.root + "/a.bin", bytes_);
  }
  void Done() {
    if (!run_.dir.empty()) harness::Remove(run_);
    run_ = harness::Run();
  }

  std::vector<std::string> Play(bool move, const std::string& how) {
    harness::WriteFile(run_.run + "/zentora.sav", std::string("\x01\0\0", 3));
    std::vector<std::string> env;
#ifdef ZENTORA_PASTE_MUTATOR
    env.push_back(std::string("LD_PRELOAD=") + ZENTORA_PASTE_MUTATOR);
#endif
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back("ZENTORA_MUTATE=" + how);
    env.push_back("ZENTORA_MUTATE_FILE=" + run_.root + "/a.bin");
    std::vector<std::string> t = harness::Start(run_, PasteScript(move), env);
    EXPECT_EQ(run_.status, 0) << run_.stderrText;
    return t;
  }

  // /dir's entries and their bytes.
  std::map<std::string, std::string> Dir() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(run_.root + "/dir")) {
      out[e.path().filename().string()] = harness::ReadFile(e.path().string());
    }
    return out;
  }
  // The paste's own hidden names left in the root, if any.
  std::string Hidden() {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(run_.root)) {
      std::string name = e.path().filename().string();
      if (name.rfind(".zentora-", 0) == 0) out += name + " ";
    }
    return out;
  }
  static bool Shows(const std::vector<std::string>& t, const std::string& text) {
    for (const std::string& l : harness::Grep(t, "text\t")) {
      if (l.size() > text.size() && l.compare(l.size() - text.size() - 1, std::string::npos, "\t" + text) == 0) {
        return true;
      }
    }
    return false;
  }
  static std::string LastStatus(const std::vector<std::string>& t) {
    std::vector<filer_replay::Page> pages = filer_replay::Pages(t);
    return pages.empty() ? "" : pages.back().status;
  }

  harness::Run run_;
  std::string bytes_;
};

// The source rewritten while it is copied, in every way a program saves:
// whatever happens to its times, neither it nor a copy of either version
// may be lost or left looking complete.
TEST_F(PasteMutation, SourceRewrittenDuringTheCopy) {
  const char* kWays[] = {"inplace", "inplace,keep-times", "truncate", "truncate,keep-times"};
  const char* kWhen[] = {"early", "late"};
  const char* kPath[] = {"", ",no-kernel-copy"};
  for (bool move : {true, false}) {
    for (const char* way : kWays) {
      for (const char* when : kWhen) {
        for (const char* path : kPath) {
          // A copy once through each way of copying is enough.
          if (!move && std::string(way) != "inplace,keep-times") continue;
          const std::string how = std::string(way) + "," + when + path;
          SCOPED_TRACE((move ? "move, " : "copy, ") + how);
          Fresh();
          std::vector<std::string> t = Play(move, how);
          EXPECT_FALSE(filer_replay::Deleted(t, "/a.bin")) << "the source was deleted";
          EXPECT_TRUE(harness::ReadFile(run_.root + "/a.bin") == std::string(bytes_.size(), 'N'))
              << "the source does not hold what the other program wrote";
          EXPECT_TRUE(Dir().empty()) << "a copy or a temporary file was left: " << Dir().begin()->first;
          EXPECT_TRUE(Shows(t, Msg(1, move ? MsgCantMove : MsgCantCopy)));
          EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, move ? MsgMove : MsgCopy)), std::string::npos)
              << "the clipboard no longer holds the source: " << LastStatus(t);
        }
      }
    }
  }
}

// The rename that gives the copy its name, misbehaving: a move deletes its
// source only once the name holds the very file written; otherwise nothing
// more is touched.
TEST_F(PasteMutation, FinalNameDoesNotHoldTheCopy) {
  struct Case {
    const char* how;
    std::map<std::string, std::string> dir;  // /dir afterwards; "*" is the temporary file
  };
  const std::string copy = bytes_;
  const Case cases[] = {
      {"rename-lies", {{"*", copy}}},
      {"rename-replaced", {{"a.bin", std::string(copy.size(), 'O')}}},
      {"rename-lies,no-kernel-copy", {{"*", copy}}},
  };
  for (const Case& c : cases) {
    for (bool move : {true, false}) {
      SCOPED_TRACE(std::string(move ? "move, " : "copy, ") + c.how);
      Fresh();
      std::vector<std::string> t = Play(move, c.how);
      EXPECT_TRUE(harness::Grep(t, "unlink\t").empty()) << "something was deleted";
      EXPECT_TRUE(harness::ReadFile(run_.root + "/a.bin") == bytes_);
      std::map<std::string, std::string> dir = Dir();
      ASSERT_EQ(dir.size(), c.dir.size());
      for (const auto& [name, bytes] : c.dir) {
        auto it = name == "*" ? dir.begin() : dir.find(name);
        ASSERT_NE(it, dir.end()) << name;
        if (name == "*") {
          EXPECT_EQ(it->first.rfind(".zentora-paste-", 0), 0u) << it->first;
        }
        EXPECT_TRUE(it->second == bytes) << it->first;
      }
      EXPECT_TRUE(Shows(t, Msg(1, move ? MsgCantMove : MsgCantCopy)));
    }
  }
}

// Left alone, through both ways of copying, the same pastes work: the
// library itself changes nothing.
TEST_F(PasteMutation, UnchangedSourceIsMovedAndCopied) {
  // Also where the destination numbers each name of a file apart (FUSE),
  // where no lease is had, and on a coarse clock.
  for (const char* how : {"", "no-kernel-copy", "link-numbering", "no-lease,coarse-times",
                          "link-numbering,no-lease,coarse-times"}) {
    for (bool move : {true, false}) {
      SCOPED_TRACE(std::string(move ? "move, " : "copy, ") + how);
      Fresh();
      std::vector<std::string> t = Play(move, how);
      EXPECT_TRUE(harness::ReadFile(run_.root + "/dir/a.bin") == bytes_);
      EXPECT_EQ(Dir().size(), 1u);
      struct stat st;
      EXPECT_EQ(lstat((run_.root + "/a.bin").c_str(), &st) == 0, !move);
      EXPECT_EQ(filer_replay::Deleted(t, "/a.bin"), move);
      EXPECT_EQ(Hidden(), "") << "a name was left beside the source";
    }
  }
}

// On a clock too coarse to show the rewrite (its times put back as well), a
// move still keeps a source rewritten during the copy: its lease breaks, or,
// where the file system gives none, its bytes differ from the copy's. No
// copy is left either, even where names report inode numbers of their own.
TEST_F(PasteMutation, RewriteOnACoarseClockKeepsTheSource) {
  for (const char* way : {"inplace", "truncate"}) {
    for (const char* when : {"early", "late"}) {
      for (const char* lease : {"", ",no-lease", ",no-lease,link-numbering"}) {
        const std::string how = std::string(way) + ",keep-times,coarse-times," + when + lease;
        SCOPED_TRACE(how);
        Fresh();
        std::vector<std::string> t = Play(true, how);
        EXPECT_FALSE(filer_replay::Deleted(t, "/a.bin")) << "the source was deleted";
        EXPECT_TRUE(harness::ReadFile(run_.root + "/a.bin") == std::string(bytes_.size(), 'N'))
            << "the source does not hold what the other program wrote";
        EXPECT_TRUE(Dir().empty()) << "a copy or a temporary file was left: " << Dir().begin()->first;
        EXPECT_TRUE(Shows(t, Msg(1, MsgCantMove)));
      }
    }
  }
}

// Another program writing at the move's last instant, or holding the source
// open for writing all along: the move never deletes a source that may hold
// bytes the copy lacks. Where the writer already had it open, the read lease
// is refused and nothing is copied; where no lease is had, the source's
// name is taken away before its bytes are compared with the copy's.
TEST_F(PasteMutation, WriterAtTheLastInstantKeepsTheSource) {
  std::string tail = bytes_;
  tail.replace(tail.size() - 100, 16, std::string(16, 'N'));
  const std::string all(bytes_.size(), 'N');
  struct Case {
    const char* how;
    const std::string* source;  // what the source holds afterwards
  };
  const Case cases[] = {
      {"inplace,at-unlink", &all},
      {"inplace,at-unlink,no-lease", &all},
      {"tail,at-unlink,no-lease,keep-times,coarse-times", &tail},
      // Only a comparison of every byte sees a change this close to the end.
      {"tail,inplace,late,no-lease,keep-times,coarse-times", &tail},
      {"hold", &bytes_},
      {"hold,at-unlink", &bytes_},
      {"hold,at-unlink,no-lease", &all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Fresh();
    std::vector<std::string> t = Play(true, c.how);
    EXPECT_FALSE(filer_replay::Deleted(t, "/a.bin")) << "the source was deleted";
    EXPECT_TRUE(harness::ReadFile(run_.root + "/a.bin") == *c.source) << "the source does not hold what was written";
    EXPECT_TRUE(Dir().empty()) << "a copy or a temporary file was left: " << Dir().begin()->first;
    EXPECT_EQ(Hidden(), "") << "a name was left beside the source";
    EXPECT_TRUE(Shows(t, Msg(1, MsgCantMove)));
    EXPECT_NE(LastStatus(t).find("MODE:" + Msg(1, MsgMove)), std::string::npos)
        << "the clipboard no longer holds the source: " << LastStatus(t);
  }
}

}  // namespace
