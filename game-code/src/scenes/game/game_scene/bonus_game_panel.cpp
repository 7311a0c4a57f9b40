/*
 * Drives a row of bonus slots, each built from numbered widgets ID_BACK_, ID_PROGRESS_, ID_BTN_,
 * ID_HIGHLIGHT_ and ID_RING_. On every update it reads the user record and the game scene to
 * decide which of a slot's widgets show. The first time a bonus becomes ready, it plays the ring
 * effect and sound, tells the scene, and fires a user event. Clicks select or return bonuses
 * through the scene. A bonus marked with SetUsedBonus has its progress reset on the next update.
 * The panel also observes an event that, for a pressed digit key, fills part of a value.
 */
#include "scenes/game/game_scene/bonus_game_panel.h"

#include "scenes/game/game_scene/game_scene.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_control.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_indicator.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"
#include "user_event_depot.h"


namespace {

// The event number this panel registers to observe.
constexpr int cheat_keys_event = 1;
// The engine codes of the keys 1 to 8.
constexpr int first_digit_key = 2;

// Shows the count at once, without winding.
void Snap(velmo::CGuiIndicator& progress)
{
    // Updating once and then completing the current state makes the indicator jump to its value
    // instead of counting up.
    progress.Update(0.0f);
    if (const auto& state = progress.GetCurrentState())
        state->Complete();
}

} // namespace

// ready_ starts all false, and the blink period defaults to 2 s. Rings that exist are closed at
// once, so none shows before its bonus is announced.
CBonusGamePanel::CBonusGamePanel(const velmo::CXmlNode& node, CGameScene* scene, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED), AObserver(cheat_keys_event), scene_(scene),
      ready_(button_count, false), bonus_ready_sound_(node.GetString("bonus_ready_sound", "")),
      blink_period_(node.GetFloat("bonus_ready_blink_period", 2.0f))
{
    for (int i = 0; i < button_count; ++i)
        if (const auto ring = FindWidget(WidgetId("ID_RING_", i)))
            ring->CloseImmediately();
}

// The index is shown one-based in two digits, so index 0 gives "ID_RING_01" and index 11 gives
// "ID_RING_12".
std::string CBonusGamePanel::WidgetId(const char* prefix, int index)
{
    const int number = index + 1;
    return prefix + std::string(1, static_cast<char>('0' + number / 10 % 10)) +
           static_cast<char>('0' + number % 10);
}

// Out-of-range indices are ignored; a valid one is handled on the next update.
void CBonusGamePanel::SetUsedBonus(int index)
{
    if (index >= 0 && index < button_count)
        used_index_ = index;
}

velmo::core::point2f CBonusGamePanel::GetButtonCenter(int index)
{
    const auto button = GetWidget(WidgetId("ID_BTN_", index));
    return {button->GetLeft() + button->GetWidth() / 2.0f, button->GetTop() + button->GetHeight() / 2.0f};
}

void CBonusGamePanel::ReturnHeldBonus(bool fly_back)
{
    // GetHeldBonus returns -1 when no bonus is held, so there is nothing to return.
    if (scene_->GetHeldBonus() != -1)
        scene_->UnselectBonus(fly_back);
}

void CBonusGamePanel::DoOpen()
{
    for (int i = 0; i < button_count; ++i) {
        // Seeding from the bonuses already full keeps them from being announced again just because
        // the panel opened.
        ready_[static_cast<std::size_t>(i)] = user_record.exists() && user_record->IsBonusFull(i);
        const auto progress = std::dynamic_pointer_cast<velmo::CGuiIndicator>(FindWidget(WidgetId("ID_PROGRESS_", i)));
        if (progress) {
            progress->Open();
            Snap(*progress);
        }
    }
    blink_.Start(0, 255, blink_period_);
}

// Calls Open or Close only when the widget is neither in nor moving to that state, so calling this
// on every frame does not restart a transition.
void CBonusGamePanel::ShowWidget(const std::string& id, bool shown)
{
    const auto widget = GetWidget(id);
    if (shown && widget->GetOpenState() != OPENED && widget->GetOpenState() != OPENING)
        widget->Open();
    else if (!shown && widget->GetOpenState() != CLOSED && widget->GetOpenState() != CLOSING)
        widget->Close();
}

