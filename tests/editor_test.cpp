// The name editor driven by pad scripts: what it returns and what it draws.
#include <string>
#include <vector>

#include "filer/text_entry.h"
#include "ops_fixture.h"
#include "shot_test.h"

namespace {

using opsfix::kCharset;
using opsfix::Press;

using opsfix::BlockY;
using opsfix::Shown;

class Editor : public opsfix::OpsTest {
 protected:
  std::string Edit(const std::string& script, int anchor = 2, int language = 1) {
    Pad(script);
    ClearTrace();
    char buf[kNameBuf + 8];
    memset(buf, 'Z', sizeof buf);
    opsfix::Guarded([&] { EditName(anchor, buf, language); });
    // Nothing past the 30-byte buffer is touched.
    for (size_t i = kNameBuf; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'Z');
    EXPECT_EQ(memchr(buf, '\0', kNameBuf) != nullptr, true);
    return buf;
  }
  // Characters drawn in the name row, in order.
  std::vector<std::string> Typed(int x, int anchor = 2) { return harness::TextsAt(Trace(), x, BlockY(anchor, 2)); }
};

struct EditCase {
  const char* name;
  std::string script;
  std::string result;
};

TEST_F(Editor, ResultsOfTypicalSessions) {
  const EditCase cases[] = {
      {"B at once: empty name", Press("B"), ""},
      {"A: cancel", Press("A"), "/"},
      {"A and B together: cancel", Press("A+B"), "/"},
      {"B let go before A: cancel", "A+B\nA\n-\n", "/"},
      {"Up from a blank: underscore", Press("Up") + Press("B"), "_"},
      {"Down from a blank: 9", Press("Down") + Press("B"), "9"},
      {"a at 0 and b at 2: the blank between stays", Press("Up", 4) + Press("Right", 2) + Press("Up", 5) + Press("B"),
       "a b"},
      {"only position 24: 24 leading blanks", Press("Left") + Press("Up") + Press("B"), std::string(24, ' ') + "_"},
      {"25 filled positions", [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += Press("Down") + Press("Right");
         return s + Press("B");
       }(),
       std::string(25, '9')},
      {"typed then cancelled", Press("Up", 5) + Press("A"), "/"},
      {"Right from 24 wraps to 0", Press("Left") + Press("Right") + Press("Up") + Press("B"), "_"},
      {"Down still held after Up: both in one pass", "Up+Down\nDown\n-\n" + Press("B"), ""},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(Edit(c.script), c.result) << c.name;
    EXPECT_FALSE(ReadPastScript()) << c.name << ": returned late";
  }
}

TEST_F(Editor, TheDoubleJTakesTwoPressesEachWay) {
  // Up 12 times from a blank reaches i; then j, j again, k.
  Edit(Press("Up", 15) + Press("B"));
  std::vector<std::string> up = Typed(30);
  ASSERT_EQ(up.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(up.end() - 4, up.end()), (std::vector<std::string>{"i", "j", "j", "k"}));
  // From k, Down gives j twice, then i.
  Edit(Press("Up", 15) + Press("Down", 3) + Press("B"));
  std::vector<std::string> down = Typed(30);
  ASSERT_EQ(down.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(down.end() - 3, down.end()), (std::vector<std::string>{"j", "j", "i"}));
  // The whole cycle has 41 steps.
  EXPECT_EQ(Edit(Press("Up", 41) + Press("B")), "");
  EXPECT_EQ(Edit(Press("Up", 42) + Press("B")), "_");
  EXPECT_EQ(Edit(Press("Down", 41) + Press("B")), "");
}

TEST_F(Editor, MovingKeepsTheCharacterAndTheCycleGoesOnFromIt) {
  // c at 0, away and back: the next Up gives d.
  EXPECT_EQ(Edit(Press("Up", 6) + Press("Right") + Press("Left") + Press("Up") + Press("B")), "d");
  // j typed with 13 presses, away and back: the cycle resumes from the second j,
  // so one Up gives k (without the move it would give j again).
  EXPECT_EQ(Edit(Press("Up", 13) + Press("Right") + Press("Left") + Press("Up") + Press("B")), "k");
  EXPECT_EQ(Edit(Press("Up", 13) + Press("Up") + Press("B")), "j");
  // Moving draws nothing in the name row.
  Edit(Press("Up", 2) + Press("Right", 3) + Press("Left", 3) + Press("B"));
  EXPECT_EQ(Typed(30).size(), 2u);
}

TEST_F(Editor, LayoutAndArrows) {
  const int anchor = 3;
  Edit(Press("Left") + Press("Up") + Press("Right") + Press("B"), anchor, 0);
  std::vector<std::string> t = Trace();
  EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 0)),
            std::vector<std::string>{Shown("移動：←→　文字変更：↑↓　決定：B キャンセル：A")});
  EXPECT_EQ(harness::TextsAt(t, 18, BlockY(anchor, 2)), std::vector<std::string>{"["});
  EXPECT_EQ(harness::TextsAt(t, 280, BlockY(anchor, 2)), std::vector<std::string>{"]"});
  // The arrows start over position 0, go to 24 (x 270) and back to 0.
  EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 1)), (std::vector<std::string>{Shown("↓"), Shown("↓")}));
  EXPECT_EQ(harness::TextsAt(t, 30, BlockY(anchor, 3)), (std::vector<std::string>{Shown("↑"), Shown("↑")}));
  EXPECT_EQ(harness::TextsAt(t, 270, BlockY(anchor, 1)), std::vector<std::string>{Shown("↓")});
  EXPECT_EQ(harness::TextsAt(t, 270, BlockY(anchor, 3)), std::vector<std::string>{Shown("↑")});
  EXPECT_EQ(harness::TextsAt(t, 270, BlockY(anchor, 2)), std::vector<std::string>{"_"});

  Edit(Press("B"), anchor, 1);
  EXPECT_EQ(harness::TextsAt(Trace(), 10, BlockY(anchor, 0)),
            std::vector<std::string>{Shown("MOVE：←→　CHANGE：↑↓　OK：B CANCEL：A")});
  // Any other language: no help line, the rest as usual.
  Edit(Press("B"), anchor, 2);
  t = Trace();
  EXPECT_TRUE(harness::TextsAt(t, 10, BlockY(anchor, 0)).empty());
  EXPECT_TRUE(harness::TextsAt(t, 30, BlockY(anchor, 0)).empty());
  EXPECT_EQ(harness::TextsAt(t, 18, BlockY(anchor, 2)), std::vector<std::string>{"["});
}

SHOT_TEST_F(Editor, ScreenshotsInBothLanguages) {
  const char* dir = shots::Dir();
  for (int language = 0; language <= 1; ++language) {
    std::string shot = std::string(dir) + "/editor-" + std::to_string(language) + ".bmp";
    Edit(Press("Up", 6) + Press("Right") + Press("Up", 8) + Press("Right", 2) + "shot " + shot + "\n" + Press("B"), 2,
         language);
  }
}

}  // namespace
