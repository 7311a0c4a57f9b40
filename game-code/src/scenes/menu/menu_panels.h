// The three panels that stay on screen while the main menu shows: the top
// panel (the player's name, change player, best city, trophy room, extras,
// the version, and the trophy button's first appearance: a trophy flies to
// its place, two bursts follow, then the real button opens), the bottom
// panel (play, tourney, blitz, options, help, more games, exit; tourney and
// blitz stay locked until earned, and an earned lock fades away with a burst
// and a sound) and the link panel (one web address).  Each is open from its
// construction, reports a click as its result and never clears it; the menu
// scene reads, clears and acts.
//
//     <TopMenuPanel ...>
//         <Settings>
//             <TrophyButtonAppear sound="..." button_delay="s">
//                 <Sprite alias="..." start_offset="x, y" end_offset="x, y" move_time="s"/>
//                 <Emitter alias="..." offset="x, y"/>
//                 <Emitter alias="..." offset="x, y" delay="s"/>
//             </TrophyButtonAppear>
//         </Settings>
//         ...ID_WELCOME, ID_CHANGE_USER, ID_BEST_CITY, ID_TROPHY_ROOM(_BACK), ID_EXTRAS, ID_INTRO, ID_VERSION...
//     </TopMenuPanel>
//     <BottomMenuPanel ...>
//         <Settings><UnlockButtons disappear_time="s" delay="s" tourney_sound="..." blitz_sound="..."/></Settings>
//         ...ID_PLAY, ID_TOURNEY, ID_BLITZ, ID_OPTIONS, ID_HELP, ID_MORE_GAMES(_IMG), ID_EXIT,
//            ID_<TOURNEY|BLITZ>_LOCK_IMG, ID_<TOURNEY|BLITZ>_UNLOCK_EMITTER...
//     </BottomMenuPanel>
//     <PRManMenuPanel ...><Settings pr_url="https://..."/> ...ID_PRMAN... </PRManMenuPanel>
#pragma once

#include "core/geometry.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/menu/menu_dialog.h"

#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CSprite;
} // namespace velmo

class CTopMenuPanel : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_BEST_CITY = 4, RESULT_CHANGE_USER = 5, RESULT_TROPHY_ROOM = 6, RESULT_EXTRAS = 7 };

    // Built open.
    explicit CTopMenuPanel(const velmo::CXmlNode& node);
    ~CTopMenuPanel() override;

    // The current player's name in the greeting (hidden while there is no
    // current player), then the buttons as DoOpen sets them.
    void Refresh();
    void StartTrophyButtonAppear();

    const std::shared_ptr<velmo::CSprite>& GetFlyingSprite() const { return sprite_; }
    const std::shared_ptr<velmo::AEmitter>& GetFirstEmitter() const { return first_emitter_; }
    const std::shared_ptr<velmo::AEmitter>& GetSecondEmitter() const { return second_emitter_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    void DoRenderAfterWidgets() override;

private:
    struct EmitterDesc {
        std::string alias;
        velmo::core::point2f position;
    };

    void ShowTrophyButton(bool shown);

    std::string sprite_alias_;
    velmo::core::point2f start_offset_;
    velmo::core::point2f end_offset_;
    float move_time_ = 0.1f;
    EmitterDesc first_;
    EmitterDesc second_;
    bool has_second_ = false;
    float second_delay_ = 0.0f;
    std::string appear_sound_;
    float button_delay_ = 0.0f;
    std::shared_ptr<velmo::CSprite> sprite_;
    // The sprite is on its way: its landing has not been seen yet.
    bool flying_ = false;
    std::shared_ptr<velmo::AEmitter> first_emitter_;
    std::shared_ptr<velmo::AEmitter> second_emitter_;
    DelayTimer second_timer_;
    DelayTimer button_timer_;
};

class CBottomMenuPanel : public velmo::CGuiDialogEx {
public:
    enum : int {
        RESULT_PLAY = 4,
        RESULT_TOURNEY = 5,
        RESULT_BLITZ = 6,
        RESULT_OPTIONS = 7,
        RESULT_HELP = 8,
        RESULT_MORE_GAMES = 9,
        RESULT_EXIT = 10,
    };

    // Built open.
    explicit CBottomMenuPanel(const velmo::CXmlNode& node);

    // Each mode button locked or unlocked by the player's flags, a fade in
    // progress stopped; a pending unlock keeps waiting.
    void Refresh();
    // The unlock's animation follows after the panel's delay.
    void StartTourneyButtonAppear();
    void StartBlitzButtonAppear();

    bool IsTourneyLockFading() const { return modes_[0].fading; }
    bool IsBlitzLockFading() const { return modes_[1].fading; }

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnShowGuiHint(const std::string& control_id, const std::shared_ptr<velmo::CGuiDialogEx>& hint) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;

private:
    struct Mode {
        const char* button_id;
        const char* lock_id;
        const char* emitter_id;
        std::string sound;
        DelayTimer unlock_timer;
        bool fading = false;
    };

    void RefreshMode(Mode& mode, bool shown);
    void UpdateMode(Mode& mode);
    void StartAppear(Mode& mode);

    float disappear_time_ = 0.0f;
    float unlock_delay_ = 0.0f;
    // Tourney, then blitz.
    Mode modes_[2];
};

class CPRManMenuPanel : public velmo::CGuiDialogEx {
public:
    // Built open.
    explicit CPRManMenuPanel(const velmo::CXmlNode& node);

    const std::string& GetUrl() const { return url_; }

    void OnControlClick(velmo::CGuiControl* control) override;

private:
    std::string url_;
};
