// Program discovery on generated trees, run in-process under a temporary root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <string.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/context.h"
#include "harness.h"
#include "launcher/program_scan.h"
#include "platform/platform.h"

namespace {

void SetRoot(const std::string& root) {
  std::string a0 = "zentora", a1 = "--root", a2 = root;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  ASSERT_EQ(plat::Init(3, argv), -1);
}

class ProgramScan : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = harness::Make();
    SetRoot(run_.root);
  }
  void TearDown() override {
    SetRoot("/");  // the console itself: no prefix for later tests
    harness::Remove(run_);
  }
  // Scans console path dir the way the launcher does and returns the list.
  std::vector<std::string> Scan(const std::string& dir) {
    char buf[kPathBuf];
    memset(buf, 'Z', sizeof buf);
    snprintf(buf, sizeof buf, "%s", dir.c_str());
    App.FileScanCount = 0;
    ScanPrograms(buf);
    std::vector<std::string> out;
    for (int i = 0; i < App.FileScanCount; ++i) out.push_back(App.FileScanTable[i]);
    return out;
  }
  void Put(const std::string& consolePath) { harness::WriteFile(run_.root + consolePath, "x"); }
  void Link(const std::string& target, const std::string& consolePath) {
    ASSERT_EQ(symlink(target.c_str(), (run_.root + consolePath).c_str()), 0) << consolePath;
  }
  harness::Run run_;
};

// The order the tree's folders hand out their entries, depth first, every
// program kept: what the list must follow.
void Walk(const std::string& host, const std::string& console, std::vector<std::string>* out) {
  DIR* d = opendir(host.c_str());
  ASSERT_NE(d, nullptr) << host;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    ASSERT_EQ(stat((host + "/" + n).c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      Walk(host + "/" + n, console + "/" + n, out);
    } else if (n.size() >= 4 && (n.compare(n.size() - 4, 4, ".gpe") == 0 || n.compare(n.size() - 4, 4, ".gpu") == 0)) {
      out->push_back(console + "/" + n);
    }
  }
  closedir(d);
}

TEST_F(ProgramScan, ListsLowerCaseProgramsOnlyDepthFirstInDirectoryOrder) {
  for (const char* p : {"/mnt/sd/a.gpe", "/mnt/sd/sub/b.gpu", "/mnt/sd/sub/c.GPE", "/mnt/sd/d.gpe.txt",
                        "/mnt/sd/x.gpe/inner.gpu", "/mnt/sd/.gpe", "/mnt/sd/gpe", "/mnt/sd/pe",
                        "/mnt/sd/e.Gpu", "/mnt/sd/sub/deeper/f.gpe", "/mnt/sd/.hidden/g.gpe",
                        "/mnt/sd/sub/h.gpe", "/mnt/sd/z.gpe", "/mnt/sd/..gpe", "/mnt/sd/.../k.gpu"}) {
    Put(p);
  }
  std::vector<std::string> got = Scan("/mnt/sd");
  std::set<std::string> want = {"/mnt/sd/a.gpe",   "/mnt/sd/sub/b.gpu",        "/mnt/sd/x.gpe/inner.gpu",
                                "/mnt/sd/.gpe",    "/mnt/sd/sub/deeper/f.gpe", "/mnt/sd/.hidden/g.gpe",
                                "/mnt/sd/sub/h.gpe", "/mnt/sd/z.gpe",           "/mnt/sd/..gpe",
                                "/mnt/sd/.../k.gpu"};
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want);
  EXPECT_EQ(got.size(), want.size()) << "a program listed twice";
  // The folder named x.gpe is searched, never listed itself.
  for (const std::string& p : got) EXPECT_NE(p, "/mnt/sd/x.gpe");

  std::vector<std::string> order;
  Walk(run_.root + "/mnt/sd", "/mnt/sd", &order);
  EXPECT_EQ(got, order);
}

TEST_F(ProgramScan, EmptyOrMissingRootGivesNothing) {
  harness::MakeDirs(run_.root + "/mnt/sd");
  EXPECT_TRUE(Scan("/mnt/sd").empty());
  EXPECT_TRUE(Scan("/mnt/nand").empty());
  // A plain file where the root should be is no folder either.
  Put("/usr/games");
  EXPECT_TRUE(Scan("/usr/games").empty());
}

