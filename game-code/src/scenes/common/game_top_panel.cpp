/*
 * Two top panels for the play screen. The base class runs a danger warning. SetTimeLeft starts or
 * stops it against a start time scaled by the time factor, and StartDanger works out a blink
 * period between the start and end periods. Each time that period has run out, DoUpdate rereads
 * the level's time left and restarts or stops the warning; each restart also plays a sound after a
 * delay. The adventure panel answers the danger hooks with the ID_LIFE_DANGER animation and
 * listens for trophy, lives and adventure-start events. It writes the lacking and small-font bits
 * into the user record's value flags, which its counters follow, and its blink timer toggles the
 * lacking bits.
 */
#include "gui/gui_dialog_ex.h"
#include "gui/gui_emitter.h"
#include "scenes/common/game_top_panel.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_image.h"
#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "scenes/common/dialog_controls.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"

#include <cmath>
#include <cstdint>

namespace {

// Seconds of a setting as whole milliseconds.
std::uint64_t Milliseconds(float seconds)
{
    // Zero and negative settings give 0, and the rest truncate, e.g. 0.25 gives 250.
    return seconds > 0.0f ? static_cast<std::uint64_t>(seconds * 1000.0f) : 0;
}

// For example, "Danger" selects "Settings/Danger".
velmo::CXmlNode Setting(const velmo::CXmlNode& node, const char* path)
{
    return node.SelectNode(std::string("Settings/") + path);
}

void PlaySound(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(alias);
}

// False without a user record.
bool OwnsTrophy()
{
    return user_record.exists() && !user_record->_trophies.empty();
}

// A look of a counter that is not shown keeps the number it showed last, and
// would wind from there to the value when its display flag chooses it again:
// a lacking look first chosen in a shop visit would run from a figure of long
// ago.  Every hidden look stands at the number the shown one shows, on its
// way to the value, so a change of look never changes the figure.
void KeepHiddenLooksInStep(velmo::CGuiIndicator& indicator)
{
    const auto& current = indicator.GetCurrentState();
    const velmo::CGameValue* value = indicator.GetGameValue();
    if (!current || !current->GetWinder() || value == nullptr)
        return;
    const velmo::CGuiWinder& shown = *current->GetWinder();
    // An integer winder gets the shown figure rounded to nearest, e.g. 12.6 becomes 13, so every
    // look lands on the same whole number.
    const velmo::core::param number =
        shown.IsFloatValue() ? velmo::core::param(shown.GetShownNumber())
                             : velmo::core::param(static_cast<std::int32_t>(std::nearbyint(shown.GetShownNumber())));
    for (const auto& state : indicator.GetStates()) {
        if (state == current || !state->GetWinder())
            continue;
        // The first call, with both flags false, places the hidden winder on the shown figure. The
        // second gives it the game value with its first flag true, so it winds on from there.
        state->GetWinder()->SetValue(number, false, false);
        state->GetWinder()->SetValue(value->GetValue(), true, false);
    }
}

} // namespace

// ---- AGameTopPanel -------------------------------------------------------

AGameTopPanel::AGameTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    // Missing settings give 0. With a start time of 0, danger begins only at zero seconds left.
    const velmo::CXmlNode danger = Setting(node, "Danger");
    start_time_ = danger.GetFloat("start_time", 0.0f);
    end_time_ = danger.GetFloat("end_time", 0.0f);
    start_period_ = Milliseconds(danger.GetFloat("start_period", 0.0f));
    end_period_ = Milliseconds(danger.GetFloat("end_period", 0.0f));
    delay_before_sound_ = Milliseconds(danger.GetFloat("delay_before_sound", 0.0f));
    danger_sound_ = danger.GetString("sound", "");
}

AGameTopPanel::~AGameTopPanel() = default;

void AGameTopPanel::SetTimeLeft(float seconds)
{
    // For example, a start time of 20 with a factor of 1.5 starts danger at 30 seconds. The
    // warning starts only when it is not already running, so repeated calls leave the period to
    // DoUpdate.
    const float start = start_time_ * time_factor_;
    if (seconds <= start && !danger_timer_.is_running())
        StartDanger(seconds);
    else if (seconds > start && danger_timer_.is_running())
        StopDanger();
}

