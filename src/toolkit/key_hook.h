#pragma once

#include <functional>

namespace toolkit {

// Sees the code of each character typed into a box and returns the code to insert instead:
// the same code lets it through, another code inserts that character, 0 swallows it.
// Backspace and Enter reach it whatever modifiers are held; Tab, arrows, Delete and the Ctrl
// shortcuts (copy, paste, select all, undo...) type no character and pass by. Ctrl+H, Ctrl+I,
// Ctrl+J and Ctrl+M type the control characters 8, 9, 10 and 13, and reach it as those. Every
// character the box would insert goes through it, whatever is held. Input methods are off in a
// hooked box, and text one commits there all the same goes through it character by character.
using KeyHook = std::function<int(int code)>;

inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
// What a hook sees for composed text of several characters, which has no one code.
inline constexpr int kComposedText = 0xFFFD;

}  // namespace toolkit
