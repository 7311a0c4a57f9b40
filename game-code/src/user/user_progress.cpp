// The player record's progress operations: levels booked and advanced, the
// runs of the four modes, the epoch snapshot, the city, trophies and the
// media of the adventure levels.
#include "user/user.h"

#include "core/handles.h"
#include "core/param.h"
#include "core/random.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "systems/observers.h"
#include "user/progress_links.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cmath>

namespace {

// The level range of a mode from the common depot, or 1 when the depot does not exist; NextLevel
// clamps to it, the adventure bonus divides by it, and MediaLevel scales extras levels with it.
std::uint64_t LevelRange(int mode)
{
    return common_depot.exists() ? common_depot->GetLevelRange(mode) : 1;
}

// Without the common depot a run starts with 3 lives.
int StartLives()
{
    return common_depot.exists() ? static_cast<int>(common_depot->GetStartLives()) : 3;
}

// An event is dropped, not queued, while the engine observers are not available.
void Notify(int event)
{
    if (velmo::engine_observers.is_available())
        velmo::engine_observers->Notify(event);
}

void FireUserEvents(int kind, const UserEventArgs& args)
{
    if (user_event_depot.exists())
        user_event_depot->FireEvents(kind, args);
}

// The static default description is returned by reference when there are no epochs, so callers may
// hold the reference beyond the call.
const EpochMediaDesc& Epoch(std::uint64_t index)
{
    static const EpochMediaDesc none;
    return progress_links.epochs != nullptr ? progress_links.epochs->GetEpoch(index) : none;
}

float BlitzTimeRate(std::uint64_t level)
{
    return blitz_depot.exists() ? blitz_depot->GetTimeRate(level, BLITZ_DIFFICULTY_NONE) : 1.0f;
}

// Each construction entry weighs its upgrade plus one, bought or not: upgrades 0 and 2 give 1 + 3
// = 4. The completion of a run keeps the heavier of the current and the best city.
std::uint64_t CityWeight(const CUser::CityState& city)
{
    std::uint64_t weight = 0;
    for (const auto& [id, state] : city.constructions)
        weight += state.upgrade + 1;
    return weight;
}

bool IsBought(const CUser::CityState& city, const std::string& id)
{
    const auto it = city.constructions.find(id);
    return it != city.constructions.end() && it->second.bought;
}

// An empty city is never complete; with no epochs any non-empty city is. Otherwise every final
// construction must have an entry, be bought and still be at upgrade 0. DecorateCity leaves the
// finals out so that they stay at 0.
bool IsComplete(const CUser::CityState& city)
{
    if (city.constructions.empty())
        return false;
    if (progress_links.epochs == nullptr)
        return true;
    for (const std::string& id : progress_links.epochs->GetFinalConstructions()) {
        const auto it = city.constructions.find(id);
        if (it == city.constructions.end() || !it->second.bought || it->second.upgrade != 0)
            return false;
    }
    return true;
}

} // namespace

// ---- Levels --------------------------------------------------------------------

