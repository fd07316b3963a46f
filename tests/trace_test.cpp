// The trace is one line per event, whatever bytes a name holds: names with a
// newline, a tab, a backslash or other control bytes are written escaped and
// read back to the very path that changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "filer_replay.h"
#include "harness.h"
#include "ops_fixture.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace {

using filer_replay::Split;
using opsfix::Press;
using opsfix::Type;

// Fields each kind of line has (exec: at least this many).
int FieldsOf(const std::string& what) {
  static const std::pair<const char*, int> kKinds[] = {
      {"text", 4}, {"flip", 1}, {"delay", 2}, {"skin", 2},  {"save", 4},  {"shot", 2},   {"exit", 2},
      {"exec", 4}, {"png", 3}, {"unlink", 2}, {"rmdir", 2}, {"mkdir", 2}, {"rename", 3}, {"link", 3},
  };
  for (const auto& k : kKinds) {
    if (what == k.first) return k.second;
  }
  return -1;
}

// Every line is one whole event: a known kind with its fields.
void ExpectWholeLines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    std::vector<std::string> f = Split(l);
    int want = FieldsOf(f[0]);
    ASSERT_GT(want, 0) << "not an event: " << l;
    if (f[0] == "exec") {
      EXPECT_GE(static_cast<int>(f.size()), want) << l;
    } else {
      EXPECT_EQ(static_cast<int>(f.size()), want) << l;
    }
  }
}

// A storage change as read back from the trace: kind and unescaped paths.
struct Change {
  std::string what, a, b;
  bool operator==(const Change& o) const { return what == o.what && a == o.a && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.what << " [" << c.a << "] [" << c.b << "]"; }

std::vector<Change> Changes(const std::vector<std::string>& lines) {
  static const std::set<std::string> kStorage = {"unlink", "rmdir", "mkdir", "rename", "link"};
  std::vector<Change> out;
  for (const std::string& l : lines) {
    std::vector<std::string> f = Split(l);
    if (kStorage.count(f[0]) == 0) continue;
    Change c{f[0], harness::Unescape(f[1]), f.size() > 2 ? harness::Unescape(f[2]) : ""};
    out.push_back(c);
  }
  return out;
}

// Names a file system takes that a raw trace line could not carry.
const char* const kHostile[] = {
    "two\nlines.txt", "tab\there", "back\\slash", "ctl\x01\x1f\x7f", "looks\\x41like", "cr\r\xe6\x97\xa5",
};

class TraceLines : public opsfix::OpsTest {};

// Each traced call of the platform layer: one line, read back exactly.
TEST_F(TraceLines, EveryChangeIsOneLineReadBackExactly) {
  std::vector<Change> want;
  harness::MakeDirs(Host("/d"));
  for (const char* n : kHostile) {
    const std::string p = std::string("/d/") + n;
    Put(p, "x");
    ASSERT_EQ(plat::Rename(p.c_str(), (p + "1").c_str()), 0) << n;
    ASSERT_EQ(plat::RenameNoReplace((p + "1").c_str(), (p + "2").c_str()), 0) << n;
    ASSERT_EQ(plat::Link((p + "2").c_str(), p.c_str()), 0) << n;
    ASSERT_EQ(plat::Unlink((p + "2").c_str()), 0) << n;
    ASSERT_EQ(plat::Mkdir((p + "D").c_str(), 0755), 0) << n;
    ASSERT_EQ(plat::Rmdir((p + "D").c_str()), 0) << n;
    want.push_back({"rename", p, p + "1"});
    want.push_back({"rename", p + "1", p + "2"});
    want.push_back({"link", p + "2", p});
    want.push_back({"unlink", p + "2", ""});
    want.push_back({"mkdir", p + "D", ""});
    want.push_back({"rmdir", p + "D", ""});
  }
  std::vector<std::string> lines = Trace();
  ExpectWholeLines(lines);
  EXPECT_EQ(Changes(lines), want);
  EXPECT_EQ(lines.size(), want.size());
}

// exec (its folder, program and arguments) and shot lines escape too.
TEST_F(TraceLines, ExecAndShotLinesEscapeTheirNames) {
  const std::string prog = std::string("/d/no\nsuch\tprogram");
  std::string arg0 = "no\nsuch", arg1 = "-x\t\\y";
  char* argv[] = {&arg0[0], &arg1[0], nullptr};
  EXPECT_EQ(plat::Exec(prog.c_str(), argv), -1);  // nothing there: it comes back
  const std::string shot = run_.dir + "/shot\n1.bmp";
  plat::WriteShot(shot.c_str());
  std::vector<std::string> lines = Trace();
  ASSERT_EQ(lines.size(), 2u);
  ExpectWholeLines(lines);
  std::vector<std::string> e = Split(lines[0]);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0], "exec");
  EXPECT_EQ(harness::Unescape(e[2]), Host(prog));
  EXPECT_EQ(harness::Unescape(e[3]), arg0);
  EXPECT_EQ(harness::Unescape(e[4]), arg1);
  std::vector<std::string> s = Split(lines[1]);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(harness::Unescape(s[1]), shot);
}

