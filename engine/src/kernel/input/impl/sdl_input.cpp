// Input states per frame.  The window's callbacks reach the one live mouse
// and keyboard through a process-wide pointer each; they only queue button
// and key changes, which each frame takes at its start.
#include "kernel/input/impl/sdl_input.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/log.h"
#include "os/services.h"

namespace velmo::kernel_impl {
namespace {

// Set by the constructors and cleared by the destructors only while they still point to that
// object; the static event callbacks reach the live mouse and keyboard through them and do nothing
// while they are null.
CSdlMouse* g_mouse = nullptr;
CSdlKeyboard* g_keyboard = nullptr;

// Null when the window service is unavailable.
void* WindowHandle()
{
    return kernel_window.is_available() ? kernel_window->GetHandle() : nullptr;
}

bool ValidButton(int button)
{
    // The unsigned cast folds the negative case into one comparison: -1 becomes a huge value and
    // fails.
    return static_cast<unsigned>(button) < static_cast<unsigned>(MB_COUNT);
}

// The left and right keys behind a combined code.
bool CombinedKeys(int key, int& left, int& right)
{
    switch (key) {
    case KEY_SHIFT:
        left = KEY_LSHIFT, right = KEY_RSHIFT;
        return true;
    case KEY_ALT:
        left = KEY_LMENU, right = KEY_RMENU;
        return true;
    case KEY_CONTROL:
        left = KEY_LCONTROL, right = KEY_RCONTROL;
        return true;
    case KEY_SYSTEM:
        left = KEY_LWIN, right = KEY_RWIN;
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- mouse ----

CSdlMouse::CSdlMouse()
{
    // Without the OS mouse service both speeds keep their initial values.
    if (os_mouse.is_available())
        speed_ = system_speed_ = os_mouse->GetSpeed();
    int x = 0, y = 0;
    bool inside = false;
    // The position is read now so that the first Update's delta counts from here, not from (0, 0).
    if (Poll(x, y, inside)) {
        x_ = x;
        y_ = y;
        in_client_ = inside;
    }
    // g_mouse is set before the callback is registered, so the callback finds it from its first
    // event.
    g_mouse = this;
    if (kernel_window_internal.is_available())
        kernel_window_internal->SetCallback(&CSdlMouse::OnMouseEvent);
}

CSdlMouse::~CSdlMouse()
{
    // Unregistered before g_mouse is cleared; the system speed is put back only when speed_
    // differs from it.
    if (kernel_window_internal.is_available())
        kernel_window_internal->OffCallback(&CSdlMouse::OnMouseEvent);
    if (g_mouse == this)
        g_mouse = nullptr;
    if (speed_ != system_speed_ && os_mouse.is_available())
        os_mouse->SetSpeed(system_speed_);
}

bool CSdlMouse::Poll(int& x, int& y, bool& inside) const
{
    if (!os_mouse.is_available())
        return false;
    int screen_x = 0, screen_y = 0;
    // Window pixels, converted to world units when the graphics service exists.
    os_mouse->GetPos(WindowHandle(), screen_x, screen_y, &inside);
    core::point2<float> world(static_cast<float>(screen_x), static_cast<float>(screen_y));
    if (kernel_graphics.is_available())
        world = kernel_graphics->ScreenToWorld(world);
    // Round half up, truncating toward zero: 10.7 gives 11, -0.7 gives 0.
    x = static_cast<int>(world.x + 0.5f);
    y = static_cast<int>(world.y + 0.5f);
    return true;
}

void CSdlMouse::Update()
{
    // Queued button changes are applied before the position check, so buttons still update when
    // Poll fails and the position stays.
    buttons_.Apply();
    int x = 0, y = 0;
    bool inside = false;
    if (!Poll(x, y, inside))
        return;
    // Movement since the previous Update or SetPos.
    delta_x_ = x - x_;
    delta_y_ = y - y_;
    x_ = x;
    y_ = y;
    // Poll succeeded, so os_mouse is available below; on entering the window the system speed is
    // read again, and on leaving it is put back.
    if (inside) {
        if (!in_client_) {
            system_speed_ = os_mouse->GetSpeed();
            SetSpeed(speed_);
        }
        in_client_ = true;
    } else {
        if (in_client_)
            os_mouse->SetSpeed(system_speed_);
        in_client_ = false;
    }
}

void CSdlMouse::EndFrame()
{
    buttons_.EndFrame();
}

void CSdlMouse::SetSpeed(int speed)
{
    // 0 selects the system speed; the value is clamped to 1..20, so 25 becomes 20 and -3 becomes
    // 1, and an unchanged value makes no OS call.
    if (speed == 0)
        speed = system_speed_;
    speed = speed < 1 ? 1 : speed > 20 ? 20 : speed;
    if (speed == speed_)
        return;
    speed_ = speed;
    if (os_mouse.is_available())
        os_mouse->SetSpeed(speed);
}

void CSdlMouse::SetPos(int x, int y)
{
    // World position to window pixels, truncated toward zero for the OS.
    core::point2<float> screen(static_cast<float>(x), static_cast<float>(y));
    if (kernel_graphics.is_available())
        screen = kernel_graphics->WorldToScreen(screen);
    if (os_mouse.is_available())
        os_mouse->SetPos(WindowHandle(), static_cast<int>(screen.x), static_cast<int>(screen.y));
    // The requested world position is stored, and the delta is zeroed so the jump is not reported
    // as movement.
    x_ = x;
    y_ = y;
    delta_x_ = delta_y_ = 0;
}

void CSdlMouse::GetPos(int& x, int& y) const
{
    x = x_;
    y = y_;
}

core::point2<float> CSdlMouse::GetPos() const
{
    return core::point2<float>(static_cast<float>(x_), static_cast<float>(y_));
}

void CSdlMouse::GetDelta(int& dx, int& dy) const
{
    dx = delta_x_;
    dy = delta_y_;
}

bool CSdlMouse::IsPressed(int button)
{
    return ValidButton(button) && buttons_.Pressed(button);
}

bool CSdlMouse::IsReleased(int button)
{
    return ValidButton(button) && buttons_.Released(button);
}

bool CSdlMouse::IsHeld(int button)
{
    return ValidButton(button) && buttons_.Held(button);
}

// Goes through IsPressed, so each index passes ValidButton.
bool CSdlMouse::IsAnyPressed()
{
    for (int i = 0; i < MB_COUNT; ++i)
        if (IsPressed(i))
            return true;
    return false;
}

bool CSdlMouse::IsAnyReleased()
{
    for (int i = 0; i < MB_COUNT; ++i)
        if (IsReleased(i))
            return true;
    return false;
}

bool CSdlMouse::IsAnyHeld()
{
    for (int i = 0; i < MB_COUNT; ++i)
        if (IsHeld(i))
            return true;
    return false;
}

// Only queues changes, which take effect at the next Update; double-click releases count as plain
// releases, and other event types change nothing. Returns false only when no mouse is live.
bool CSdlMouse::OnMouseEvent(const MouseEvent& event)
{
    if (g_mouse == nullptr)
        return false;
    CButtonStates<MB_COUNT>& buttons = g_mouse->buttons_;
    switch (event.type) {
    case MET_LEFT_DOWN:
        buttons.Queue(MB_LEFT, true);
        break;
    case MET_RIGHT_DOWN:
        buttons.Queue(MB_RIGHT, true);
        break;
    case MET_MIDDLE_DOWN:
        buttons.Queue(MB_MIDDLE, true);
        break;
    case MET_LEFT_UP:
    case MET_LEFT_DOUBLE_UP:
        buttons.Queue(MB_LEFT, false);
        break;
    case MET_RIGHT_UP:
    case MET_RIGHT_DOUBLE_UP:
        buttons.Queue(MB_RIGHT, false);
        break;
    case MET_MIDDLE_UP:
    case MET_MIDDLE_DOUBLE_UP:
        buttons.Queue(MB_MIDDLE, false);
        break;
    default:
        break;
    }
    return true;
}

// ---- keyboard ----

CSdlKeyboard::CSdlKeyboard()
{
    g_keyboard = this;
    if (kernel_window_internal.is_available())
        kernel_window_internal->SetCallback(&CSdlKeyboard::OnKeyboardEvent);
}

CSdlKeyboard::~CSdlKeyboard()
{
    if (g_keyboard == this)
        g_keyboard = nullptr;
    if (kernel_window_internal.is_available())
        kernel_window_internal->OffCallback(&CSdlKeyboard::OnKeyboardEvent);
}

template <class Test>
bool CSdlKeyboard::Query(int key, Test test) const
{
    // Codes inside the table are tested directly; a combined code such as KEY_SHIFT is true when
    // either side is, so IsHeld(KEY_SHIFT) holds with only the right shift down. Any other code
    // gives false.
    if (key >= 0 && key < KEY_COUNT)
        return test(static_cast<std::size_t>(key));
    int left = 0, right = 0;
    if (CombinedKeys(key, left, right))
        return test(static_cast<std::size_t>(left)) || test(static_cast<std::size_t>(right));
    return false;
}

bool CSdlKeyboard::IsPressed(int key)
{
    return Query(key, [this](std::size_t k) { return keys_.Pressed(int(k)); });
}

bool CSdlKeyboard::IsReleased(int key)
{
    return Query(key, [this](std::size_t k) { return keys_.Released(int(k)); });
}

bool CSdlKeyboard::IsHeld(int key)
{
    return Query(key, [this](std::size_t k) { return keys_.Held(int(k)); });
}

bool CSdlKeyboard::IsAnyPressed()
{
    // Only table codes are scanned, since every combined code is covered by its two sides.
    for (int k = 0; k < KEY_COUNT; ++k)
        if (keys_.Pressed(k))
            return true;
    return false;
}

bool CSdlKeyboard::IsAnyReleased()
{
    for (int k = 0; k < KEY_COUNT; ++k)
        if (keys_.Released(k))
            return true;
    return false;
}

bool CSdlKeyboard::IsAnyHeld()
{
    for (int k = 0; k < KEY_COUNT; ++k)
        if (keys_.Held(k))
            return true;
    return false;
}

std::uint32_t CSdlKeyboard::PopChar()
{
    // Characters come out in the order typed; 0 when none is queued.
    if (chars_.empty())
        return 0;
    const std::uint32_t c = chars_.front();
    chars_.pop_front();
    return c;
}

void CSdlKeyboard::Reset()
{
    keys_.Reset();
    // Text typed into another window while this one was inactive is not ours.
    chars_.clear();
}

void CSdlKeyboard::Update()
{
    keys_.Apply();
}

void CSdlKeyboard::EndFrame()
{
    keys_.EndFrame();
}

bool CSdlKeyboard::OnKeyboardEvent(const KeyboardEvent& event)
{
    if (g_keyboard == nullptr)
        return false;
    // A character is queued only on a key-down with a nonzero character, and is dropped while
    // kMaxQueuedChars are already waiting; any event type other than KET_DOWN is queued as a
    // release.
    if (event.type == KET_DOWN && event.character != 0 && g_keyboard->chars_.size() < kMaxQueuedChars)
        g_keyboard->chars_.push_back(event.character);
    // Key 0 carries a typed character alone; codes past the table are no key.
    if (event.key > 0)
        g_keyboard->keys_.Queue(event.key, event.type == KET_DOWN);
    return true;
}

// ---- service ----

CSdlInput::CSdlInput(const IInputManager::Ini& ini) : mouse_(new CSdlMouse()), keyboard_(new CSdlKeyboard())
{
    if (kernel_log.is_available())
        kernel_log->Debug("Input system (SDL events) creating...");
    // Speed 0 keeps the system speed with no OS call, since the constructor already set speed_ to
    // it; mouse_swap 0 leaves the buttons alone, 1 passes false to SwapButton and any other value
    // true.
    mouse_->SetSpeed(ini.mouse_speed);
    if (ini.mouse_swap != 0)
        mouse_->SwapButton(ini.mouse_swap != 1);
    // Clears key states and any queued characters.
    keyboard_->Reset();
}

CSdlInput::~CSdlInput()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Input system (SDL events) destroying...");
    // Deleting the mouse unregisters its callback and restores the system speed if it was changed.
    delete mouse_;
    delete keyboard_;
}

bool CSdlInput::IsAnyPressed() const
{
    return mouse_->IsAnyPressed() || keyboard_->IsAnyPressed();
}

bool CSdlInput::IsAnyHeld() const
{
    return mouse_->IsAnyHeld() || keyboard_->IsAnyHeld();
}

core::static_interface<IInput> CSdlInput::GetInput()
{
    return core::interface_of<IInput>(this);
}

core::static_interface<IInputInternal> CSdlInput::GetInputInternal()
{
    return core::interface_of<IInputInternal>(this);
}

core::static_interface<IMouse> CSdlInput::GetMouse()
{
    return core::static_interface<IMouse>(mouse_, this);
}

core::static_interface<IKeyboard> CSdlInput::GetKeyboard()
{
    return core::static_interface<IKeyboard>(keyboard_, this);
}

void CSdlInput::Reset()
{
    keyboard_->Reset();
}

void CSdlInput::Update()
{
    // Mouse, then keyboard, apply the changes queued since the last frame; EndFrame closes the
    // frame.
    mouse_->Update();
    keyboard_->Update();
}

void CSdlInput::EndFrame()
{
    mouse_->EndFrame();
    keyboard_->EndFrame();
}

core::static_interface<IInputManager> CreateInputManager(const IInputManager::Ini& ini)
{
    // The new service becomes the CSdlInput singleton before its interface is returned.
    auto* input = new CSdlInput(ini);
    core::singleton<CSdlInput>::Reset(input);
    return core::interface_of<IInputManager>(input);
}

} // namespace velmo::kernel_impl