void CUser::CompleteLevel(LevelPlayStatistics& statistics, int mode, int difficulty)
{
    // GAME_MODE_NONE stands for the mode being played.
    if (mode == GAME_MODE_NONE)
        mode = _game_mode;
    // Only a level whose state is 1 is completed. Setting it to 2 makes a repeated call for the
    // same level return here, so nothing is paid or booked twice; a missing state field does
    // nothing.
    int* state = PlayingStateField(mode, difficulty);
    if (state == nullptr || *state != 1)
        return;
    *state = 2;
    IHiscoresBook* hiscores = progress_links.hiscores;

    switch (mode) {
    case GAME_MODE_ADVENTURE: {
        // The bonus goes to the available resource among 1 to 3 with the smallest amount, the
        // first on a tie because of the strict "<". With 1 to 3 available at 5, 2 and 2, the bonus
        // goes to resource 2; it stays 0 when none is available.
        statistics.bonus_res_type = 0;
        for (int i = GV_RESOURCE_1; i <= GV_RESOURCE_3; ++i)
            if (_adv_resource_avails[i] &&
                (statistics.bonus_res_type == 0 || _adv_resources[i] < _adv_resources[statistics.bonus_res_type]))
                statistics.bonus_res_type = i;
        // amount = round(seconds × time multiplier × (level multiplier × level / range + 1)). With
        // 30 seconds, time multiplier 2, level multiplier 1, level 10 and range 20: 30 × 2 × 1.5 =
        // 90. Both multipliers are 1 without the adventure depot.
        const float time_multiplier = adventure_depot.exists() ? adventure_depot->GetTimeMultiplier() : 1.0f;
        const float level_multiplier = adventure_depot.exists() ? adventure_depot->GetLevelMultiplier() : 1.0f;
        const float level = static_cast<float>(GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE));
        const float range = static_cast<float>(LevelRange(GAME_MODE_ADVENTURE));
        // Paid for the whole seconds the result's clock shows.
        const float seconds_shown = static_cast<float>(ClockSeconds(statistics.time_left));
        statistics.bonus_res_amount =
            static_cast<int>(std::lround(seconds_shown * time_multiplier * (level_multiplier * level / range + 1.0f)));
        // The yield after every level, paid with the level bonus and shown
        // apart from what the board gathered.
        for (int i = GV_RESOURCE_1; i <= GV_SCORE; ++i) {
            // The prize is added to the level bonus and also copied into the statistics, so the
            // result can show it apart.
            _adv_level_bonus_resources[i] += _adv_prize_resources[i];
            statistics.prize_resources[i] = _adv_prize_resources[i];
        }
        _adv_level_bonus_resources[statistics.bonus_res_type] += statistics.bonus_res_amount;
        // The completed count is set to the current level, not incremented, and the tourney's
        // highest open level only ever rises.
        _adv_n_completed_levels = _adv_level;
        _trn_max_avail_level = std::max(_trn_max_avail_level, _adv_level);
        if (hiscores != nullptr)
            hiscores->SetAdventureTime(_adv_level, statistics.time);
        break;
    }
    case GAME_MODE_TOURNEY:
        // Tourney times are booked in whole seconds, rounded down.
        if (hiscores != nullptr)
            hiscores->SetTourneyTime(static_cast<std::int64_t>(_trn_level), std::floor(statistics.time));
        break;
    case GAME_MODE_BLITZ: {
        BlitzData& record = *BlitzRecord(difficulty);
        // Only a run that ends with time left counts as a win.
        if (statistics.time_left > 0.0f) {
            ++record.n_wins;
            const std::int64_t cup = blitz_depot.exists() ? blitz_depot->GetCupByWins(record.n_wins) : -1;
            // The save point only moves forward, or from no_level, to the cup the wins have
            // reached. It takes the score and resources now as the restart point, and the run
            // resumes after the wins: 4 wins reaching cup 1 over save point 0 give start level 5.
            if (cup >= 0 && (record.save_point == no_level || record.save_point < static_cast<std::uint64_t>(cup))) {
                record.save_point = static_cast<std::uint64_t>(cup);
                record.save_score = record.resources[GV_SCORE];
                record.restart_resources = record.resources;
                record.start_level = record.n_wins + 1;
            }
        }
        break;
    }
    case GAME_MODE_EXTRAS:
        // An extras level opens the matching tourney level and books the matching adventure time;
        // a mapping of 0 or less books nothing.
        if (common_depot.exists()) {
            const std::int64_t tourney = common_depot->MapLevel(_ext_level, GAME_MODE_EXTRAS, GAME_MODE_TOURNEY);
            if (tourney > 0)
                _trn_max_avail_level = std::max(_trn_max_avail_level, static_cast<std::uint64_t>(tourney));
            const std::int64_t adventure = common_depot->MapLevel(_ext_level, GAME_MODE_EXTRAS, GAME_MODE_ADVENTURE);
            if (adventure > 0 && hiscores != nullptr)
                hiscores->SetAdventureTime(static_cast<std::uint64_t>(adventure), statistics.time);
        }
        break;
    default:
        break;
    }

    // Listeners get a pointer to a copy made after every change above; it lives only until
    // FireUserEvents returns.
    UserEventArgs args;
    const LevelPlayStatistics copy = statistics;
    args.statistics = &copy;
    FireUserEvents(UE_KIND_LEVEL_COMPLETE, args);
}

