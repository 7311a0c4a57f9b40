// The player record: the progress of the four game modes, the player's game
// variables (resources, score, lives, bonus counts) with one value set per
// mode, their limits, availability and display flags, the trophies, the
// city, the media history and the snapshot taken at the start of each
// epoch.  There is one record per process, held by `user_record`; its
// fields are public because the board, the panels, the menu, the shop and
// the city read and write them directly.  The order of the fields is the
// order the saved profile keeps them in.
#pragma once

#include "core/timers.h"
#include "game_types.h"
#include "utils/depot_provider.h"

#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmo {
class CGameValue;
}

struct ChipStateData;
struct LevelPlayStatistics;
struct UserEventStateData;

// A trophy earned: its points and when (seconds since 1970).
struct TrophyData {
    int points = 0;
    std::int64_t time = 0;
};

class CUser {
public:
    static constexpr std::uint64_t no_level = ~std::uint64_t(0);
    // The city draws a construction as a scaffold (upgrade 0), finished (1)
    // and decorated (2); play raises a bought one to the last.
    static constexpr unsigned decorated_upgrade = 2;

    using ValueSet = std::array<int, GV_COUNT>;
    using AvailSet = std::array<bool, GV_COUNT>;

    // One blitz run per difficulty.
    struct BlitzData {
        bool was_help_shown = false;
        int playing_level_state = 0;
        std::uint64_t start_level = no_level;
        std::uint64_t level = no_level;
        std::uint64_t n_wins = 0;
        std::string shown_cup;
        float time_rate = 1.0f;
        ValueSet resources{};
        AvailSet resource_avails{};
        ValueSet restart_resources{};
        std::uint64_t save_point = no_level;
        int save_score = 0;
    };

    // The background and music of the adventure levels from `level` on.
    struct MediaHistory {
        std::uint64_t level = 0;
        std::int64_t background = 0;
        std::string music;
    };

    struct ConstructionState {
        bool has_plan = false;
        bool bought = false;
        unsigned upgrade = 0;
    };

    struct CityState {
        std::map<std::string, ConstructionState> constructions;
    };

    using Trophies = std::map<std::string, TrophyData>;

    CUser();
    ~CUser();
    CUser(const CUser&) = delete;
    CUser& operator=(const CUser&) = delete;

    // ---- Mode and levels ----------------------------------------------

    // Selects the current mode and its value sets; for blitz a non-zero
    // difficulty also becomes the current difficulty.  Selecting the
    // current mode again does nothing.
    void SetGameMode(int mode, int difficulty);
    // 0 becomes easy; in blitz the current sets follow at once.
    void SetBlitzDifficulty(int difficulty);

    // The level of a mode (0: the current one) and, for blitz, of a
    // difficulty (0: the current one); -1 for no mode.
    std::int64_t GetLevel(int mode, int difficulty) const;
    // Writes the same field; no mode writes nothing.
    void SetLevel(std::int64_t level, int mode, int difficulty);

    // The playing state of a mode's level: 0 none, 1 in play, 2 completed.
    void SetLevelPlaying(int mode, int difficulty);
    bool IsLevelPlaying(int mode, int difficulty) const;
    // Back to 0; an adventure level that was in play first moves its level
    // bonus into the adventure resources.
    void ClearLevelPlaying(int mode, int difficulty);

    // The bonus variable taken into the next tourney level.
    void SetTourneyBonus(int variable) { _trn_bonus = variable; }

    // The last cup shown of a difficulty (0: the current one); a difficulty
    // outside the records reads an empty id and writes nothing.
    const std::string& GetBlitzShownCup(int difficulty) const;
    void SetBlitzShownCup(const std::string& cup, int difficulty);

    // ---- Game variables of the current mode ------------------------------
    // Every index is checked: one outside the variables is logged, reads 0
    // (false) and writes nothing.

    int GetValue(int variable) const;
    // Adds within the variable's limits; see user.cpp for the side effects.
    void AddValue(int variable, int delta);
    // Bonus number n (0..8) is variable 10 + n.
    void ResetBonusValue(int n);
    bool IsBonusFull(int n) const;

    // The limits shared by every mode; setting them also sets the range of
    // the variable's named value.  Stored values are not clamped.
    void GetValueLimits(int variable, int& minimum, int& maximum) const;
    void SetValueLimits(int variable, int minimum, int maximum);