TEST_F(ProgramScan, KeepsTheFirst256Found) {
  // 300 programs in 12 folders of 25.
  for (int d = 0; d < 12; ++d) {
    for (int i = 0; i < 25; ++i) Put("/mnt/sd/d" + std::to_string(d) + "/p" + std::to_string(i) + ".gpe");
  }
  std::vector<std::string> got = Scan("/mnt/sd");
  ASSERT_EQ(App.FileScanCount, kProgramMax);
  std::vector<std::string> order;
  Walk(run_.root + "/mnt/sd", "/mnt/sd", &order);
  ASSERT_EQ(order.size(), 300u);
  order.resize(kProgramMax);
  EXPECT_EQ(got, order);
  // The slots past the limit are left alone.
  App.FileScanTable[kProgramMax][0] = '\0';
  Scan("/mnt/sd");
  EXPECT_STREQ(App.FileScanTable[kProgramMax], "");
}

TEST_F(ProgramScan, LinkCyclesAreCutAndOtherLinksFollowed) {
  Put("/mnt/sd/top.gpe");
  Put("/mnt/sd/a/b/deep.gpu");
  Put("/mnt/nand/games/far.gpe");
  Put("/mnt/nand/tool.gpe");
  Link("..", "/mnt/sd/a/b/up");           // back to a: a cycle
  Link("../..", "/mnt/sd/a/b/top");       // back to the root itself
  Link(".", "/mnt/sd/a/self");            // itself
  Link("../nand/games", "/mnt/sd/games"); // elsewhere: followed
  Link("../nand/tool.gpe", "/mnt/sd/tool.gpe");  // a link to a program is a program
  Link("nowhere.gpe", "/mnt/sd/dangling.gpe");   // names nothing: cannot run
  std::vector<std::string> got = Scan("/mnt/sd");
  std::set<std::string> want = {"/mnt/sd/top.gpe", "/mnt/sd/a/b/deep.gpu", "/mnt/sd/games/far.gpe",
                                "/mnt/sd/tool.gpe"};
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want);
  EXPECT_EQ(got.size(), want.size());
}

TEST_F(ProgramScan, PathsThatDoNotFitAreSkipped) {
  // "/mnt/sd/" is 8 bytes: a 119-byte name makes a 127-byte path, the most a slot holds.
  std::string fits = "/mnt/sd/" + std::string(115, 'f') + ".gpe";
  std::string tooLong = "/mnt/sd/" + std::string(116, 'g') + ".gpe";
  ASSERT_EQ(fits.size(), 127u);
  Put(fits);
  Put(tooLong);
  // Folders nested until the 500-byte buffer cannot hold the next name.
  std::string deep = "/mnt/sd";
  while (deep.size() < 400) deep += "/" + std::string(50, 'd');
  Put(deep + "/" + std::string(120, 'n') + ".gpe");  // beyond the buffer
  Put(deep + "/" + std::string(120, 'q') + "/y.gpe");  // a folder beyond the buffer: never opened
  Put(deep + "/x.gpe");                              // fits the buffer, not a slot
  Put("/mnt/sd/last.gpu");
  std::vector<std::string> got = Scan("/mnt/sd");
  std::set<std::string> want = {fits, "/mnt/sd/last.gpu"};
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want);
}

// Folders are read many entries at a time: one whose entries fill the
// reading buffer several times over, names of every length among them, and
// folders nested deeper than the levels read that way.
TEST_F(ProgramScan, LargeAndDeepFoldersListEveryProgramInOrder) {
  const std::string big = run_.root + "/mnt/sd/big/";
  harness::MakeDirs(big);
  for (int i = 0; i < 400; ++i) {
    std::ofstream(big + std::to_string(i) + std::string(i % 90, 'n') + (i % 3 == 0 ? ".gpe" : ".txt")) << "x";
  }
  std::string deep = run_.root + "/mnt/sd/deep";
  for (int d = 0; d < 14; ++d) deep += "/l" + std::to_string(d);
  harness::MakeDirs(deep);
  for (int d = 13; d >= 0; --d) {
    std::ofstream(deep + "/p" + std::to_string(d) + ".gpu") << "x";
    std::ofstream(deep + "/q" + std::to_string(d) + ".txt") << "x";
    deep.resize(deep.rfind('/'));
  }
  std::vector<std::string> got = Scan("/mnt/sd");
  std::vector<std::string> order;
  Walk(run_.root + "/mnt/sd", "/mnt/sd", &order);
  ASSERT_EQ(order.size(), 134u + 14u);
  EXPECT_EQ(got, order);
}