void CUser::NextLevel(int mode, int difficulty)
{
    if (mode == GAME_MODE_NONE)
        mode = _game_mode;
    // A pending skip is used up by this call in every mode, even one that does not advance.
    const int skip = _n_levels_to_skip;
    if (skip > 0)
        _n_levels_to_skip = 0;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
    case GAME_MODE_EXTRAS: {
        std::uint64_t& level = mode == GAME_MODE_ADVENTURE ? _adv_level : _ext_level;
        // One step, then on a skip the level moves by the skip as well, clamped to the range:
        // level 5 with skip 3 ends at min(range, 9).
        ++level;
        if (skip > 0)
            level = std::min<std::uint64_t>(LevelRange(mode), level + static_cast<std::uint64_t>(skip));
        break;
    }
    case GAME_MODE_BLITZ: {
        BlitzData* record = BlitzRecord(difficulty);
        if (record == nullptr)
            break;
        // A blitz level advances by one plus the skip; a negative skip counts as none.
        record->level += 1 + static_cast<std::uint64_t>(std::max(skip, 0));
        // The time rate and the bonuses on offer follow the new level.
        record->time_rate = BlitzTimeRate(record->level);
        MakeBlitzBonusesAvailable(*record);
        // The current difficulty's last-chance bonus is refilled to its limit, the second of its
        // pair, on every level.
        if (BlitzData* current = BlitzRecord(BLITZ_DIFFICULTY_NONE))
            current->resources[GV_BONUS_LASTCHANCE] = _resource_limits[GV_BONUS_LASTCHANCE].second;
        break;
    }
    default:
        break;
    }
}

// ---- Adventure -----------------------------------------------------------------

void CUser::StartAdventure()
{
    // A started run is left as it is; otherwise every adventure field is reset before the epoch
    // snapshot below is taken.
    if (_adv_is_started)
        return;
    _was_intro_shown = false;
    _was_adv_first_epoch_opened = false;
    _was_menu_trophy_button_shown = false;
    _adv_level = 1;
    _adv_playing_level_state = 0;
    _adv_resources.fill(0);
    _adv_resource_avails.fill(false);
    _adv_prize_resources.fill(0);
    _adv_level_bonus_resources.fill(0);
    // Lives are set after the fill, which zeroed them.
    _adv_resources[GV_LIVES] = StartLives();
    // A new run offers resource 1, the score and the lives.
    for (int variable : {GV_RESOURCE_1, GV_SCORE, GV_LIVES})
        _adv_resource_avails[variable] = true;
    _adv_n_completed_levels = 0;
    _adv_n_lives_delta = 0;
    _i_epoch = 0;
    _city.constructions.clear();
    if (chips_depot.exists()) {
        chips_depot->ResetChipStates();
        // A bonus ball that plays from the start shows its jar from the start.
        for (const ChipDescEx& bonus : chips_depot->GetBonusBalls())
            if (bonus.available && IsGameVariable(bonus.credit.type))
                ShowInAdventure(static_cast<int>(bonus.credit.type));
    }
    if (user_event_depot.exists())
        user_event_depot->ResetForAdventure(GAME_MODE_ADVENTURE);
    _trophies.clear();
    Notify(103);
    // Taken after all the resets, so that restarting the first epoch returns to this fresh state.
    SaveEpochStart();
    // With the media level at 0, the call below keeps no entry above level 0 and drops those up to
    // level 1, so epoch 0's look replaces any earlier level-1 entry.
    _media_level = 0;
    const EpochMediaDesc& epoch = Epoch(_i_epoch);
    AddMediaHistory(1, epoch.background, epoch.music);
    _adv_cur_scene = 2;
    _adv_is_started = true;
    _adv_is_finished = false;
    _adv_is_completed = false;
}

// Only a started run finishes; _adv_was_finished stays set for later runs, and a finish clears the
// completed flag.
void CUser::SetAdventureFinished()
{
    if (!_adv_is_started)
        return;
    _adv_is_started = false;
    _adv_is_finished = true;
    _adv_is_completed = false;
    _adv_was_finished = true;
}

