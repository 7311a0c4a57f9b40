/*
 * Builds the three menu panels from layout nodes; each constructor reads its settings and leaves
 * the panel open, and a click on a listed control id becomes the panel's result through the id
 * tables below. The top panel plays the trophy button's first appearance as a chain driven by
 * DoUpdate. StartTrophyButtonAppear closes both trophy controls and sends a sprite on a move
 * effect. When the effect is gone, the first emitter starts and two delay timers begin: one
 * reopens the trophy controls and drops the sprite, the other starts the second emitter. The
 * bottom panel keeps tourney and blitz as two Mode records: Refresh locks or unlocks them from the
 * player's flags, and StartAppear arms a timer after which UpdateMode unlocks the button and fades
 * its lock away.
 */
#include "scenes/menu/menu_panels.h"

#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "resources/sprite_cache.h"
#include "scenes/menu/desktop_notice.h"
#include "controls/offset_effect.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "systems/values.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cmath>

namespace {

// ID_INTRO has no entry here because OnControlClick handles it apart; a click on any id not listed
// leaves the panel's result as it was.
const velmo::CDialogResults top_results{{"ID_BEST_CITY", CTopMenuPanel::RESULT_BEST_CITY},
                                        {"ID_CHANGE_USER", CTopMenuPanel::RESULT_CHANGE_USER},
                                        {"ID_TROPHY_ROOM", CTopMenuPanel::RESULT_TROPHY_ROOM},
                                        {"ID_EXTRAS", CTopMenuPanel::RESULT_EXTRAS}};

// These values start at 4 like the top panel's, so the two panels share numbers; the scene tells
// them apart only by which panel it asks.
const velmo::CDialogResults bottom_results{
    {"ID_PLAY", CBottomMenuPanel::RESULT_PLAY},       {"ID_TOURNEY", CBottomMenuPanel::RESULT_TOURNEY},
    {"ID_BLITZ", CBottomMenuPanel::RESULT_BLITZ},     {"ID_OPTIONS", CBottomMenuPanel::RESULT_OPTIONS},
    {"ID_HELP", CBottomMenuPanel::RESULT_HELP},       {"ID_MORE_GAMES", CBottomMenuPanel::RESULT_MORE_GAMES},
    {"ID_EXIT", CBottomMenuPanel::RESULT_EXIT}};

// The trophy button is these two controls, opened, closed and hidden together.
const char* const trophy_ids[] = {"ID_TROPHY_ROOM_BACK", "ID_TROPHY_ROOM"};

std::shared_ptr<velmo::AEmitter> StartEmitter(const std::string& alias, const velmo::core::point2f& at)
{
    // An empty alias or an unavailable particle system gives an empty pointer, which StepEmitter
    // and DoRenderAfterWidgets skip.
    if (alias.empty() || !velmo::engine_particles.is_available())
        return {};
    return velmo::engine_particles->CreateEmitter(alias, at.x, at.y, true);
}

// Steps the emitter; one that has ended is dropped.
void StepEmitter(std::shared_ptr<velmo::AEmitter>& emitter, float dt)
{
    if (!emitter)
        return;
    emitter->Update(dt);
    // Resetting the member makes it null, so later frames neither step nor render a finished
    // emitter.
    if (!emitter->IsAlive())
        emitter.reset();
}

} // namespace

// ---- top panel ---------------------------------------------------------------

