// The top panels of the blitz, tourney and extras levels, above the board.
// Each has the danger blink of AGameTopPanel and sets no result.
//
// CBlitzTopPanel: the difficulty, the cup the player's wins have earned and
// the place the running result would take in the difficulty's high scores;
// its danger thresholds are written for the hard difficulty and scale with
// the difficulty's longest time.  CTourneyTopPanel: the running time, the
// medal it still earns (a sound and an effect when it drops), the time to
// beat (the champion's, or the player's own best once the player holds a
// record and is within the champion's time) and the running place.
// CExtrasTopPanel: the extras level.
//
//     <BlitzTopPanel>
//         <Settings>
//             <Danger .../>
//             <DifficultyStrings easy="blitz_easy" normal="blitz_normal" hard="blitz_hard"/>
//         </Settings>
//         ...ID_PLACE, ID_BLITZ_DIFFICULTY, and optionally ID_CUPS (a page a cup
//         id and "NONE"), ID_CUP_CHANGING, ID_RESOURCE_4, ID_LEVEL...
//     </BlitzTopPanel>
//     <TourneyTopPanel>
//         <Settings medal_change_sound="medal_drop"> <Danger .../> </Settings>
//         ...optional ID_TIME, ID_RIVAL_TIME, ID_CHAMPION, ID_YOUR_BEST, ID_PLACE,
//         ID_CUP_CHANGING...
//     </TourneyTopPanel>
//     <ExtrasTopPanel> ...ID_LEVEL... </ExtrasTopPanel>
#pragma once

#include "scenes/common/game_top_panel.h"
#include "scenes/game/game_scene/result_support.h"
#include "systems/observers.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {
class CGuiLabel;
class CGuiPageControl;
} // namespace velmo

class CBlitzTopPanel : public AGameTopPanel, public velmo::AObserver {
public:
    // The developer-keys event and its keys.
    enum : int { EVENT_DEVELOPER_KEYS = 1 };
    enum : int { KEY_PLAY_EFFECT = 62, KEY_NEXT_CUP = 199, KEY_PREVIOUS_CUP = 207 };
    static constexpr std::uint64_t max_cup_index = 200;

    explicit CBlitzTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);
    ~CBlitzTopPanel() override;

    // The cup's page, or "NONE" for an empty id; an id without a page leaves
    // the pages as they are.
    void ShowCup(const std::string& cup);
    // The difficulty's name and the cup of the wins so far (the level in
    // play not counted as won), without an effect.
    void UpdateDifficultyAndCup();
    // After a won level: a new cup shows with its effect.
    void UpdateCup();

    const std::string& GetShownCup() const { return shown_cup_; }
    std::uint64_t GetCupIndex() const { return cup_index_; }

    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    bool DoUpdateAfterWidgets(float dt) override;
    void OnDangerStart() override {}
    void OnDangerStop() override {}

private:
    void PlayCupEffect();
    // Moves the developer keys' cup index by `step` until the cup changes.
    void StepCup(int step);

    std::shared_ptr<velmo::CGuiPageControl> cups_;
    DifficultyTexts difficulty_texts_;
    std::uint64_t cup_index_ = 0;
    std::string shown_cup_;
    std::shared_ptr<velmo::CGuiLabel> place_;
    std::int64_t shown_place_ = 0;
};

class CTourneyTopPanel : public AGameTopPanel {
public:
    enum : int { MEDAL_GOLD = 0, MEDAL_SILVER = 1, MEDAL_BRONZE = 2, MEDAL_NONE = 3 };

    explicit CTourneyTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

    int GetShownMedal() const { return shown_medal_; }

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    void OnDangerStart() override {}
    void OnDangerStop() override {}

private:
    int shown_medal_ = MEDAL_GOLD;
    std::string medal_change_sound_;
};

class CExtrasTopPanel : public AGameTopPanel {
public:
    explicit CExtrasTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver = nullptr);

protected:
    bool DoUpdate(float dt) override;
    void OnDangerStart() override {}
    void OnDangerStop() override {}

private:
    std::int64_t shown_level_ = 0;
};
