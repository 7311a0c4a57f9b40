/*
 * Builds a row of epoch controls from its XML and keeps its particle effects and sounds in step
 * with the dialog's mode. The constructor reads the effect settings and lays the dialog out
 * through SetMode. SetMode swaps the button pairs and either lights the current epoch with two
 * fires at once, or prepares an appear emitter and holds the epoch disabled. DoOpen sets the look
 * of every epoch. Once StartAppear is called, DoUpdate plays the appear sound once and runs the
 * emitter until it dies, then MakeUsable lights the epoch. A click that sets a result slides the
 * appear sound's channel to volume zero.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/epoch_selector_dialog.h"

#include "core/handles.h"
#include "kernel/audio.h"
#include "objects/emitter.h"
#include "scenes/common/dialog_controls.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "user/user.h"

namespace {

// DoOpen steps the appear emitter by this twice, so the effect has advanced 0.1 of its time before
// the first render.
constexpr float appear_first_steps = 0.05f;
// Length of the slide that takes the appear sound's volume to zero once a click has set a result.
constexpr float sound_fade_seconds = 0.5f;
// The channel's "leave as it is" values for a slide.
constexpr int unchanged_pan = -101;
constexpr float unchanged_pitch = -1.0f;

} // namespace

// Missing settings leave the names empty and the offsets at their defaults; an empty name makes
// CreateEmitterAt return null, so that effect never appears. SetMode must come last, because it
// builds emitters from these fields.
CEpochSelectorDialog::CEpochSelectorDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    const velmo::CXmlNode appear = node.SelectNode("Settings/NewEpoch");
    appear_emitter_name_ = appear.GetString("appear_emitter", "");
    appear_offset_ = appear.GetPoint2f("emitter_offset", {});
    appear_sound_ = appear.GetString("appear_sound", "");
    const velmo::CXmlNode fire = node.SelectNode("Settings/CurEpoch");
    fire_emitter_name_ = fire.GetString("fire_emitter", "");
    left_fire_offset_ = fire.GetPoint2f("left_fire_offset", {});
    right_fire_offset_ = fire.GetPoint2f("right_fire_offset", {});
    sound_theme_.Load(node.SelectNode("SoundTheme"));
    SetMode(MODE_SHOW);
}

CEpochSelectorDialog::~CEpochSelectorDialog() = default;

// The record's index is compared as unsigned against 7, e.g. 3 gives 3 and 7 gives no_epoch.
int CEpochSelectorDialog::CurrentEpoch()
{
    if (!user_record.exists() || user_record->_i_epoch >= static_cast<std::uint64_t>(epochs))
        return no_epoch;
    return static_cast<int>(user_record->_i_epoch);
}

// For example, (3, 'A') gives "ID_EPOCH_3_A".
std::string CEpochSelectorDialog::EpochControlId(int epoch, char letter)
{
    return "ID_EPOCH_" + std::to_string(epoch) + "_" + letter;
}

// Places the emitter at the top-left of the epoch's A control plus the offset. It returns null for
// no_epoch, for an empty name, when the particle system is unavailable, or when there is no A
// control.
std::shared_ptr<velmo::AEmitter> CEpochSelectorDialog::CreateEmitterAt(int epoch, const std::string& name,
                                                                        const velmo::core::point2f& offset)
{
    if (epoch == no_epoch || name.empty() || !velmo::engine_particles.is_available())
        return {};
    const auto anchor = GetWidget(EpochControlId(epoch, 'A'));
    if (!anchor)
        return {};
    return velmo::engine_particles->CreateEmitter(name, anchor->GetLeft() + offset.x, anchor->GetTop() + offset.y,
                                                  true);
}

void CEpochSelectorDialog::CreateFires(int epoch)
{
    left_fire_ = CreateEmitterAt(epoch, fire_emitter_name_, left_fire_offset_);
    right_fire_ = CreateEmitterAt(epoch, fire_emitter_name_, right_fire_offset_);
}

// Drops the fires so that none burns during the appear effect. It disables the epoch's button and
// closes its face until MakeUsable undoes both, and clears appear_running_ so the effect waits for
// StartAppear.
void CEpochSelectorDialog::PrepareAppear(int epoch)
{
    appear_emitter_ = CreateEmitterAt(epoch, appear_emitter_name_, appear_offset_);
    left_fire_.reset();
    right_fire_.reset();
    appear_sound_started_ = false;
    if (epoch != no_epoch) {
        GetWidget(EpochControlId(epoch, 'B'))->Disable();
        GetWidget(EpochControlId(epoch, 'G'))->CloseImmediately();
    }
    appear_running_ = false;
}

// DoUpdate calls this when the appear emitter dies. Resetting appear_emitter_ ends the appear
// branch there for good.
void CEpochSelectorDialog::MakeUsable(int epoch)
{
    CreateFires(epoch);
    if (epoch != no_epoch) {
        GetWidget(EpochControlId(epoch, 'B'))->Enable();
        GetWidget(EpochControlId(epoch, 'G'))->OpenImmediately();
    }
    appear_emitter_.reset();
}

// The mode is stored even when it is unknown, but only modes 0, 1 and 2 change the layout. Modes 0
// and 1 show back and play; mode 2 shows menu and continue.
void CEpochSelectorDialog::SetMode(int mode)
{
    mode_ = mode;
    if (mode != MODE_SHOW && mode != MODE_FIRST_SHOW && mode != MODE_COMPLETED)
        return;
    const bool from_menu = mode != MODE_COMPLETED;
    ShowAtOnce(*this, "ID_BACK", from_menu);
    ShowAtOnce(*this, "ID_PLAY", from_menu);
    ShowAtOnce(*this, "ID_MENU", !from_menu);
    ShowAtOnce(*this, "ID_CONTINUE", !from_menu);
    const int current = CurrentEpoch();
    // Mode 0 skips the appear effect and lights the fires at once.
    if (mode == MODE_SHOW) {
        appear_emitter_.reset();
        CreateFires(current);
    } else {
        PrepareAppear(current);
    }
}

void CEpochSelectorDialog::DoOpen()
{
    const int current = CurrentEpoch();
    // Without a current epoch the epochs still show as passed or to come by
    // the player's index; none is lit.
    const std::uint64_t index = user_record.exists() ? user_record->_i_epoch : 0;
    // For example, with index 3, epochs 0 to 2 open P, epoch 3 opens A and epochs 4 to 6 open D.
    for (int n = 0; n < epochs; ++n) {
        const auto at = static_cast<std::uint64_t>(n);
        const bool is_current = n == current;
        for (const auto& [letter, shown] : {std::pair<char, bool>{'P', at < index}, {'A', is_current},
                                            {'D', at > index}}) {
            if (const auto control = FindWidget(EpochControlId(n, letter)))
                control->SetOpened(shown);
        }
        // Every button is opened, but only the current one in mode 0 is enabled; in modes 1 and 2
        // it stays disabled until MakeUsable.
        if (const auto button = FindWidget(EpochControlId(n, 'B'))) {
            button->Open();
            button->SetEnabled(is_current && mode_ == MODE_SHOW);
        }
        if (const auto face = FindWidget(EpochControlId(n, 'G'))) {
            if (is_current && mode_ == MODE_SHOW)
                face->OpenImmediately();
            else
                face->CloseImmediately();
        }
    }
    // Cleared on each opening, so a click never slides a channel left over from an earlier
    // showing.
    appear_channel_ = {};
    if (appear_emitter_) {
        appear_emitter_->Update(appear_first_steps);
        appear_emitter_->Update(appear_first_steps);
    }
    // Restarted on every opening and stopped in DoClose.
    sound_theme_.Restart();
}

void CEpochSelectorDialog::DoClose()
{
    sound_theme_.Stop();
}

// The appear sound is tried at most once per PrepareAppear. The flag is set even when no sound
// could play, so a failed start is not retried each frame.
bool CEpochSelectorDialog::DoUpdate(float dt)
{
    if (appear_emitter_ && appear_running_) {
        if (!appear_sound_started_) {
            if (!appear_sound_.empty() && velmo::engine_media.is_available())
                appear_channel_ = velmo::engine_media->PlaySound(appear_sound_, velmo::audio::default_volume, false,
                                                                 velmo::audio::default_pan, velmo::audio::default_pitch, nullptr,
                                                                 false);
            appear_sound_started_ = true;
        }
        appear_emitter_->Update(dt);
        if (!appear_emitter_->IsAlive())
            MakeUsable(CurrentEpoch());
    }
    for (const auto& fire : {left_fire_, right_fire_})
        if (fire)
            fire->Update(dt);
    sound_theme_.Update();
    return true;
}

// Drawn after the widgets, so the effects lie over the epoch controls.
void CEpochSelectorDialog::DoRenderAfterWidgets()
{
    for (const auto& emitter : {appear_emitter_, left_fire_, right_fire_})
        if (emitter)
            emitter->Render();
}

void CEpochSelectorDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    if (id == "ID_BACK") {
        SetResult(RESULT_BACK);
    } else if (id == "ID_PLAY") {
        SetResult(RESULT_PLAY);
    } else if (id == "ID_MENU") {
        SetResult(RESULT_MENU);
    } else if (id == "ID_CONTINUE") {
        SetResult(RESULT_CONTINUE);
    } else {
        // A click on an epoch's button or face continues in mode 2 and plays in modes 0 and 1.
        for (int n = 0; n < epochs; ++n)
            if (id == EpochControlId(n, 'B') || id == EpochControlId(n, 'G'))
                SetResult(mode_ > MODE_FIRST_SHOW ? RESULT_CONTINUE : RESULT_PLAY);
    }
    // Every result here is 4 to 7, so any handled control starts the fade; other ids leave it
    // alone.
    if (GetResult() != 0 && appear_channel_)
        appear_channel_->Slide(0, unchanged_pan, sound_fade_seconds, unchanged_pitch);
}