CTopMenuPanel::CTopMenuPanel(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, OPENED)
{
    // Each setting falls back to the default given in its call; move_time defaults to 0.1 s, the
    // same as the header's initial value.
    const velmo::CXmlNode appear = node.SelectNode("Settings/TrophyButtonAppear");
    appear_sound_ = appear.GetString("sound", "");
    button_delay_ = appear.GetFloat("button_delay", 0.0f);
    const velmo::CXmlNode sprite = appear.SelectNode("Sprite");
    sprite_alias_ = sprite.GetString("alias", "");
    start_offset_ = sprite.GetPoint2f("start_offset", {});
    end_offset_ = sprite.GetPoint2f("end_offset", {});
    move_time_ = sprite.GetFloat("move_time", 0.1f);
    const velmo::CXmlNodeList emitters = appear.SelectNodes("Emitter");
    // An invalid list counts as no emitters, and first_ then keeps an empty alias, so StartEmitter
    // starts nothing for it.
    const unsigned count = emitters.IsValid() ? emitters.GetCount() : 0;
    if (count > 0) {
        first_ = {emitters.GetNode(0).GetString("alias", ""), emitters.GetNode(0).GetPoint2f("offset", {})};
    }
    // Only the second emitter reads a delay, and emitters after the second are never read;
    // has_second_ decides whether DoUpdate arms second_timer_ at landing.
    if (count > 1) {
        const velmo::CXmlNode second = emitters.GetNode(1);
        second_ = {second.GetString("alias", ""), second.GetPoint2f("offset", {})};
        second_delay_ = second.GetFloat("delay", 0.0f);
        has_second_ = true;
    }
    // The version label is optional: when FindWidget finds no label, the cast gives null and
    // nothing is set.
    if (const auto version = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget("ID_VERSION")))
        version->GetLabel().SetParam(velmo::engine_values->Get("game_version")->GetValue());
}

CTopMenuPanel::~CTopMenuPanel() = default;

void CTopMenuPanel::Refresh()
{
    // Without a profiles system the name is empty, which hides the greeting below.
    const std::string name = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    const auto welcome = GetWidget<velmo::CGuiLabel>("ID_WELCOME");
    welcome->GetLabel().SetParam(name);
    // No greeting without a player: at the first start, or once the current
    // player is removed.
    welcome->SetOpened(!name.empty());
    // Refresh ends in DoOpen, so the trophy and best city buttons follow the current player too.
    DoOpen();
}

void CTopMenuPanel::ShowTrophyButton(bool shown)
{
    for (const char* id : trophy_ids)
        GetWidget(id)->SetOpened(shown);
}

void CTopMenuPanel::DoOpen()
{
    // The trophy button shows only once its appearance has been recorded for the player; best city
    // shows only when the player's best city holds constructions.
    const bool has_player = user_record.exists();
    ShowTrophyButton(has_player && user_record->_was_menu_trophy_button_shown);
    GetWidget("ID_BEST_CITY")->SetOpened(has_player && !user_record->_best_city.constructions.empty());
}

