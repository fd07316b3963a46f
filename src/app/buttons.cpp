/*
 * Button reads against App.Pad as of the last plat::PadUpdate; WaitRelease keeps refreshing until
 * released.
 */
#include "app/buttons.h"

#include "app/context.h"
#include "platform/platform.h"

void RefreshPad() { plat::PadUpdate(); }

bool Held(Button::Value b) { return plat::PadButton(App.Pad, static_cast<int>(b)) == 1; }

void WaitRelease(Button::Value b) {
  while (Held(b)) RefreshPad();
}