// A link to a folder met after programs were listed: the list is what a scan
// that knew every folder from the start gives, each program once.
TEST_F(ProgramScan, ALinkMetLateListsEachProgramOnceInOrder) {
  const int kFolders = 20;
  for (int i = 0; i < kFolders; ++i) Put("/mnt/sd/f" + std::to_string(i) + "/p" + std::to_string(i) + ".gpe");
  harness::MakeDirs(run_.root + "/mnt/sd/link0");
  Link("../f0", "/mnt/sd/link0/to");
  // The folder holding the link must not come first.
  auto rootOrder = [&] {
    std::vector<std::string> names;
    DIR* d = opendir((run_.root + "/mnt/sd").c_str());
    while (dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    return names;
  };
  std::string linkDir = "link0";
  for (int k = 1; rootOrder().front() == linkDir && k < 50; ++k) {
    std::string next = "link" + std::to_string(k);
    ASSERT_EQ(rename((run_.root + "/mnt/sd/" + linkDir).c_str(), (run_.root + "/mnt/sd/" + next).c_str()), 0);
    linkDir = next;
  }
  ASSERT_NE(rootOrder().front(), linkDir);
  std::vector<std::string> want;
  bool f0Listed = false;
  for (const std::string& n : rootOrder()) {
    if (n == linkDir) {
      if (!f0Listed) want.push_back("/mnt/sd/" + n + "/to/p0.gpe");
      f0Listed = true;
    } else if (n == "f0") {
      if (!f0Listed) want.push_back("/mnt/sd/f0/p0.gpe");
      f0Listed = true;
    } else {
      want.push_back("/mnt/sd/" + n + "/p" + n.substr(1) + ".gpe");
    }
  }
  EXPECT_EQ(Scan("/mnt/sd"), want);
}

// Folders that several paths lead to are searched once, under the first path
// met: a chain of folders each holding two links to the next would otherwise
// be walked once per path, 2^N times for N folders.
TEST_F(ProgramScan, EachFolderIsSearchedOnceWhateverPathLeadsThere) {
  const int kLevels = 20;
  for (int i = 0; i <= kLevels; ++i) {
    std::string f = "/mnt/nand/chain/" + std::to_string(i);
    Put(f + "/p" + std::to_string(i) + ".gpe");
    if (i < kLevels) {
      Link("../" + std::to_string(i + 1), f + "/a");
      Link("../" + std::to_string(i + 1), f + "/b");
    }
  }
  harness::MakeDirs(run_.root + "/mnt/sd");
  Link("../nand/chain/0", "/mnt/sd/chain");
  // A real folder and a link to it beside it.
  Put("/mnt/sd/games/g.gpu");
  Link("games", "/mnt/sd/alias");
  std::vector<std::string> got = Scan("/mnt/sd");
  std::multiset<std::string> names;
  for (const std::string& p : got) names.insert(p.substr(p.rfind('/') + 1));
  std::multiset<std::string> want = {"g.gpu"};
  for (int i = 0; i <= kLevels; ++i) want.insert("p" + std::to_string(i) + ".gpe");
  EXPECT_EQ(names, want) << got.size() << " programs listed";
  // Each level under the path that first reached it: one link further down
  // than the level before.
  std::vector<std::string> folderAt(kLevels + 1);
  for (const std::string& p : got) {
    size_t cut = p.rfind("/p");
    if (p.compare(0, 13, "/mnt/sd/chain") != 0 || cut == std::string::npos) continue;
    folderAt[std::stoi(p.substr(cut + 2))] = p.substr(0, cut);
  }
  EXPECT_EQ(folderAt[0], "/mnt/sd/chain");
  for (int i = 1; i <= kLevels; ++i) {
    const std::string& up = folderAt[i - 1];
    const std::string& here = folderAt[i];
    if (here.size() != up.size() + 2 || here.compare(0, up.size(), up) != 0) {
      ADD_FAILURE() << "level " << i << " under " << here << ", level " << i - 1 << " under " << up;
      break;
    }
  }
}

}  // namespace
