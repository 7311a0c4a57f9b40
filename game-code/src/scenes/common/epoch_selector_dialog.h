// The row of the adventure's seven epochs: the passed ones (P), the current
// one (A, with its button B and its lit face G) and those to come (D).  In
// mode 0 the current epoch is usable at once with two fires burning beside
// it; in modes 1 and 2 an appear effect (an emitter and a sound) plays first,
// once the owner starts it, and only its end lights the epoch.  Modes 0 and 1
// offer back and play, mode 2 menu and continue.  The dialog plays its own
// sound theme while open.  A current epoch index outside 0 to 6 selects no
// epoch: nothing is lit, usable or burning.
//
//     <EpochSelectorDialog ...>
//         <Settings>
//             <NewEpoch appear_emitter="..." emitter_offset="x, y" appear_sound="..."/>
//             <CurEpoch fire_emitter="..." left_fire_offset="x, y" right_fire_offset="x, y"/>
//         </Settings>
//         <SoundTheme> ... </SoundTheme>
//         ...ID_BACK, ID_PLAY, ID_MENU, ID_CONTINUE, ID_EPOCH_<n>_<P|A|D|B|G>...
//     </EpochSelectorDialog>
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"
#include "gui/gui_dialog_ex.h"
#include "sound/sound_theme.h"

#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class IChannel;
} // namespace velmo

class CEpochSelectorDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BACK = 4, RESULT_PLAY = 5, RESULT_MENU = 6, RESULT_CONTINUE = 7 };
    enum : int { MODE_SHOW = 0, MODE_FIRST_SHOW = 1, MODE_COMPLETED = 2 };
    static constexpr int epochs = 7;
    static constexpr int no_epoch = -1;

    // Built closed, laid out for mode 0.
    CEpochSelectorDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CEpochSelectorDialog() override;

    void SetMode(int mode);
    // The owner calls it once the dialog has finished opening.
    void StartAppear() { appear_running_ = true; }

    // The player's epoch, or no_epoch outside 0 to 6 (or without a player).
    static int CurrentEpoch();
    // "ID_EPOCH_<epoch>_<letter>".
    static std::string EpochControlId(int epoch, char letter);

    int GetMode() const { return mode_; }
    bool HasAppearEmitter() const { return static_cast<bool>(appear_emitter_); }
    bool HasFires() const { return left_fire_ && right_fire_; }
    const SoundTheme& GetSoundTheme() const { return sound_theme_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoUpdate(float dt) override;
    void DoRenderAfterWidgets() override;

private:
    std::shared_ptr<velmo::AEmitter> CreateEmitterAt(int epoch, const std::string& name,
                                                      const velmo::core::point2f& offset);
    void CreateFires(int epoch);
    void PrepareAppear(int epoch);
    void MakeUsable(int epoch);

    int mode_ = MODE_SHOW;
    SoundTheme sound_theme_;
    std::string appear_emitter_name_;
    velmo::core::point2f appear_offset_;
    std::string appear_sound_;
    std::string fire_emitter_name_;
    velmo::core::point2f left_fire_offset_;
    velmo::core::point2f right_fire_offset_;
    std::shared_ptr<velmo::AEmitter> appear_emitter_;
    bool appear_sound_started_ = false;
    bool appear_running_ = false;
    std::shared_ptr<velmo::AEmitter> left_fire_;
    std::shared_ptr<velmo::AEmitter> right_fire_;
    velmo::core::dynamic_interface<velmo::IChannel> appear_channel_;
};
