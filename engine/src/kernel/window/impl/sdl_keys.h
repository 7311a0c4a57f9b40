// The one table from SDL scancodes (physical key positions) to the engine's
// key codes (PC scan codes in DirectInput numbering).
#pragma once

#include <cstdint>

namespace velmo::kernel_impl {

// The engine key code of an SDL scancode; 0 for a key the engine does not
// know.  SDL's numbering shares nothing with the engine's, so an unknown key
// must not pass through unchanged: it would alias an unrelated engine key.
int TranslateSdlKey(int scancode);

// The control character a key press produces (backspace 8, tab 9, return and
// keypad enter 13, escape 27), 0 for every other key: typed text arrives
// separately, as text input.
std::uint32_t ControlCharacter(int engine_key);

} // namespace velmo::kernel_impl