void AGameTopPanel::StartDanger(float seconds)
{
    danger_timer_.restart();
    const float end = end_time_ * time_factor_;
    const float start = start_time_ * time_factor_;
    // With the sample settings (20, 5, 1000 ms, 250 ms) and 12.5 seconds left, span is 750 and the
    // period is 250 + 7.5 × 750 / 15 = 625 ms. At or below the end time, or when start is not
    // above end, the end period is used.
    if (seconds > end && start > end) {
        // Signed: settings whose start period is below the end period make
        // the blink quicken the other way instead of wrapping round.
        const float span = static_cast<float>(static_cast<std::int64_t>(start_period_) -
                                              static_cast<std::int64_t>(end_period_));
        const float period = static_cast<float>(end_period_) + (seconds - end) * span / (start - end);
        // A negative result clamps to 0 instead of wrapping in the unsigned cast.
        blink_period_ = period > 0.0f ? static_cast<std::uint64_t>(period) : 0;
    } else {
        blink_period_ = end_period_;
    }
    // Restarted with every blink, so the sound comes delay_before_sound_ ms after each one.
    sound_delay_ = delay_before_sound_;
    sound_timer_.restart();
    OnDangerStart();
}

void AGameTopPanel::StopDanger()
{
    // Returns early when not running, so OnDangerStop fires only on a real stop and callers may
    // call this freely.
    if (!danger_timer_.is_running())
        return;
    danger_timer_.stop();
    if (!sound_timer_.is_stopped())
        sound_timer_.stop();
    OnDangerStop();
}

bool AGameTopPanel::DoUpdate(float)
{
    if (GetOpenState() != OPENED && GetOpenState() != OPENING)
        return true;
    // When a period has run out, the time left is reread. Danger restarts, with a new period, only
    // strictly below the scaled start time; a missing game value stops it.
    if (danger_timer_.is_running() && static_cast<std::uint64_t>(danger_timer_.time()) >= blink_period_) {
        velmo::CGameValue* time_left =
            velmo::engine_values.is_available() ? velmo::engine_values->Find("GV_LEVEL_TIME_LEFT") : nullptr;
        const float seconds = time_left != nullptr ? time_left->GetValue().as_float() : 0.0f;
        if (time_left != nullptr && seconds < start_time_ * time_factor_)
            StartDanger(seconds);
        else
            StopDanger();
    }
    // The sound plays once per restart of sound_timer_.
    if (!sound_timer_.is_stopped() && static_cast<std::uint64_t>(sound_timer_.time()) >= sound_delay_) {
        PlaySound(danger_sound_);
        sound_timer_.stop();
    }
    return true;
}

// ---- CAdventureTopPanel --------------------------------------------------

CAdventureTopPanel::CAdventureTopPanel(const velmo::CXmlNode& node)
    : AGameTopPanel(node, nullptr),
      AObserver(EVENT_TROPHY, EVENT_LIVES, EVENT_ADVENTURE_START)
{
    // Each on and each off phase takes half a period, and count is doubled. For example, a period
    // of 0.5 and a count of 3 give 250 ms steps and 6 steps.
    const velmo::CXmlNode blink = Setting(node, "NoResourceBlink");
    blink_step_ = Milliseconds(blink.GetFloat("period", 0.0f) * 0.5f);
    blink_steps_ = blink.GetInt("count", 0) * 2;
    glare_sound_ = Setting(node, "TrophyButton").GetString("glare_sound", "");
    small_font_threshold_ = Setting(node, "SmallFontResourceStartValue").GetInt("value", 10000);

    // The life-danger animation starts still, and the add-life emitter starts closed and stopped
    // until a life is gained.
    GetWidget<velmo::CGuiImage>("ID_LIFE_DANGER")->BreakAnimation();
    GetWidget("ID_ADD_LIFE")->Close();
    GetWidget<velmo::CGuiEmitter>("ID_ADD_LIFE")->Stop();
    // An emitter control plays from its making: the glare waits for a trophy.
    StopEffect("ID_TROPHY_ROOM_GLARE");
}

CAdventureTopPanel::~CAdventureTopPanel() = default;