bool CBonusGamePanel::DoUpdateAfterWidgets(float dt)
{
    blink_.Update(dt);
    const int held = scene_->GetHeldBonus();
    for (int i = 0; i < button_count; ++i) {
        // Slots without an ID_BACK_ widget are skipped entirely.
        if (!FindWidget(WidgetId("ID_BACK_", i)))
            continue;
        const int v = GV_BONUS_HAMMER + i;
        const bool available = user_record.exists() && user_record->IsBonusOnShow(v);
        const bool flying = scene_->IsFlying(v);
        // A bonus that flies with amount 0 is going back to its slot. While it does, the slot is
        // not free, so neither its progress nor its button shows.
        const bool returning = flying && scene_->GetFlyingAmount(v) == 0;
        const bool full = user_record.exists() && user_record->IsBonusFull(i);
        const bool ready = full && !flying;
        const bool free = available && i != held && !returning;

        ShowWidget(WidgetId("ID_BACK_", i), available);
        ShowWidget(WidgetId("ID_PROGRESS_", i), free && !ready);
        ShowWidget(WidgetId("ID_BTN_", i), free && ready);
        ShowWidget(WidgetId("ID_HIGHLIGHT_", i), free && ready);
        // The blink value 255 gives transparency 0, fully visible, and 0 gives 1, fully clear.
        GetWidget<velmo::CGuiImage>(WidgetId("ID_HIGHLIGHT_", i))
            ->SetTransparency(1.0f - static_cast<float>(blink_.GetInt()) / 255.0f);
        const std::string ring_id = WidgetId("ID_RING_", i);
        const auto ring = GetWidget<velmo::CGuiEmitter>(ring_id);
        if (!ring->IsAlive())
            ring->Close();

        std::vector<bool>::reference announced = ready_[static_cast<std::size_t>(i)];
        // A bonus is announced only when it is ready, not yet announced, and the panel is fully
        // open.
        if (ready && !announced && GetOpenState() == OPENED) {
            ring->Open();
            ring->Play(true);
            if (!bonus_ready_sound_.empty() && velmo::engine_media.is_available())
                velmo::engine_media->PlaySound(bonus_ready_sound_);
            scene_->AddBonusGain(v);
            if (user_event_depot.exists()) {
                UserEventArgs args;
                args.variable = v;
                user_event_depot->FireEvents(UE_KIND_BONUS_READY, args);
            }
        }
        // Counting a returning bonus as announced keeps it from being announced again when it
        // lands back and is ready once more.
        announced = ready || returning;
    }
    // Only one used bonus is handled per update. Its progress is snapped to its current value and
    // its ring is closed.
    if (used_index_ != -1) {
        const auto progress = GetWidget<velmo::CGuiIndicator>(WidgetId("ID_PROGRESS_", used_index_));
        Snap(*progress);
        progress->Update(0.0f);
        GetWidget(WidgetId("ID_RING_", used_index_))->Close();
        used_index_ = -1;
    }
    return true;
}

void CBonusGamePanel::OnControlClick(velmo::CGuiControl* control)
{
    // While play is stopped, clicks change nothing.
    if (scene_->IsPlayStopped())
        return;
    const std::string& id = control->GetId();
    for (int i = 0; i < button_count; ++i) {
        const std::string button = WidgetId("ID_BTN_", i);
        if (id == button) {
            // A held bonus goes back first, so only one is held at a time. The new one is selected
            // from the button's top-left corner.
            ReturnHeldBonus(true);
            const auto widget = GetWidget(button);
            scene_->SelectBonus(i, {widget->GetLeft(), widget->GetTop()});
            return;
        }
        // Clicking the slot of the bonus already held only returns it.
        if (id == WidgetId("ID_BACK_", i) && i == scene_->GetHeldBonus()) {
            ReturnHeldBonus(true);
            return;
        }
    }
}

void CBonusGamePanel::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    if (event != cheat_keys_event || GetOpenState() != OPENED || !velmo::kernel_keyboard.is_available() ||
        !user_record.exists())
        return;
    // Only the first pressed key among the button_count codes from 2 counts. The variable is the
    // key code plus 8, so key code 2 gives variable 10.
    for (int code = first_digit_key; code < first_digit_key + button_count; ++code) {
        if (!velmo::kernel_keyboard->IsPressed(code))
            continue;
        const int v = code + 8;
        velmo::CGameValue* value = user_record->GetGameValue(v);
        if (value == nullptr)
            return;
        user_record->SetValueAvailable(v);
        const velmo::core::param& maximum = value->GetMax();
        // Adds a quarter of an integer maximum, so a maximum of 100 adds 25; a maximum of any
        // other type adds 0.
        user_record->AddValue(v, maximum.type() == velmo::core::param::int_type ? maximum.int_value() / 4 : 0);
        return;
    }
}