    int GetValueFlags(int variable) const;
    void SetValueFlags(int variable, int flags);

    bool IsValueAvailable(int variable) const;
    // Available in the current set, and remembered as available from the
    // level after the adventure levels completed.
    void SetValueAvailable(int variable);
    // Level -1: whether the variable was ever available; otherwise whether
    // it was available by that level.
    bool WasValueAvailable(int variable, std::int64_t level) const;
    // Whether the jar of a bonus (variable 10 to 18) is on show in the
    // current mode: the one answer to "can this bonus be earned now".  The
    // bonus panel shows the jars by it and the board deals a bonus's coins
    // only by it.
    bool IsBonusOnShow(int variable) const;

    // The score of a mode (blitz: of a difficulty, 0 the current one).
    int GetScore(int mode, int difficulty) const;
    void AddPrizeResource(int variable, int amount);

    // The named value of a variable; null for a variable without a name.
    velmo::CGameValue* GetGameValue(int variable) const;

    // The trophy server's password is kept only as its digest: this stores
    // the digest of `password` in `_trophies_send_password`.
    void SetTrophiesSendPassword(const std::string& password);

    // ---- Progress (user_progress.cpp) --------------------------------

    void CompleteLevel(LevelPlayStatistics& statistics, int mode, int difficulty);
    void NextLevel(int mode, int difficulty);
    // The extra levels the next NextLevel advances (a developer's skip).
    void SetLevelSkip(int levels) { _n_levels_to_skip = levels; }

    void StartAdventure();
    void SetAdventureFinished();
    void SetAdventureCompleted();

    void ResetTourney(std::int64_t level);

    void StartBlitz(bool from_save_point, int difficulty);
    void RestartBlitz();
    void FinishBlitz(int difficulty);

    void StartExtras();
    void SetExtrasFinished();
    void SetExtrasCompleted();

    bool AreEpochsComplete() const;
    void SaveEpochStart();
    void RestoreEpochStart();
    void StartNextEpoch();

    void SetHasPlan(const std::string& id);
    // Builds the construction: it brings what it brings (BringConstruction)
    // and the rules hear of it.
    void BuyConstruction(const std::string& id);
    // What the bought constructions of the adventure bring by the current
    // catalogue (BringConstruction for each; a plan held brings nothing),
    // and the chips' credits as the content gives them with what the fired
    // rules set.  A city bought under this catalogue and these credits has
    // all of it; a profile saved by an earlier build of the game, before a
    // construction brought what it brings now or a chip credited what it
    // credits now, gets it once it is loaded (CSavedGame::Loaded) and when
    // its epoch starts over.
    void CatchUpCityBrings();
    // The adventure's end: every bought construction of the epochs below its
    // decorated upgrade takes it at once (no level is left to raise it), in
    // the record and in the city view; the final constructions stand as
    // they were built.
    void DecorateCity();
    void SetConstructionUpgrade(const std::string& id, unsigned upgrade);
    void SetBestCityUpgrade(const std::string& id, unsigned upgrade);
    bool IsConstructionBought(const std::string& id) const;
    bool HasConstructionPlan(const std::string& id) const;
    bool IsBoughtInBestCity(const std::string& id) const;
    std::uint64_t GetBoughtCount() const;
    bool IsCityComplete() const;
    bool IsBestCityComplete() const;

    bool HasTrophy(const std::string& id) const;
    void AddTrophy(const std::string& id, const TrophyData& data);

    void AddMediaHistory(std::uint64_t level, std::int64_t background, const std::string& music);
    const std::string& GetMediaMusic(int mode) const;
    std::int64_t GetMediaBackground(int mode) const;
    void ShuffleMedia();

    // ---- Saved fields ----------------------------------------------------