// Through the real program: a rename, a delete and a move of such names.
TEST(TraceReplay, OperationsOnNamesWithControlBytes) {
  const std::string paste = ".zentora-paste-";
  struct Case {
    const char* what;
    std::string file;  // in the root, beside /dir
    std::string script;
    std::vector<Change> changes;  // "*": the paste's temporary name; "aside": the move's name for its source
  };
  // Rows: the parent, /dir, the file. Menu items on a file: COPY, MOVE, RENAME, DELETE.
  auto menu = [](int downs) { return "A\n-\n" + Press("Down", downs) + "B\n- 2\n"; };
  const std::string onFile = "-\n" + Press("Down", 2);
  const Case cases[] = {
      {"rename", "two\nlines.txt", onFile + menu(2) + Type("ab"), {{"rename", "/two\nlines.txt", "/ab"}}},
      {"delete", "tab\there.txt", onFile + menu(3) + "Up\n-\nB\n-\n", {{"unlink", "/tab\there.txt", ""}}},
      {"move", "back\\slash\x01.txt", onFile + menu(1) + "Down\n-\nB\n-\n" + menu(0),
       {{"rename", "*", "/dir/back\\slash\x01.txt"},
        {"rename", "/back\\slash\x01.txt", "aside"},
        {"unlink", "aside", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Run run = harness::Make();
    harness::SetModel(run, 0);
    harness::MakeDirs(run.root + "/dir");
    harness::WriteFile(run.root + "/" + c.file, "x");
    harness::WriteFile(run.run + "/zentora.sav", std::string("\1\0\0", 3));
    std::vector<std::string> lines = harness::Start(run, c.script);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    ExpectWholeLines(lines);
    std::vector<Change> got = Changes(lines);
    ASSERT_EQ(got.size(), c.changes.size()) << testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) {
      Change want = c.changes[i];
      if (want.a == "*") {
        EXPECT_NE(got[i].a.find(paste), std::string::npos) << got[i];
        want.a = got[i].a;
      }
      // Put aside in the source's folder, under a hidden name of its own.
      for (std::string* field : {&want.a, &want.b}) {
        if (*field != "aside") continue;
        const std::string& name = field == &want.a ? got[i].a : got[i].b;
        EXPECT_EQ(name.rfind("/.zentora-move-", 0), 0u) << got[i];
        *field = name;
      }
      EXPECT_EQ(got[i], want);
    }
    // The trace tells the truth about the tree: the source is gone.
    struct stat st;
    EXPECT_NE(lstat((run.root + "/" + c.file).c_str(), &st), 0);
    harness::Remove(run);
  }
}

// A trace that is a FIFO: with no reader the program starts all the same
// (a line says there is no trace); with a reader, the trace goes to it.
TEST(TraceFifo, OpenedWithoutWaitingForAReader) {
  for (bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader" : "no reader");
    harness::Run run = harness::Make();
    run.timeoutMs = 30000;
    const std::string fifo = run.dir + "/trace.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The test's reader holds both ends, so its reads never see the end of
    // the FIFO; it drains it until the program is done.
    std::string got;
    std::atomic<bool> done(false);
    int fd = reader ? open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
    std::thread drain([&] {
      char buf[4096];
      while (fd >= 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
          got.append(buf, n);
        } else if (done) {
          break;
        } else {
          usleep(1000);
        }
      }
    });
    harness::Start(run, "-\n", {"ZENTORA_TRACE=" + fifo});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    done = true;
    drain.join();
    if (fd >= 0) close(fd);
    if (reader) {
      EXPECT_NE(got.find("save\t"), std::string::npos) << got.substr(0, 200);
    } else {
      EXPECT_NE(run.stderrText.find("FIFO with no reader"), std::string::npos) << run.stderrText;
    }
    harness::Remove(run);
  }
}

}  // namespace