void CTopMenuPanel::StartTrophyButtonAppear()
{
    // The controls stay closed until button_timer_ expires in DoUpdate after the sprite lands.
    for (const char* id : trophy_ids)
        GetWidget(id)->Close();
    // Without a sprite alias or a sprite cache no sprite flies and flying_ stays false, so no
    // emitter or timer starts and the trophy controls stay closed until DoOpen opens them again.
    if (!sprite_alias_.empty() && velmo::rm_sprite_cache.is_available()) {
        sprite_ = std::make_shared<velmo::CSprite>(velmo::rm_sprite_cache->GetDesc(sprite_alias_.c_str()),
                                                   start_offset_.x, start_offset_.y);
        // Example: start (0, 0), end (300.7, -120), move_time 0.5 gives dx 300 and dy -120 after
        // truncation, so speed is max(300, 120) / 0.5 = 600; a move time of 0 or less gives speed
        // 0.
        const float dx = std::trunc(end_offset_.x - start_offset_.x);
        const float dy = std::trunc(end_offset_.y - start_offset_.y);
        // The speed that makes the flight last the move time.
        const float speed = move_time_ > 0.0f ? std::max(std::fabs(dx), std::fabs(dy)) / move_time_ : 0.0f;
        sprite_->AttachEffect(std::make_shared<CMoveEffect>(start_offset_, end_offset_, false, true, true, speed));
        // DoUpdate treats the landing as seen once flying_ is set and the sprite's effect count
        // has fallen to zero.
        flying_ = true;
    }
    if (!appear_sound_.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(appear_sound_);
}

bool CTopMenuPanel::DoUpdate(float dt)
{
    // On the frame the button delay passes, the sprite is dropped and the real controls open in
    // its place; stopping the timer makes Expired false afterwards, so this runs once.
    if (button_timer_.Expired()) {
        ShowTrophyButton(true);
        sprite_.reset();
        flying_ = false;
        button_timer_.timer.stop();
    }
    // The second emitter's delay counts from the landing, independent of the button's delay.
    if (second_timer_.Expired()) {
        second_timer_.timer.stop();
        second_emitter_ = StartEmitter(second_.alias, second_.position);
    }
    if (sprite_) {
        sprite_->Update(dt);
        // The move effect leaves the sprite when it ends.
        if (flying_ && sprite_->GetEffectCount() == 0) {
            // Clearing flying_ first makes the landing steps below run only once, though the
            // sprite stays until button_timer_ expires.
            flying_ = false;
            if (auto* animation = sprite_->GetAnimation())
                animation->Play();
            first_emitter_ = StartEmitter(first_.alias, first_.position);
            // Both delays count from this frame, rounded to the nearest millisecond: button_delay
            // 1.25 s gives 1250.5, stored as 1250 ms.
            button_timer_.Restart(DelayMs(button_delay_, true));
            if (has_second_)
                second_timer_.Restart(DelayMs(second_delay_, true));
        }
    }
    // The emitters are stepped after the timers, so a second emitter started this frame already
    // gets its first update.
    StepEmitter(first_emitter_, dt);
    StepEmitter(second_emitter_, dt);
    return true;
}

void CTopMenuPanel::DoRenderAfterWidgets()
{
    // Drawn after the widgets, so the flying sprite and the bursts cover the panel's controls.
    if (sprite_)
        sprite_->Render();
    for (const auto& emitter : {first_emitter_, second_emitter_})
        if (emitter)
            emitter->Render();
}

void CTopMenuPanel::OnControlClick(velmo::CGuiControl* control)
{
    // A click on ID_INTRO starts the trophy appearance and sets no result.
    if (control->GetId() == "ID_INTRO")
        StartTrophyButtonAppear();
    else
        SetResultFor(*this, top_results, control->GetId());
}

// ---- bottom panel ------------------------------------------------------------

CBottomMenuPanel::CBottomMenuPanel(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, OPENED)
    , modes_{{"ID_TOURNEY", "ID_TOURNEY_LOCK_IMG", "ID_TOURNEY_UNLOCK_EMITTER", {}, {}, false},
             {"ID_BLITZ", "ID_BLITZ_LOCK_IMG", "ID_BLITZ_UNLOCK_EMITTER", {}, {}, false}}
{
    const velmo::CXmlNode unlock = node.SelectNode("Settings/UnlockButtons");
    disappear_time_ = unlock.GetFloat("disappear_time", 0.0f);
    modes_[0].sound = unlock.GetString("tourney_sound", "");
    modes_[1].sound = unlock.GetString("blitz_sound", "");
    unlock_delay_ = unlock.GetFloat("delay", 0.0f);
    // When the engine value for_tarv_site reads 0, both more-games controls close at once; a
    // layout without one of them is skipped through FindWidget's null result.
    if (velmo::engine_values->Get("for_tarv_site")->GetValue().as_int() == 0) {
        for (const char* id : {"ID_MORE_GAMES", "ID_MORE_GAMES_IMG"})
            if (const auto control = FindWidget(id))
                control->CloseImmediately();
    }
}

void CBottomMenuPanel::RefreshMode(Mode& mode, bool shown)
{
    // A fade in progress is stopped: fading_ clears and the lock loses its effects, but the unlock
    // timer is left alone, so a pending unlock still fires later in UpdateMode.
    mode.fading = false;
    const auto button = GetWidget<velmo::CGuiButton>(mode.button_id);
    button->SetEnabled(shown);
    button->SetState(shown ? velmo::AGuiBaseButton::NORMAL : velmo::AGuiBaseButton::DISABLED);
    const auto lock = GetWidget<velmo::CGuiImage>(mode.lock_id);
    lock->SetOpened(!shown);
    if (const auto& sprite = lock->GetSprite())
        sprite->DetachAllEffects(false);
    // Transparency goes back to 0, the first value UpdateMode's fade is given.
    lock->SetTransparency(0.0f);
    GetWidget<velmo::CGuiEmitter>(mode.emitter_id)->Close();
}

void CBottomMenuPanel::Refresh()
{
    const bool has_player = user_record.exists();
    RefreshMode(modes_[0], has_player && user_record->_was_menu_tourney_button_shown);
    RefreshMode(modes_[1], has_player && user_record->_was_menu_blitz_button_shown);
}

void CBottomMenuPanel::DoOpen()
{
    // Every open of the panel reapplies the player's flags.
    Refresh();
}

void CBottomMenuPanel::StartAppear(Mode& mode)
{
    // The delay is truncated, not rounded: 0.9999 s gives 999.9 and so 999 ms. The button keeps
    // the locked state Refresh gave it until the timer expires.
    mode.unlock_timer.timer.start();
    mode.unlock_timer.delay_ms = DelayMs(unlock_delay_, false);
}

void CBottomMenuPanel::StartTourneyButtonAppear()
{
    StartAppear(modes_[0]);
}

void CBottomMenuPanel::StartBlitzButtonAppear()
{
    StartAppear(modes_[1]);
}

void CBottomMenuPanel::UpdateMode(Mode& mode)
{
    const auto lock = GetWidget<velmo::CGuiImage>(mode.lock_id);
    // The timer is stopped at the end of this block, so the unlock runs once per StartAppear.
    if (mode.unlock_timer.Expired()) {
        mode.fading = true;
        const auto button = GetWidget<velmo::CGuiButton>(mode.button_id);
        button->Enable();
        button->SetState(velmo::AGuiBaseButton::NORMAL);
        // The lock fades over disappear_time_ seconds; fading stays set until the lock has no
        // effect playing.
        const auto fade = CTransparencyEffect::OneShot(disappear_time_, 0.0f, 1.0f);
        lock->AttachEffect(fade);
        const auto emitter = GetWidget<velmo::CGuiEmitter>(mode.emitter_id);
        emitter->Open();
        emitter->Play(false);
        if (!mode.sound.empty() && velmo::engine_media.is_available())
            velmo::engine_media->RegisterSample(mode.sound);
        mode.unlock_timer.timer.stop();
    }
    // Once the fade's effects have all ended the lock closes; a Refresh during the fade clears
    // fading, so this closing is skipped.
    if (mode.fading && !lock->IsAnyPlaying()) {
        lock->Close();
        mode.fading = false;
    }
}

bool CBottomMenuPanel::DoUpdate(float)
{
    // Tourney and blitz are stepped every frame, each on its own timer, so both can unlock at
    // once.
    for (Mode& mode : modes_)
        UpdateMode(mode);
    return true;
}

// A lock's hint names what opens its mode, from the rule that opens it:
// the adventure levels to win, and how many the player has won.
void CBottomMenuPanel::OnShowGuiHint(const std::string& control_id, const std::shared_ptr<velmo::CGuiDialogEx>& hint)
{
    // Only the two lock images have their hints filled in; any other control id, a missing hint or
    // a hint without an ID_HINT label leaves the hint as it came.
    const char* mode = control_id == "ID_TOURNEY_LOCK_IMG" ? "tourney"
                       : control_id == "ID_BLITZ_LOCK_IMG" ? "blitz"
                                                            : nullptr;
    if (mode == nullptr || !hint)
        return;
    const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(hint->FindWidget("ID_HINT"));
    if (!label)
        return;
    // Without an event depot a default ModeUnlock fills the two parameters.
    const ModeUnlock unlock = user_event_depot.exists() ? user_event_depot->GetModeUnlock(mode) : ModeUnlock{};
    label->GetLabel().SetParams(unlock.levels, unlock.won);
}

void CBottomMenuPanel::OnControlClick(velmo::CGuiControl* control)
{
    SetResultFor(*this, bottom_results, control->GetId());
}

// ---- link panel --------------------------------------------------------------

CPRManMenuPanel::CPRManMenuPanel(const velmo::CXmlNode& node)
    : CGuiDialogEx(node, nullptr, OPENED)
    , url_(node.SelectNode("Settings").GetString("pr_url", ""))
{
}

// Only ID_PRMAN is acted on, and the panel never sets a result; the scene does not read this
// panel.
void CPRManMenuPanel::OnControlClick(velmo::CGuiControl* control)
{
    if (control->GetId() == "ID_PRMAN")
        OpenUrlOrSay(*this, url_);
}
