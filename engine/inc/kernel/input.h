// Mouse and keyboard input: per-frame states of three mouse buttons and 256
// keys, the cursor position in world coordinates, and the queue of typed
// characters.  Window events only change the "current" states while events
// are pumped; a frame compares them with the states at the end of the frame
// before, so a state seen by a frame never changes during that frame.
#pragma once

#include "core/geometry.h"

#include <cstdint>

namespace velmo {

// Engine key codes: PC keyboard scan codes in DirectInput numbering.
// Extended keys are 0x80 plus their base code.  KEY_SHIFT .. KEY_SYSTEM are
// query-only codes meaning "the left or the right key".
enum KeyCode : int {
    KEY_ESCAPE = 0x01,
    KEY_1 = 0x02, KEY_2 = 0x03, KEY_3 = 0x04, KEY_4 = 0x05, KEY_5 = 0x06,
    KEY_6 = 0x07, KEY_7 = 0x08, KEY_8 = 0x09, KEY_9 = 0x0A, KEY_0 = 0x0B,
    KEY_MINUS = 0x0C,
    KEY_EQUALS = 0x0D,
    KEY_BACK = 0x0E,
    KEY_TAB = 0x0F,
    KEY_Q = 0x10, KEY_W = 0x11, KEY_E = 0x12, KEY_R = 0x13, KEY_T = 0x14,
    KEY_Y = 0x15, KEY_U = 0x16, KEY_I = 0x17, KEY_O = 0x18, KEY_P = 0x19,
    KEY_LBRACKET = 0x1A,
    KEY_RBRACKET = 0x1B,
    KEY_RETURN = 0x1C,
    KEY_LCONTROL = 0x1D,
    KEY_A = 0x1E, KEY_S = 0x1F, KEY_D = 0x20, KEY_F = 0x21, KEY_G = 0x22,
    KEY_H = 0x23, KEY_J = 0x24, KEY_K = 0x25, KEY_L = 0x26,
    KEY_SEMICOLON = 0x27,
    KEY_APOSTROPHE = 0x28,
    KEY_GRAVE = 0x29,
    KEY_LSHIFT = 0x2A,
    KEY_BACKSLASH = 0x2B,
    KEY_Z = 0x2C, KEY_X = 0x2D, KEY_C = 0x2E, KEY_V = 0x2F, KEY_B = 0x30,
    KEY_N = 0x31, KEY_M = 0x32,
    KEY_COMMA = 0x33,
    KEY_PERIOD = 0x34,
    KEY_SLASH = 0x35,
    KEY_RSHIFT = 0x36,
    KEY_MULTIPLY = 0x37, // keypad *
    KEY_LMENU = 0x38,    // left alt
    KEY_SPACE = 0x39,
    KEY_CAPITAL = 0x3A,
    KEY_F1 = 0x3B, KEY_F2 = 0x3C, KEY_F3 = 0x3D, KEY_F4 = 0x3E, KEY_F5 = 0x3F,
    KEY_F6 = 0x40, KEY_F7 = 0x41, KEY_F8 = 0x42, KEY_F9 = 0x43, KEY_F10 = 0x44,
    KEY_NUMLOCK = 0x45,
    KEY_SCROLL = 0x46,
    KEY_NUMPAD7 = 0x47, KEY_NUMPAD8 = 0x48, KEY_NUMPAD9 = 0x49,
    KEY_SUBTRACT = 0x4A, // keypad -
    KEY_NUMPAD4 = 0x4B, KEY_NUMPAD5 = 0x4C, KEY_NUMPAD6 = 0x4D,
    KEY_ADD = 0x4E, // keypad +
    KEY_NUMPAD1 = 0x4F, KEY_NUMPAD2 = 0x50, KEY_NUMPAD3 = 0x51,
    KEY_NUMPAD0 = 0x52,
    KEY_DECIMAL = 0x53, // keypad .
    KEY_OEM_102 = 0x56, // the extra key of 102-key layouts
    KEY_F11 = 0x57,
    KEY_F12 = 0x58,
    KEY_NUMPADENTER = 0x9C,
    KEY_RCONTROL = 0x9D,
    KEY_DIVIDE = 0xB5, // keypad /
    KEY_SYSRQ = 0xB7,
    KEY_RMENU = 0xB8, // right alt
    KEY_PAUSE = 0xC5,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_PRIOR = 0xC9, // page up
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
    KEY_NEXT = 0xD1, // page down
    KEY_INSERT = 0xD2,
    KEY_DELETE = 0xD3,
    KEY_LWIN = 0xDB,
    KEY_RWIN = 0xDC,
    KEY_APPS = 0xDD,

    KEY_COUNT = 256, // size of the key state tables

    KEY_SHIFT = 256,   // either shift (42 or 54)
    KEY_ALT = 257,     // either alt (56 or 184)
    KEY_CONTROL = 258, // either control (29 or 157)
    KEY_SYSTEM = 259,  // either system key (219 or 220)
};

// Mouse buttons.
enum MouseButton : int {
    MB_LEFT = 0,
    MB_RIGHT = 1,
    MB_MIDDLE = 2,
    MB_COUNT = 3,
};

class IMouse {
public:
    // 0 means the system speed; clamped to 1..20.
    virtual void SetSpeed(int speed) = 0;
    virtual int GetSpeed() const = 0;
    // Whether the cursor was inside the window at the last update.
    virtual bool InClient() const = 0;
    virtual void SwapButton(bool swap) = 0;
    // Moves the cursor to a world position.
    virtual void SetPos(int x, int y) = 0;
    virtual void GetPos(int& x, int& y) const = 0;
    virtual core::point2<float> GetPos() const = 0;
    virtual int GetPosX() const = 0;
    virtual int GetPosY() const = 0;
    virtual void GetDelta(int& dx, int& dy) const = 0;
    virtual int GetDeltaX() const = 0;
    virtual int GetDeltaY() const = 0;
    virtual int GetDeltaScroll() const = 0;
    // Buttons 0..2 (MouseButton); any other number makes every query false.
    virtual bool IsPressed(int button) = 0;
    virtual bool IsAnyPressed() = 0;
    virtual bool IsReleased(int button) = 0;
    virtual bool IsAnyReleased() = 0;
    virtual bool IsHeld(int button) = 0;
    virtual bool IsAnyHeld() = 0;
    virtual ~IMouse() = default;
};

class IKeyboard {
public:
    // Keys 0..255 (KeyCode) and the combined codes 256..259; anything else
    // makes every query false.
    virtual bool IsPressed(int key) = 0;
    virtual bool IsAnyPressed() = 0;
    virtual bool IsReleased(int key) = 0;
    virtual bool IsAnyReleased() = 0;
    virtual bool IsHeld(int key) = 0;
    virtual bool IsAnyHeld() = 0;
    // The queue of typed characters (Unicode code points), oldest first.
    virtual bool HasChars() = 0;
    // Removes and returns the oldest typed character; 0 when there is none.
    virtual std::uint32_t PopChar() = 0;
    virtual ~IKeyboard() = default;
};

class IInput {
public:
    // Some mouse button or key went down this frame.
    virtual bool IsAnyPressed() const = 0;
    virtual bool IsAnyHeld() const = 0;
    virtual ~IInput() = default;
};

// Driven by the run loop.
class IInputInternal {
public:
    // Clears both key tables and the typed-character queue (window activation).
    virtual void Reset() = 0;
    // The per-frame update, before the runnable's input step.
    virtual void Update() = 0;
    // Current states become the previous states.
    virtual void EndFrame() = 0;
    virtual ~IInputInternal() = default;
};

} // namespace velmo
