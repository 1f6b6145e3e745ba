#pragma once

#include "win32/native.h"

namespace toolkit::win32 {

// Passes each character typed into the control's edit box through `hook` first, and turns the
// input method off there, so that no text reaches the box around the hook.
void InstallKeyHook(NativeControl& control, KeyHook hook);

}  // namespace toolkit::win32