void CUser::SetAdventureCompleted()
{
    if (!_adv_is_started)
        return;
    // Decorated before the weights are compared, so the decoration's upgrades count; the best city
    // is replaced only when strictly heavier.
    DecorateCity();
    if (CityWeight(_city) > CityWeight(_best_city))
        _best_city = _city;
    _adv_is_started = false;
    _adv_is_finished = _adv_is_completed = _adv_was_finished = _adv_was_completed = true;
}

// ---- Tourney -------------------------------------------------------------------

void CUser::ResetTourney(std::int64_t level)
{
    // -1 keeps the current level; no_level becomes level 1.
    if (level != -1)
        _trn_level = static_cast<std::uint64_t>(level);
    if (_trn_level == no_level)
        _trn_level = 1;
    // The score is kept; every other resource is zeroed and only the tourney's bonus is made
    // available.
    for (int i = 0; i < GV_COUNT; ++i) {
        if (i == GV_SCORE)
            continue;
        _trn_resources[i] = 0;
        _trn_resource_avails[i] = i == _trn_bonus;
    }
}

// ---- Blitz ---------------------------------------------------------------------

void CUser::MakeBlitzBonusesAvailable(BlitzData& record) const
{
    // Each bonus from the hammer to the last chance is offered as WasValueAvailable says for the
    // record's level.
    for (int i = GV_BONUS_HAMMER; i <= GV_BONUS_LASTCHANCE; ++i)
        record.resource_avails[i] = WasValueAvailable(i, static_cast<std::int64_t>(record.level));
}

void CUser::StartBlitz(bool from_save_point, int difficulty)
{
    // A given difficulty becomes the current one, so BlitzRecord(BLITZ_DIFFICULTY_NONE) below is
    // its record.
    if (difficulty != BLITZ_DIFFICULTY_NONE)
        SetBlitzDifficulty(difficulty);
    BlitzData* record = BlitzRecord(BLITZ_DIFFICULTY_NONE);
    if (record == nullptr)
        return;
    // The save point is used only when asked for and set, and only when it is an index into the
    // depot's cups.
    const std::int64_t cup =
        from_save_point && record->save_point != no_level ? static_cast<std::int64_t>(record->save_point) : -1;
    const bool has_cup = cup >= 0 && blitz_depot.exists() && static_cast<std::size_t>(cup) < blitz_depot->GetCups().size();
    // The wins start at start level minus one, as if the earlier levels were won: a cup starting
    // at level 11 gives level 11 and 10 wins.
    record->start_level = has_cup ? static_cast<std::uint64_t>(blitz_depot->GetCupStartLevel(static_cast<std::uint64_t>(cup))) : 1;
    record->level = record->start_level;
    record->n_wins = record->start_level - 1;
    record->time_rate = BlitzTimeRate(record->start_level);
    record->resources.fill(0);
    record->resource_avails.fill(false);
    MakeBlitzBonusesAvailable(*record);
    record->resource_avails[GV_SCORE] = true;
    // The score comes from the save point whenever one is asked for.
    record->resources[GV_SCORE] = from_save_point ? record->save_score : 0;
    // The cup's ready count fills bonuses to their limits in order from the hammer, passing over
    // those not on offer: with 2 ready and the hammer not offered, the next two offered bonuses
    // fill.
    std::int64_t ready = has_cup ? blitz_depot->GetCupReadyBonuses(static_cast<std::uint64_t>(cup)) : 0;
    for (int i = GV_BONUS_HAMMER; i <= GV_BONUS_LASTCHANCE && ready > 0; ++i) {
        if (record->resource_avails[i]) {
            record->resources[i] = _resource_limits[i].second;
            --ready;
        }
    }
    // The last chance is offered and full at every start, whatever WasValueAvailable said.
    record->resource_avails[GV_BONUS_LASTCHANCE] = true;
    record->resources[GV_BONUS_LASTCHANCE] = _resource_limits[GV_BONUS_LASTCHANCE].second;
    // The snapshot RestartBlitz returns to; CompleteLevel replaces it at a new save point.
    record->restart_resources = record->resources;
}