    boost::uuids::uuid _uuid{};
    bool _was_intro_shown = false;
    bool _was_menu_trophy_button_shown = false;
    bool _was_menu_tourney_button_shown = false;
    bool _was_menu_blitz_button_shown = false;
    bool _adv_is_enabled = true;
    bool _adv_is_started = false;
    bool _adv_is_finished = false;
    bool _adv_is_completed = false;
    bool _adv_was_finished = false;
    bool _adv_was_completed = false;
    int _adv_playing_level_state = 0;
    std::uint64_t _adv_level = 1;
    ValueSet _adv_resources{};
    AvailSet _adv_resource_avails{};
    ValueSet _adv_prize_resources{};
    ValueSet _adv_level_bonus_resources{};
    std::uint64_t _adv_n_completed_levels = 0;
    int _adv_cur_scene = 0;
    int _adv_n_lives_delta = 0;
    bool _was_adv_first_epoch_opened = false;
    bool _trn_is_enabled = false;
    std::uint64_t _trn_max_avail_level = 0;
    int _trn_playing_level_state = 0;
    std::uint64_t _trn_level = no_level;
    float _trn_level_time = -1.0f;
    ValueSet _trn_resources{};
    AvailSet _trn_resource_avails{};
    int _trn_bonus = 0;
    bool _blz_is_enabled = false;
    int _blz_difficulty = BLITZ_DIFFICULTY_NONE;
    // By difficulty; entry 0 is never used.
    BlitzData _blz_records[BLITZ_DIFFICULTY_COUNT];
    bool _ext_is_enabled = false;
    bool _ext_is_started = false;
    bool _ext_is_finished = false;
    bool _ext_is_completed = false;
    bool _ext_was_finished = false;
    bool _ext_was_completed = false;
    int _ext_playing_level_state = 0;
    std::uint64_t _ext_level = no_level;
    ValueSet _ext_resources{};
    AvailSet _ext_resource_avails{};
    int _ext_cur_scene = 2;
    std::array<std::uint64_t, GV_COUNT> _was_resource_avail_levels{};
    Trophies _trophies;
    std::string _trophies_send_login;
    // The digest of the password (see SetTrophiesSendPassword), never the
    // password itself.
    std::string _trophies_send_password;
    CityState _city;
    std::uint64_t _i_epoch = 0;
    CityState _best_city;
    std::vector<MediaHistory> _media_history;
    std::uint64_t _media_level = 0;
    int _adv_start_epoch_level = 1;
    int _adv_start_epoch_finished_levels = 0;
    int _adv_start_epoch_lives_delta = 0;
    ValueSet _adv_start_epoch_resources{};
    AvailSet _adv_start_epoch_resource_avails{};
    ValueSet _adv_start_epoch_prize_resources{};
    CityState _adv_start_epoch_city;
    std::vector<ChipStateData> _adv_start_epoch_chips;
    Trophies _adv_start_epoch_trophies;
    std::vector<UserEventStateData> _adv_start_epoch_user_events;
    std::uint64_t _adv_start_epoch_media_level = 0;

    // ---- Not saved ---------------------------------------------------------

    int _game_mode = GAME_MODE_NONE;
    // The current mode's sets; the dummy sets while no mode is selected.
    ValueSet* _resources;
    AvailSet* _resource_avails;
    std::array<int, GV_COUNT> _resource_flags{};
    std::pair<int, int> _resource_limits[GV_COUNT];
    velmo::core::loop_timer _session_timer;
    int _n_levels_to_skip = 0;
    // Written through while no mode is selected; nothing reads them for a mode.
    ValueSet _dummy_resources{};
    AvailSet _dummy_resource_avails{};

private:
    // The level field of a mode and difficulty; null for no mode.
    std::uint64_t* LevelField(int mode, int difficulty);
    const std::uint64_t* LevelField(int mode, int difficulty) const;
    int* PlayingStateField(int mode, int difficulty);
    // The blitz record of a difficulty (0: the current one); null outside.
    BlitzData* BlitzRecord(int difficulty);
    const BlitzData* BlitzRecord(int difficulty) const;
    // Points the current sets at the mode's (and difficulty's) sets.
    void SelectSets();
    // The record's bonus variables available by its level.
    void MakeBlitzBonusesAvailable(BlitzData& record) const;
    // What one construction brings by the catalogue, the one rule of a
    // purchase and of the catch-up: the chip kind it brings plays from the
    // next level, dealt first there when `just_built` (caught up, a kind
    // already in play keeps its urgency and use), and the jar of the bonus
    // that kind fills shows in the adventure's set, remembered as had from
    // the next level (the tourney's bonus list, the blitz records and the
    // extras read it).
    void BringConstruction(const std::string& id, bool just_built);
    // The adventure's set shows the variable (whatever mode is current),
    // remembered as available from the level after those completed.
    void ShowInAdventure(int variable);
    // Shows the variable in the set, remembered as available from the level
    // after those completed.
    void MarkAvailable(AvailSet& set, int variable);
};

inline velmo::depot_provider<CUser> user_record("player record");
