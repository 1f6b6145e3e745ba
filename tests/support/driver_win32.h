#pragma once

// Input that only the Win32 back end's own tests need beyond driver.h: any key, and the mouse
// at a point of a control, as the window system delivers them through the message queue.

#include <windows.h>

#include "driver.h"

namespace testsupport {

// A press and release of the virtual key `key` to the focused control.
void PressVirtualKey(UINT key, Modifiers held = {});

// A left click at `at`, in pixels of the control's client area; with `twice` a double-click.
void ClickAt(toolkit::Control& control, POINT at, Modifiers held = {}, bool twice = false);
// The left button pressed at `from`, the mouse moved to `to` and let go there.
void Drag(toolkit::Control& control, POINT from, POINT to);
// The mouse wheel over the control turned by `notches`, away from the user for positive ones.
void Wheel(toolkit::Control& control, int notches);

}  // namespace testsupport