// Without a run (no start level) there is nothing to rewind.
void CUser::RestartBlitz()
{
    // Rewinds the level, wins and rate as StartBlitz sets them, then takes the resources of the
    // last restart point with the last chance refilled.
    BlitzData* record = BlitzRecord(BLITZ_DIFFICULTY_NONE);
    if (record == nullptr || record->start_level == no_level)
        return;
    record->level = record->start_level;
    record->n_wins = record->start_level - 1;
    record->time_rate = BlitzTimeRate(record->start_level);
    record->resource_avails.fill(false);
    record->resource_avails[GV_SCORE] = true;
    MakeBlitzBonusesAvailable(*record);
    record->resources = record->restart_resources;
    record->resources[GV_BONUS_LASTCHANCE] = _resource_limits[GV_BONUS_LASTCHANCE].second;
}

void CUser::FinishBlitz(int difficulty)
{
    // BLITZ_DIFFICULTY_NONE stands for the current difficulty.
    if (difficulty == BLITZ_DIFFICULTY_NONE)
        difficulty = _blz_difficulty;
    BlitzData* record = BlitzRecord(difficulty);
    if (record == nullptr || record->start_level == no_level)
        return;
    // A level still in play is cleared before the result is booked.
    if (record->playing_level_state != 0)
        ClearLevelPlaying(GAME_MODE_BLITZ, difficulty);
    // A run is booked only with at least one win; the wins credited by a cup's start level count.
    if (record->n_wins != 0 && progress_links.hiscores != nullptr)
        progress_links.hiscores->AddBlitzResult(static_cast<unsigned>(difficulty), record->n_wins,
                                                record->resources[GV_SCORE]);
    // no_level marks the end of the run, after which RestartBlitz and FinishBlitz return at once.
    record->start_level = no_level;
    record->level = no_level;
    record->n_wins = 0;
}

// ---- Extras --------------------------------------------------------------------

void CUser::StartExtras()
{
    // Extras offer the bonuses open at the adventure's last level, the full adventure range.
    if (_ext_is_started)
        return;
    _ext_level = 1;
    _ext_playing_level_state = 0;
    _ext_resources.fill(0);
    _ext_resource_avails.fill(false);
    const auto range = static_cast<std::int64_t>(LevelRange(GAME_MODE_ADVENTURE));
    for (int i = GV_BONUS_HAMMER; i <= GV_BONUS_LASTCHANCE; ++i)
        _ext_resource_avails[i] = WasValueAvailable(i, range);
    // Extras play on the adventure's resources and lives: resource 1 through the lives are made
    // available and the lives reset.
    for (int i = GV_RESOURCE_1; i <= GV_LIVES; ++i)
        _adv_resource_avails[i] = true;
    _adv_resources[GV_LIVES] = StartLives();
    _ext_cur_scene = 2;
    _ext_is_started = true;
    _ext_is_finished = false;
    _ext_is_completed = false;
}

void CUser::SetExtrasFinished()
{
    // Unlike the adventure, the completed flag is left as it was.
    if (!_ext_is_started)
        return;
    _ext_is_started = false;
    _ext_is_finished = true;
    _ext_was_finished = true;
}

void CUser::SetExtrasCompleted()
{
    // Completing extras needs every epoch passed; the city is compared undecorated.
    if (!_ext_is_started || !AreEpochsComplete())
        return;
    if (CityWeight(_city) > CityWeight(_best_city))
        _best_city = _city;
    _ext_is_started = false;
    _ext_is_finished = _ext_is_completed = _ext_was_finished = _ext_was_completed = true;
}

// ---- Epochs --------------------------------------------------------------------

bool CUser::AreEpochsComplete() const
{
    // Without epochs the count is 0, so the epochs are always complete: StartNextEpoch does
    // nothing and extras may complete.
    const std::uint64_t count = progress_links.epochs != nullptr ? progress_links.epochs->GetEpochCount() : 0;
    return _i_epoch >= count;
}