void CAdventureTopPanel::SetupForGameScene()
{
    ShowAtOnce(*this, "ID_MENU", false);
    ShowAtOnce(*this, "ID_BACK_IMG_SHOP", false);
    ShowAtOnce(*this, "ID_SHOW_CITY", true);
    ShowAtOnce(*this, "ID_BACK_IMG_GAME", true);
}

void CAdventureTopPanel::SetupForShopScene()
{
    ShowAtOnce(*this, "ID_MENU", true);
    ShowAtOnce(*this, "ID_BACK_IMG_SHOP", true);
    ShowAtOnce(*this, "ID_SHOW_CITY", false);
    ShowAtOnce(*this, "ID_BACK_IMG_GAME", false);
}

void CAdventureTopPanel::SetTrophyRoomAvailable(bool available)
{
    trophy_room_available_ = available;
    UpdateTrophyButtons();
}

// The button needs both a trophy and an available room. The not-available mark shows only while no
// trophy is owned.
void CAdventureTopPanel::UpdateTrophyButtons()
{
    const bool owns = OwnsTrophy();
    GetWidget("ID_TROPHY_ROOM")->SetEnabled(owns && trophy_room_available_);
    GetWidget("ID_TROPHY_ROOM_NA")->SetOpened(!owns);
}

void CAdventureTopPanel::DoOpen()
{
    // The font flags are set before the counters' zero-time update, so that update already sees
    // them.
    UpdateFontFlags();
    for (const char* id : {"ID_RESOURCE_1", "ID_RESOURCE_2", "ID_RESOURCE_3", "ID_RESOURCE_4"}) {
        const auto indicator = GetWidget<velmo::CGuiIndicator>(id);
        indicator->Update(0.0f);
        if (const auto& state = indicator->GetCurrentState())
            state->Complete();
    }
    UpdateTrophyButtons();
    StopEffect("ID_ADD_LIFE");
    GetWidget<velmo::CGuiImage>("ID_LIFE_DANGER")->BreakAnimation();
}

bool CAdventureTopPanel::DoUpdate(float dt)
{
    AGameTopPanel::DoUpdate(dt);
    // Before the counters update: a flag set since the last frame changes
    // their look in this frame's update.
    for (const char* id : {"ID_RESOURCE_1", "ID_RESOURCE_2", "ID_RESOURCE_3", "ID_RESOURCE_4"})
        KeepHiddenLooksInStep(*GetWidget<velmo::CGuiIndicator>(id));
    // This and the step above run even while the panel is closed; only the blink waits for the
    // open states.
    UpdateFontFlags();
    if (GetOpenState() != OPENED && GetOpenState() != OPENING)
        return true;
    // The flags are on at odd steps' ends? No: the counter is even when they are on. Start sets
    // them on at 0, step 1 clears them, step 2 sets them. With 6 steps, the last step, which is
    // even, leaves the lacking bits set when the timer stops.
    if (!blink_timer_.is_stopped() && static_cast<std::uint64_t>(blink_timer_.time()) >= blink_step_in_force_) {
        ++blink_counter_;
        SetLackFlags(blink_counter_ % 2 == 0);
        if (blink_counter_ < blink_steps_)
            blink_timer_.restart();
        else
            blink_timer_.stop();
    }
    return true;
}

void CAdventureTopPanel::UpdateFontFlags()
{
    if (!user_record.exists())
        return;
    CUser& user = *user_record;
    bool small = true;
    // Only game variables GV_RESOURCE_1 to GV_RESOURCE_3 are weighed.
    for (int variable = GV_RESOURCE_1; variable <= GV_RESOURCE_3; ++variable)
        small = small && user.GetValue(variable) < small_font_threshold_;
    // The small-font bit goes on when any of the three reaches the threshold and comes off when
    // all are below. For example, 9999, 500 and 10000 against 10000 set it. The bit is tested by
    // comparison and changed by adding or subtracting 2, which keeps bit 1 intact.
    for (int variable = GV_RESOURCE_1; variable <= GV_RESOURCE_3; ++variable) {
        const int flags = user.GetValueFlags(variable);
        if (small && flags >= FLAG_SMALL_FONT)
            user.SetValueFlags(variable, flags - FLAG_SMALL_FONT);
        else if (!small && flags < FLAG_SMALL_FONT)
            user.SetValueFlags(variable, flags + FLAG_SMALL_FONT);
    }
}

