// Left and Right in the fit view: the neighbours of a picture among the
// pictures of its folder, in the order ZENTORA lists them; a text's among
// the texts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform_state.h"
#include "viewer/picture_folder.h"

namespace {

class PictureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/picture-folder-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The console's "/" is the temporary folder, so "/" itself is tried too.
    snprintf(plat::g_plat.root, sizeof plat::g_plat.root, "%s", root_.c_str());
    plat::g_plat.rootLen = static_cast<int>(root_.size());
    ASSERT_EQ(mkdir((root_ + "/photos").c_str(), 0755), 0);
    // Pictures by extension in any case; not a text, a folder named as a
    // picture, a name starting with '.', or a name without extension.
    for (const char* name : {"a.jpg", "B.PNG", "c.txt", ".hidden.jpg", "e.bmp", "f.jpeg", "g.Gif", "jpg"})
      std::ofstream(root_ + "/photos/" + name) << "x";
    ASSERT_EQ(mkdir((root_ + "/photos/d.gif").c_str(), 0755), 0);
    ASSERT_EQ(symlink("a.jpg", (root_ + "/photos/link.png").c_str()), 0);
  }
  void TearDown() override {
    plat::g_plat.root[0] = '\0';
    plat::g_plat.rootLen = 0;
    EXPECT_EQ(system(("rm -rf " + root_).c_str()), 0);
  }
  std::string root_;
};

// The folder's own order, as ZENTORA's filer lists it (readdir), not the
// names' order.
std::vector<std::string> FolderOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d != nullptr ? readdir(d) : nullptr) names.push_back(e->d_name);
  if (d != nullptr) closedir(d);
  return names;
}

TEST_F(PictureFolder, NeighboursInTheFolderOrder) {
  // More pictures, made out of name order, so the folder's order is not the
  // names' (this file system's order is checked to differ below).
  for (const char* name : {"m.png", "k.jpg", "z.gif", "h.png"}) std::ofstream(root_ + "/photos/" + name) << "x";
  std::vector<std::string> pictures;
  for (const std::string& n : FolderOrder(root_ + "/photos")) {
    if (n[0] != '.' && IsPictureName(n.c_str()) && n != "d.gif") pictures.push_back("/photos/" + n);
  }
  ASSERT_EQ(pictures.size(), 10u);
  std::vector<std::string> sorted = pictures;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_NE(pictures, sorted) << "this folder lists its entries by name: the order cannot be told apart";
  const int count = static_cast<int>(pictures.size());
  for (int i = 0; i < count; ++i) {
    PictureNeighbours n;
    FindPictureNeighbours(pictures[i].c_str(), &n);
    EXPECT_EQ(n.previous, i > 0 ? pictures[i - 1] : "") << pictures[i];
    EXPECT_EQ(n.next, i + 1 < count ? pictures[i + 1] : "") << pictures[i];
    EXPECT_EQ(n.index, i + 1) << pictures[i];
    EXPECT_EQ(n.count, count) << pictures[i];
  }
  // Shown but no longer there: after the others.
  PictureNeighbours n;
  FindPictureNeighbours("/photos/gone.jpg", &n);
  EXPECT_EQ(n.previous, pictures.back());
  EXPECT_STREQ(n.next, "");
  EXPECT_EQ(n.index, count + 1);
  EXPECT_EQ(n.count, count + 1);
  // A hidden picture opened from the filer has its place among them there.
  std::vector<std::string> all;
  for (const std::string& e : FolderOrder(root_ + "/photos"))
    if (e == ".hidden.jpg" || (e[0] != '.' && IsPictureName(e.c_str()) && e != "d.gif")) all.push_back(e);
  int at = static_cast<int>(std::find(all.begin(), all.end(), ".hidden.jpg") - all.begin());
  FindPictureNeighbours("/photos/.hidden.jpg", &n);
  EXPECT_EQ(n.index, at + 1);
  EXPECT_EQ(n.count, count + 1);
  EXPECT_EQ(n.previous, at > 0 ? pictures[at - 1] : "");
  EXPECT_EQ(n.next, at < count ? pictures[at] : "");
}

// The texts browse among the texts: the extensions ZENTORA's associations
// hand the viewer as texts, not pictures nor other files.
TEST_F(PictureFolder, TextsAmongTexts) {
  for (const char* name : {"notes.TXT", "run.log", "x.ini", "y.cfg", "read.md", "prog.gpe", "t.text"})
    std::ofstream(root_ + "/photos/" + name) << "x";
  std::vector<std::string> texts;
  for (const std::string& n : FolderOrder(root_ + "/photos"))
    if (n[0] != '.' && IsTextName(n.c_str())) texts.push_back("/photos/" + n);
  ASSERT_EQ(texts.size(), 6u);  // c.txt and the five above
  for (size_t i = 0; i < texts.size(); ++i) {
    PictureNeighbours n;
    FindNeighbours(texts[i].c_str(), kBrowseTexts, &n);
    EXPECT_EQ(n.previous, i > 0 ? texts[i - 1] : "") << texts[i];
    EXPECT_EQ(n.next, i + 1 < texts.size() ? texts[i + 1] : "") << texts[i];
  }
}

TEST_F(PictureFolder, RootAndMissingFolders) {
  std::ofstream(root_ + "/top.png") << "x";
  std::ofstream(root_ + "/zz.gif") << "x";
  PictureNeighbours n;
  FindPictureNeighbours("/top.png", &n);
  EXPECT_EQ(n.count, 2);
  EXPECT_STREQ(n.index == 1 ? n.next : n.previous, "/zz.gif");  // not "//zz.gif"
  // A folder that is gone: the picture alone, no neighbours.
  FindPictureNeighbours("/gone/x.png", &n);
  EXPECT_STREQ(n.previous, "");
  EXPECT_STREQ(n.next, "");
  EXPECT_EQ(n.index, 1);
  EXPECT_EQ(n.count, 1);
}

// A name whose path would not fit a path buffer is passed over, never cut
// into another name.
TEST_F(PictureFolder, TooLongNeighbourIsPassedOver) {
  std::string deep = "/photos";
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir((root_ + deep).c_str(), 0755), 0);
  }
  std::string longName(499 - deep.size() - 1 + 5, 'n');  // its path: 9 bytes past 499
  longName += ".png";
  std::ofstream(root_ + deep + "/" + longName) << "x";
  std::ofstream(root_ + deep + "/z.png") << "x";
  PictureNeighbours n;
  FindPictureNeighbours((deep + "/a.png").c_str(), &n);  // not there: after the others
  EXPECT_EQ(n.previous, deep + "/z.png");
  EXPECT_EQ(n.count, 2);
}

TEST(PictureName, ExtensionsInAnyCase) {
  for (const char* yes : {"a.png", "A.PNG", "x.jpg", "x.JPG", "x.jpeg", "x.Jpeg", "x.bmp", "x.BMP", "x.gif",
                          "x.GIF", "/d.txt/x.png", ".png"})
    EXPECT_TRUE(IsPictureName(yes)) << yes;
  for (const char* no : {"a.txt", "png", "a.png.txt", "/d.png/x", "a.jpe", "a.pn", "a.", ""})
    EXPECT_FALSE(IsPictureName(no)) << no;
}

}  // namespace