void CUser::SaveEpochStart()
{
    // The epoch restarts after the levels completed, clamped to the range: 12 completed of 60 give
    // level 13, and 60 of 60 give 60.
    _adv_start_epoch_level =
        static_cast<int>(std::min<std::uint64_t>(LevelRange(GAME_MODE_ADVENTURE), _adv_n_completed_levels + 1));
    _adv_start_epoch_finished_levels = static_cast<int>(_adv_n_completed_levels);
    _adv_start_epoch_lives_delta = _adv_n_lives_delta;
    _adv_start_epoch_resources = _adv_resources;
    _adv_start_epoch_resource_avails = _adv_resource_avails;
    _adv_start_epoch_prize_resources = _adv_prize_resources;
    _adv_start_epoch_city = _city;
    // Cleared first, so that without the chips depot the snapshot holds no chips.
    _adv_start_epoch_chips.clear();
    if (chips_depot.exists())
        chips_depot->GetChipStates(_adv_start_epoch_chips);
    _adv_start_epoch_trophies = _trophies;
    _adv_start_epoch_user_events.clear();
    if (user_event_depot.exists())
        user_event_depot->SaveGameStates(GAME_MODE_ADVENTURE, _adv_start_epoch_user_events);
    _adv_start_epoch_media_level = _media_level;
}

void CUser::RestoreEpochStart()
{
    _adv_level = static_cast<std::uint64_t>(_adv_start_epoch_level);
    _adv_n_completed_levels = static_cast<std::uint64_t>(_adv_start_epoch_finished_levels);
    _adv_n_lives_delta = _adv_start_epoch_lives_delta;
    _adv_resources = _adv_start_epoch_resources;
    _adv_resource_avails = _adv_start_epoch_resource_avails;
    _adv_prize_resources = _adv_start_epoch_prize_resources;
    // Lives return to the starting count, not to the snapshot's, because this line runs after the
    // resources are copied.
    _adv_resources[GV_LIVES] = StartLives();
    _city = _adv_start_epoch_city;
    if (chips_depot.exists())
        chips_depot->RestoreChipStates(_adv_start_epoch_chips);
    _trophies = _adv_start_epoch_trophies;
    // Sent once the trophies are restored.
    Notify(103);
    if (user_event_depot.exists())
        user_event_depot->RestoreStates(GAME_MODE_ADVENTURE, _adv_start_epoch_user_events);
    _media_level = _adv_start_epoch_media_level;
    _adv_cur_scene = 2;
    _adv_is_started = true;
    _adv_is_finished = false;
    // A snapshot an earlier build took may miss what its city brings now,
    // or hold the credits of that build's chips.
    CatchUpCityBrings();
}

// Passing the last epoch makes AreEpochsComplete true, after which this returns.
void CUser::StartNextEpoch()
{
    if (AreEpochsComplete())
        return;
    // The snapshot is taken before the index advances, so it is the state at the start of the
    // epoch about to begin.
    SaveEpochStart();
    ++_i_epoch;
    if (!AreEpochsComplete()) {
        const EpochMediaDesc& epoch = Epoch(_i_epoch);
        // The new epoch's look starts at the next adventure level; none is added once every epoch
        // is passed.
        AddMediaHistory(_adv_level + 1, epoch.background, epoch.music);
    }
}

// ---- City ----------------------------------------------------------------------

void CUser::SetHasPlan(const std::string& id)
{
    // operator[] adds an entry for an unknown id, which makes the city non-empty and adds one to
    // its weight.
    _city.constructions[id].has_plan = true;
}

void CUser::BuyConstruction(const std::string& id)
{
    // The construction's look starts at the next adventure level; its ball is brought into play
    // and listeners told.
    _city.constructions[id].bought = true;
    static const ConstructionMediaDesc none;
    const ConstructionMediaDesc& desc =
        progress_links.epochs != nullptr ? progress_links.epochs->FindConstruction(id) : none;
    AddMediaHistory(_adv_level + 1, desc.background, desc.music);
    BringConstruction(id, true);
    UserEventArgs args;
    args.id = id;
    FireUserEvents(UE_KIND_CONSTRUCTION_BUILT, args);
}

void CUser::BringConstruction(const std::string& id, bool just_built)
{
    // Needs both the chips depot and the epochs; a construction whose ball type names no chip
    // brings nothing.
    if (!chips_depot.exists() || progress_links.epochs == nullptr)
        return;
    const std::int64_t type = progress_links.epochs->FindConstruction(id).ball_type;
    const ChipDescEx* chip = chips_depot->FindChip(type);
    if (chip == nullptr)
        return;
    // A building just built deals its kind first in the next level; caught
    // up, only a kind not yet in play comes: one in play keeps its urgency
    // and use.
    if (just_built || !chip->adv_is_avail)
        chips_depot->MakeChipAvailable(type);
    // The resource the chip credits is shown in the adventure when it is a game variable not yet
    // available.
    const std::int64_t credit = chips_depot->GetResCredit(type).type;
    if (IsGameVariable(credit) && !_adv_resource_avails[static_cast<std::size_t>(credit)])
        ShowInAdventure(static_cast<int>(credit));
}

