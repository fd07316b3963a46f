// The console's buttons, as SDL joystick 0 numbers them, and the one way every
// loop reads them: refresh once per pass, read in a fixed order, and wait for
// a handler's own button to be released so one press is one action.
#pragma once

// Button::Up and so on; the numbers are plain ints wherever they are passed.
namespace Button {
enum Value {
  Up = 0,
  Left = 2,
  Down = 4,
  Right = 6,
  Start = 8,
  Select = 9,
  R = 10,
  A = 12,
  B = 13,
  VolUp = 16,
  Help = 17
};
}  // namespace Button

const int kPadButtons = 19;

void RefreshPad();          // SDL_JoystickUpdate
bool Held(Button::Value b);        // state as of the last refresh reads exactly 1
void WaitRelease(Button::Value b); // returns at once when already released