void CAdventureTopPanel::StartResourceBlink(const ResourceBits& lacking)
{
    // The counter restarts at 0 with the flags on, so each call begins a full blink sequence.
    lacking_ = lacking;
    SetLackFlags(true);
    blink_counter_ = 0;
    blink_step_in_force_ = blink_step_;
    blink_timer_.restart();
}

void CAdventureTopPanel::StopResourceBlink()
{
    SetLackFlags(false);
    blink_timer_.stop();
}

void CAdventureTopPanel::SetLackFlags(bool on)
{
    if (!user_record.exists())
        return;
    CUser& user = *user_record;
    // Bit i acts on variable i + 1. The lacking bit is set only where that bit is true and on is
    // true, and cleared everywhere else. Other flag bits are kept, and an empty lacking_ changes
    // nothing.
    for (std::size_t i = 0; i < lacking_.size(); ++i) {
        const int variable = static_cast<int>(i) + 1;
        const int flags = user.GetValueFlags(variable);
        user.SetValueFlags(variable, lacking_[i] && on ? flags | FLAG_LACKING : flags & ~FLAG_LACKING);
    }
}

void CAdventureTopPanel::ShowTrophyRoomGlare()
{
    // Plays only after EVENT_TROPHY has set the pending flag, and clears it, so each trophy gives
    // one glare.
    if (!glare_pending_)
        return;
    GetWidget("ID_TROPHY_ROOM_GLARE")->Open();
    GetWidget<velmo::CGuiEmitter>("ID_TROPHY_ROOM_GLARE")->Play(true);
    PlaySound(glare_sound_);
    glare_pending_ = false;
}

void CAdventureTopPanel::PlayAddLife()
{
    GetWidget("ID_ADD_LIFE")->Open();
    GetWidget<velmo::CGuiEmitter>("ID_ADD_LIFE")->Play(true);
}

// Stops the emitter and closes the control at once. This is used at construction, on opening and
// when an adventure starts.
void CAdventureTopPanel::StopEffect(const char* id)
{
    GetWidget<velmo::CGuiEmitter>(id)->Stop();
    GetWidget(id)->CloseImmediately();
}

void CAdventureTopPanel::OnDangerStart()
{
    GetWidget<velmo::CGuiImage>("ID_LIFE_DANGER")->PlayAnimation();
}

void CAdventureTopPanel::OnDangerStop()
{
    GetWidget<velmo::CGuiImage>("ID_LIFE_DANGER")->BreakAnimation();
}

void CAdventureTopPanel::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_MENU")
        SetResult(RESULT_MENU);
    else if (id == "ID_SHOW_CITY")
        SetResult(RESULT_SHOW_CITY);
    else if (id == "ID_TROPHY_ROOM")
        SetResult(RESULT_TROPHY_ROOM);
}

void CAdventureTopPanel::OnEvent(int event, const velmo::core::param& first, const velmo::core::param&)
{
    switch (event) {
    case EVENT_TROPHY:
        UpdateTrophyButtons();
        glare_pending_ = true;
        break;
    case EVENT_LIVES: {
        // The first parameter is read as a signed change in lives; a non-integer or zero is
        // ignored. A gain registers the add-life sound and plays the effect; a loss only registers
        // the lose-life sound.
        if (first.type() != velmo::core::param::int_type || first.as_int() == 0)
            break;
        const bool gained = first.as_int() > 0;
        if (adventure_depot.exists() && velmo::engine_media.is_available()) {
            const std::string& sound =
                gained ? adventure_depot->GetAddLifeSound() : adventure_depot->GetLoseLifeSound();
            if (!sound.empty())
                velmo::engine_media->RegisterSample(sound);
        }
        if (gained)
            PlayAddLife();
        break;
    }
    // Clears both effects and the danger warning left from a previous adventure.
    case EVENT_ADVENTURE_START:
        StopEffect("ID_ADD_LIFE");
        StopEffect("ID_TROPHY_ROOM_GLARE");
        StopDanger();
        break;
    default:
        break;
    }
}
