// The replay's pad script lines, parsed on their own.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "platform/pad_script.h"

namespace {

struct Case {
  const char* line;
  plat::PadLineKind::Value kind;
  Uint32 state;
  long count;
};

TEST(PadScript, LinesParseToTheirStateCountOrRefusal) {
  namespace K = plat::PadLineKind;
  const Case cases[] = {
      {"-", K::State, 0, 1},
      {"Up", K::State, 1u << 0, 1},
      {"A+B 3", K::State, (1u << 12) | (1u << 13), 3},
      {"  Left+Right\t2 \r\n", K::State, (1u << 2) | (1u << 6), 2},
      {"VolUp+Help+18", K::State, (1u << 16) | (1u << 17) | (1u << 18), 1},
      {"0", K::State, 1u, 1},
      // The shoulders as printed: R is ZENTORA's name for 10, the left one.
      {"R", K::State, 1u << 10, 1},
      {"L", K::State, 1u << 10, 1},
      {"ShoulderR", K::State, 1u << 11, 1},
      {"X+Y", K::State, (1u << 14) | (1u << 15), 1},
      {"", K::Skip, 0, 0},
      {"   # a comment", K::Skip, 0, 0},
      {"19", K::Bad, 0, 0},      // no button 19
      {"Up+", K::Bad, 0, 0},     // trailing '+'
      {"+A", K::Bad, 0, 0},
      {"A 0", K::Bad, 0, 0},     // held at least once
      {"A -2", K::Bad, 0, 0},
      {"A 3x", K::Bad, 0, 0},
      {"A 99999999999999999999999", K::Bad, 0, 0},  // out of range, not wrapped
      // Counts run from 1 to 2147483647 on every machine, whatever the
      // width of its long: one past is as bad as one of 23 digits.
      {"A 2147483647", K::State, 1u << 12, 2147483647L},
      {"A 2147483648", K::Bad, 0, 0},
      {"A 4294967297", K::Bad, 0, 0},
      {"A 0002", K::State, 1u << 12, 2},
      {"A +3", K::Bad, 0, 0},     // digits only
      {"A 3 ", K::State, 1u << 12, 3},
      {"up", K::Bad, 0, 0},      // names are case-sensitive
      {"A B", K::Bad, 0, 0},
  };
  for (const Case& c : cases) {
    std::string copy = c.line;
    plat::PadLine p = plat::ParsePadLine(copy.data());
    EXPECT_EQ(p.kind, c.kind) << '"' << c.line << '"';
    if (c.kind == K::State) {
      EXPECT_EQ(p.state, c.state) << c.line;
      EXPECT_EQ(p.count, c.count) << c.line;
    }
  }
}

TEST(PadScript, ShotTakesTheRestOfTheLineAsItsFile) {
  std::string line = "shot /tmp/a b.bmp \n";
  plat::PadLine p = plat::ParsePadLine(line.data());
  ASSERT_EQ(p.kind, plat::PadLineKind::Shot);
  EXPECT_STREQ(p.shot, "/tmp/a b.bmp");
  // Without a file it is no shot, and no button either.
  std::string empty = "shot  ";
  EXPECT_EQ(plat::ParsePadLine(empty.data()).kind, plat::PadLineKind::Bad);
  // A file name longer than the field is refused, not cut.
  std::string longName = "shot /" + std::string(1100, 'x');
  EXPECT_EQ(plat::ParsePadLine(longName.data()).kind, plat::PadLineKind::Bad);
}

// A NUL byte in a line is refused like any bad line (read as text, the line
// would end there: "Start\0junk" pressed Start), naming the line.
TEST(PadScript, LineHoldingANulByteIsABadLine) {
  harness::Run r = harness::Make();
  for (const std::string& line : {std::string("Start\0junk", 10), std::string("-\0", 2), std::string("\0", 1),
                                  std::string("# a comment\0", 12)}) {
    std::vector<std::string> t = harness::Start(r, "-\n" + line + "\n-\n");
    EXPECT_EQ(r.status, 2) << r.stderrText;
    EXPECT_NE(r.stderrText.find(":2: not a pad line"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(harness::Grep(t, "flip").empty()) << "ran the script";
  }
  harness::Remove(r);
}

}  // namespace
