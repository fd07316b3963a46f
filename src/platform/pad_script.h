// One line of a replay's pad script: "BUTTONS [N]", "shot FILE", blank or
// "# ...". Exposed so the parser can be tested and fuzzed on its own.
#pragma once

#include <SDL/SDL.h>

namespace plat {

namespace PadLineKind {
enum Value { Skip, State, Shot, Bad };
}  // namespace PadLineKind

struct PadLine {
  PadLineKind::Value kind;
  Uint32 state;  // bit n: button n held
  long count;    // refreshes the state is held, at least 1
  char shot[1024];
};

// text is NUL-terminated; its trailing blanks and line end are cut in place.
PadLine ParsePadLine(char* text);

}  // namespace plat