void CUser::CatchUpCityBrings()
{
    // The chips credit what the content gives them now, then what the rules
    // that have fired set; an earlier build's stored amounts give way.
    // Without the rules it is not known what they set: the stored amounts
    // stay.
    if (chips_depot.exists() && user_event_depot.exists() && !user_event_depot->GetEvents().empty()) {
        chips_depot->ResetCredits();
        user_event_depot->ApplyChipCreditsSet();
    }
    // Each bought construction is brought again as caught up, not just built.
    for (const auto& [id, state] : _city.constructions)
        if (state.bought)
            BringConstruction(id, false);
}

void CUser::DecorateCity()
{
    // The ids are collected first, so the loop that writes upgrades and fires events does not run
    // over the map it writes.
    std::vector<std::string> raised;
    for (const auto& [id, state] : _city.constructions)
        if (state.bought && state.upgrade < decorated_upgrade)
            raised.push_back(id);
    const std::vector<std::string>* finals =
        progress_links.epochs != nullptr ? &progress_links.epochs->GetFinalConstructions() : nullptr;
    // Final constructions keep their upgrade, which IsComplete requires to be 0; the rest reach
    // decorated_upgrade in the record and in the city view.
    for (const std::string& id : raised) {
        if (finals != nullptr && std::find(finals->begin(), finals->end(), id) != finals->end())
            continue;
        SetConstructionUpgrade(id, decorated_upgrade);
        if (progress_links.city != nullptr)
            progress_links.city->SetConstructionUpgrade(id, decorated_upgrade, 0);
    }
}

void CUser::SetConstructionUpgrade(const std::string& id, unsigned upgrade)
{
    // An unknown id gets an entry; listeners receive the upgrade as the amount.
    _city.constructions[id].upgrade = upgrade;
    UserEventArgs args;
    args.id = id;
    args.amount = static_cast<int>(upgrade);
    FireUserEvents(UE_KIND_CONSTRUCTION_UPGRADED, args);
}

void CUser::SetBestCityUpgrade(const std::string& id, unsigned upgrade)
{
    // The best city changes without firing any event.
    _best_city.constructions[id].upgrade = upgrade;
}

bool CUser::IsConstructionBought(const std::string& id) const
{
    return IsBought(_city, id);
}

bool CUser::HasConstructionPlan(const std::string& id) const
{
    const auto it = _city.constructions.find(id);
    return it != _city.constructions.end() && it->second.has_plan;
}

bool CUser::IsBoughtInBestCity(const std::string& id) const
{
    return IsBought(_best_city, id);
}

std::uint64_t CUser::GetBoughtCount() const
{
    std::uint64_t count = 0;
    for (const auto& [id, state] : _city.constructions)
        count += state.bought ? 1 : 0;
    return count;
}

bool CUser::IsCityComplete() const
{
    return IsComplete(_city);
}

bool CUser::IsBestCityComplete() const
{
    return IsComplete(_best_city);
}

// ---- Trophies ------------------------------------------------------------------

bool CUser::HasTrophy(const std::string& id) const
{
    return _trophies.count(id) != 0;
}

void CUser::AddTrophy(const std::string& id, const TrophyData& data)
{
    // emplace keeps the stored data for an id already held, yet the observers are told again.
    _trophies.emplace(id, data);
    if (velmo::engine_observers.is_available())
        velmo::engine_observers->Notify(101, velmo::core::param(id));
}

// ---- Media ---------------------------------------------------------------------

