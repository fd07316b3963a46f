// Left and Right in the fit view: the neighbours of a picture among the
// pictures of its folder, by name, byte by byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform_state.h"
#include "viewer/picture_folder.h"
#include "viewer/picture_view.h"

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

TEST_F(PictureFolder, NeighboursByName) {
  // Byte order: capitals first. The pictures: B.PNG a.jpg e.bmp f.jpeg g.Gif link.png.
  struct Case {
    const char* path;
    const char* previous;
    const char* next;
    int index, count;
  };
  const Case cases[] = {
      {"/photos/B.PNG", "", "/photos/a.jpg", 1, 6},
      {"/photos/a.jpg", "/photos/B.PNG", "/photos/e.bmp", 2, 6},
      {"/photos/e.bmp", "/photos/a.jpg", "/photos/f.jpeg", 3, 6},
      {"/photos/link.png", "/photos/g.Gif", "", 6, 6},
      // Shown but no longer there, or hidden: placed among the others.
      {"/photos/b.jpg", "/photos/a.jpg", "/photos/e.bmp", 3, 7},
      {"/photos/.hidden.jpg", "", "/photos/B.PNG", 1, 7},
  };
  for (const Case& c : cases) {
    PictureNeighbours n;
    FindPictureNeighbours(c.path, &n);
    EXPECT_STREQ(n.previous, c.previous) << c.path;
    EXPECT_STREQ(n.next, c.next) << c.path;
    EXPECT_EQ(n.index, c.index) << c.path;
    EXPECT_EQ(n.count, c.count) << c.path;
  }
}

TEST_F(PictureFolder, RootAndMissingFolders) {
  std::ofstream(root_ + "/top.png") << "x";
  std::ofstream(root_ + "/zz.gif") << "x";
  PictureNeighbours n;
  FindPictureNeighbours("/top.png", &n);
  EXPECT_STREQ(n.previous, "");
  EXPECT_STREQ(n.next, "/zz.gif");  // not "//zz.gif"
  EXPECT_EQ(n.count, 2);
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
  FindPictureNeighbours((deep + "/a.png").c_str(), &n);
  EXPECT_EQ(n.next, deep + "/z.png");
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
