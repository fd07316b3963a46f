// The yes/no question: its answers and its drawing.
#include <string>
#include <vector>

#include "filer/confirm_dialog.h"
#include "ops_fixture.h"

namespace {

using opsfix::BlockY;
using opsfix::Shown;

// Each Ask queues a pad script, clears the trace so that Trace() later holds only this dialog's
// drawing, and runs ConfirmDialog inside opsfix::Guarded; answer keeps -1 if the lambda never
// reaches its assignment.
class Dialog : public opsfix::OpsTest {
 protected:
  int Ask(const std::string& script, int anchor = 4, int language = 1) {
    Pad(script);
    ClearTrace();
    int answer = -1;
    opsfix::Guarded([&] { answer = ConfirmDialog(anchor, language); });
    return answer;
  }
};

struct AskCase {
  const char* name;
  std::string script;
  int answer;
};

TEST_F(Dialog, Answers) {
  // Taken together the cases expect the cursor to open on no, Up or Down to move it to yes, a
  // second move to bring it back, and A to cancel even when B is down in the same line.
  const AskCase cases[] = {
      {"B at once: no", "B\n", ConfirmNo},
      {"Up then B: yes", "Up\n-\nB\n", ConfirmYes},
      {"Down then B: yes", "Down\n-\nB\n", ConfirmYes},
      {"Up twice then B: no", "Up\n-\nUp\n-\nB\n", ConfirmNo},
      {"Up and Down together toggle once", "Up+Down\n-\nB\n", ConfirmYes},
      {"Down held on after Up: still once", "Up+Down\nDown\n-\nB\n", ConfirmYes},
      {"A: cancel", "A\n", ConfirmCancel},
      {"A on yes: cancel", "Up\n-\nA\n", ConfirmCancel},
      {"A wins over B", "A+B\n", ConfirmCancel},
      {"A wins over B on yes", "Down\n-\nA+B\n", ConfirmCancel},
      {"B held while Up is let go answers at once", "Up\nB\n", ConfirmYes},
      {"idle passes first", "- 50\nB\n", ConfirmNo},
  };
  // ReadPastScript must stay false, so each dialog has to return within its own script rather than
  // waiting on input after it.
  for (const AskCase& c : cases) {
    EXPECT_EQ(Ask(c.script), c.answer) << c.name;
    EXPECT_FALSE(ReadPastScript()) << c.name << ": returned late";
  }
}

// Language 0 puts the help text on row 2, above the answers; language 1 puts it on row 3 beside
// YES; any other value draws no words at all.
TEST_F(Dialog, TextsAndArrowByLanguage) {
  const int anchor = 1;
  Ask("Up\n-\nB\n", anchor, 0);
  std::vector<std::string> t = Trace();
  EXPECT_EQ(harness::TextsAt(t, 120, BlockY(anchor, 2)), std::vector<std::string>{Shown("決定:B　キャンセル:A")});
  EXPECT_EQ(harness::TextsAt(t, 70, BlockY(anchor, 3)), std::vector<std::string>{Shown("はい")});
  EXPECT_EQ(harness::TextsAt(t, 70, BlockY(anchor, 4)), std::vector<std::string>{Shown("いいえ")});
  // The arrow opens on no and moves to yes.
  EXPECT_EQ(harness::TextsAt(t, 50, BlockY(anchor, 4)), std::vector<std::string>{Shown("→")});
  EXPECT_EQ(harness::TextsAt(t, 50, BlockY(anchor, 3)), std::vector<std::string>{Shown("→")});

  Ask("B\n", anchor, 1);
  t = Trace();
  // The English help stands on the yes row, right of YES.
  EXPECT_EQ(harness::TextsAt(t, 120, BlockY(anchor, 3)), std::vector<std::string>{Shown("OK:B　CANCEL:A")});
  // Row 2 must stay empty in English, proving the help line moved to row 3 rather than being drawn
  // twice.
  EXPECT_TRUE(harness::TextsAt(t, 120, BlockY(anchor, 2)).empty());
  EXPECT_EQ(harness::TextsAt(t, 70, BlockY(anchor, 3)), std::vector<std::string>{"YES"});
  EXPECT_EQ(harness::TextsAt(t, 70, BlockY(anchor, 4)), std::vector<std::string>{"NO"});

  Ask("B\n", anchor, 2);
  t = Trace();
  // Only one "text" line in the whole trace means language 2 draws neither the help nor the YES
  // and NO labels.
  EXPECT_EQ(harness::Grep(t, "text\t").size(), 1u);  // the arrow only
  EXPECT_EQ(harness::TextsAt(t, 50, BlockY(anchor, 4)), std::vector<std::string>{Shown("→")});
}

}  // namespace