void CUser::AddMediaHistory(std::uint64_t level, std::int64_t background, const std::string& music)
{
    // The first entry takes the level and look as given and sets the media level.
    if (_media_history.empty()) {
        _media_history.push_back({level, background, music});
        _media_level = level;
        return;
    }
    // Entries up to the media level stay, those after it up to `level` are dropped, and those
    // after `level` stay. With entries at 1, 10 and 20, a media level of 10 and a call for 15, the
    // list becomes 1, 10, 15, 20 and the media level 15.
    std::vector<MediaHistory> kept;
    std::size_t next = 0;
    while (next < _media_history.size() && _media_history[next].level <= _media_level)
        kept.push_back(_media_history[next++]);
    while (next < _media_history.size() && _media_history[next].level <= level)
        ++next;
    if (kept.empty()) {
        kept.push_back({level, background, music});
    } else {
        MediaHistory& last = kept.back();
        // A background of -1 or empty music carries on the last kept entry's.
        const std::int64_t b = background == -1 ? last.background : background;
        const std::string& m = music.empty() ? last.music : music;
        // An unchanged look adds nothing, one at the same level overwrites that entry, one at a
        // later level is appended, and one below the last kept level is dropped.
        if (b == last.background && m == last.music) {
            // The same look goes on.
        } else if (last.level == level) {
            last.background = b;
            last.music = m;
        } else if (last.level < level) {
            kept.push_back({level, b, m});
        }
    }
    kept.insert(kept.end(), _media_history.begin() + static_cast<std::ptrdiff_t>(next), _media_history.end());
    _media_history = std::move(kept);
    _media_level = level;
}

namespace {

// The entry that applies to a level; the first entry for levels before it.
const CUser::MediaHistory* MediaFor(const std::vector<CUser::MediaHistory>& history, std::uint64_t level)
{
    if (history.empty())
        return nullptr;
    // The last entry whose level is at most `level`, else the first, so levels before the history
    // take its first look.
    const CUser::MediaHistory* found = &history.front();
    for (const CUser::MediaHistory& entry : history)
        if (entry.level <= level)
            found = &entry;
    return found;
}

std::uint64_t MediaLevel(const CUser& user, int mode)
{
    // An extras level is mapped onto the adventure's range: with 60 adventure and 20 extras
    // levels, extras level 5 gives min(60, 60 × 4 / 20 + 1) = 13, and level 1 gives 1.
    auto level = static_cast<std::uint64_t>(user.GetLevel(mode, BLITZ_DIFFICULTY_NONE));
    if ((mode == GAME_MODE_NONE ? user._game_mode : mode) == GAME_MODE_EXTRAS) {
        const std::uint64_t adventure = LevelRange(GAME_MODE_ADVENTURE);
        const std::uint64_t extras = LevelRange(GAME_MODE_EXTRAS);
        level = std::min(adventure, adventure * (level - 1) / extras + 1);
    }
    return level;
}

} // namespace

const std::string& CUser::GetMediaMusic(int mode) const
{
    // A static empty string keeps the returned reference valid when there is no history.
    static const std::string none;
    const MediaHistory* entry = MediaFor(_media_history, MediaLevel(*this, mode));
    return entry != nullptr ? entry->music : none;
}

std::int64_t CUser::GetMediaBackground(int mode) const
{
    const MediaHistory* entry = MediaFor(_media_history, MediaLevel(*this, mode));
    return entry != nullptr ? entry->background : 0;
}

void CUser::ShuffleMedia()
{
    // Starts from the look at the current adventure level; a draw that hits replaces the
    // background or the music.
    std::int64_t background = GetMediaBackground(GAME_MODE_ADVENTURE);
    std::string music = GetMediaMusic(GAME_MODE_ADVENTURE);
    bool hit = false;
    if (velmo::core::random_int(1, 4) == 1) {
        const std::int64_t count = common_depot.exists() ? common_depot->GetBackgroundCount() : 0;
        // A new background is drawn from the common depot's count, or 0 when there is none.
        background = count > 0 ? velmo::core::random_int(0, static_cast<int>(count) - 1) : 0;
        hit = true;
    }
    // Both draws are always made, so a seed gives the same sequence whatever
    // the history holds.
    if (velmo::core::random_int(1, 4) == 1 && !_media_history.empty()) {
        music = _media_history[static_cast<std::size_t>(
                                   velmo::core::random_int(0, static_cast<int>(_media_history.size()) - 1))]
                    .music;
        hit = true;
    }
    // Only a hit touches the history, through AddMediaHistory at the current adventure level.
    if (hit)
        AddMediaHistory(_adv_level, background, music);
}
