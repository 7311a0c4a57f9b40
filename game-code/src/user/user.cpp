/*
 * Implements the player record's mode switching and its game-variable access. Each mode owns a
 * value set and an availability set. SelectSets points _resources and _resource_avails at the
 * current mode's pair, or at the blitz record of the current difficulty, and most variable methods
 * work through those two pointers. The dummy sets take the place of a mode's sets while none is
 * selected. Limits, flags and availability levels are shared by all modes. The constructor
 * registers engine named values whose callbacks read the record through user_record.
 */
#include "user/user.h"

#include "core/handles.h"
#include "core/param.h"
#include "kernel/log.h"
#include "net/hash_password.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "systems/observers.h"
#include "systems/values.h"
#include "user_event_depot.h"

namespace {

// Logs and refuses an index outside the game variables.
bool CheckVariable(int variable)
{
    if (IsGameVariable(variable))
        return true;
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Error("CUser: game variable %d does not exist.", variable);
    return false;
}

// The named value of each variable; null for a variable without one.
const char* ValueName(int variable)
{
    switch (variable) {
    case GV_RESOURCE_1: return "GV_RESOURCE_1";
    case GV_RESOURCE_2: return "GV_RESOURCE_2";
    case GV_RESOURCE_3: return "GV_RESOURCE_3";
    // The score is published under the name the constructor creates it with, GV_RESOURCE_4.
    case GV_SCORE: return "GV_RESOURCE_4";
    case GV_LIVES: return "GV_LIVES";
    case GV_BONUS_HAMMER: return "GV_BNS_HAMMER";
    case GV_BONUS_BOMB: return "GV_BNS_BOMB";
    case GV_BONUS_FIREBALL: return "GV_BNS_FIREBALL";
    case GV_BONUS_TIME: return "GV_BNS_TIME";
    case GV_BONUS_LIGHTNING: return "GV_BNS_LIGHTNING";
    case GV_BONUS_SUPERBOMB: return "GV_BNS_SUPERBOMB";
    case GV_BONUS_MIXER: return "GV_BNS_MIXER";
    case GV_BONUS_STAR: return "GV_BNS_STAR";
    default: return nullptr;
    }
}

// Stores `number` as the value's int, flagging a change.
void PublishInt(velmo::CGameValue* value, int number)
{
    const velmo::core::param& old = value->GetValue();
    // The value is written only on a real change, so the changed flag stays quiet when the number
    // is the same.
    if (old.type() != velmo::core::param::int_type || old.as_int() != number) {
        value->SetValue(number);
        value->SetChanged(velmo::CGameValue::changed_value);
    }
}

void LevelValue(velmo::CGameValue* value)
{
    const CUser* user = user_record.get();
    PublishInt(value, user != nullptr ? static_cast<int>(user->GetLevel(GAME_MODE_NONE, BLITZ_DIFFICULTY_NONE)) : -1);
}

template <int Variable>
void VariableValue(velmo::CGameValue* value)
{
    const CUser* user = user_record.get();
    // Without a record, the value keeps its last number.
    if (user == nullptr)
        return;
    PublishInt(value, user->GetValue(Variable));
    // Display flags are published as the value's state only for GV_RESOURCE_1 through GV_SCORE.
    if (Variable >= GV_RESOURCE_1 && Variable <= GV_SCORE) {
        const int flags = user->GetValueFlags(Variable);
        if (value->GetState() != flags) {
            value->SetState(flags);
            value->SetChanged(velmo::CGameValue::changed_state);
        }
    }
}

void CreateValue(const char* name, velmo::CGameValue::Callback callback, int maximum)
{
    velmo::IValues& values = *velmo::engine_values;
    if (!values.Create(name, callback, 0, 0, maximum)) {
        // A record made again in the same run finds its values in place.
        if (velmo::CGameValue* value = values.Find(name))
            value->SetMax(maximum);
    }
}

void SetRange(velmo::CGameValue* value, int minimum, int maximum)
{
    // The change is measured against the old range before it is overwritten. A range not yet
    // stored as ints always counts as changed.
    const bool changed = value->GetMin().type() != velmo::core::param::int_type ||
                         value->GetMin().as_int() != minimum ||
                         value->GetMax().type() != velmo::core::param::int_type ||
                         value->GetMax().as_int() != maximum;
    value->SetMin(minimum);
    value->SetMax(maximum);
    if (changed)
        value->SetChanged(velmo::CGameValue::changed_range);
}

} // namespace

CUser::CUser() : _resources(&_dummy_resources), _resource_avails(&_dummy_resource_avails)
{
    // Every variable starts as never available, except the first resource, the score and the
    // lives, which count as available from level 1.
    _was_resource_avail_levels.fill(no_level);
    for (int variable : {GV_RESOURCE_1, GV_SCORE, GV_LIVES})
        _was_resource_avail_levels[variable] = 1;

    // All limits start at 0..0, so any variable not given limits below clamps to 0 in AddValue.
    for (auto& limits : _resource_limits)
        limits = {0, 0};
    // These calls also update the range of any named value left by an earlier record. New values
    // are created only afterwards.
    for (int i = GV_RESOURCE_1; i <= GV_RESOURCE_3; ++i)
        SetValueLimits(i, 0, 9999999);
    SetValueLimits(GV_SCORE, 0, 99999999);
    SetValueLimits(GV_LIVES, 0, 999);
    for (int i = GV_BONUS_HAMMER; i <= GV_BONUS_LASTCHANCE; ++i)
        SetValueLimits(i, 0, 200);

    if (!velmo::engine_values.is_available())
        return;
    // GV_LEVEL's maximum is the total level count, or 0 when the common depot does not exist.
    CreateValue("GV_LEVEL", LevelValue, common_depot.exists() ? static_cast<int>(common_depot->GetTotalLevels()) : 0);
    CreateValue("GV_RESOURCE_1", VariableValue<GV_RESOURCE_1>, 9999999);
    CreateValue("GV_RESOURCE_2", VariableValue<GV_RESOURCE_2>, 9999999);
    CreateValue("GV_RESOURCE_3", VariableValue<GV_RESOURCE_3>, 9999999);
    CreateValue("GV_RESOURCE_4", VariableValue<GV_SCORE>, 99999999);
    CreateValue("GV_LIVES", VariableValue<GV_LIVES>, 999);
    CreateValue("GV_BNS_HAMMER", VariableValue<GV_BONUS_HAMMER>, 200);
    CreateValue("GV_BNS_BOMB", VariableValue<GV_BONUS_BOMB>, 200);
    CreateValue("GV_BNS_FIREBALL", VariableValue<GV_BONUS_FIREBALL>, 200);
    CreateValue("GV_BNS_TIME", VariableValue<GV_BONUS_TIME>, 200);
    CreateValue("GV_BNS_LIGHTNING", VariableValue<GV_BONUS_LIGHTNING>, 200);
    CreateValue("GV_BNS_SUPERBOMB", VariableValue<GV_BONUS_SUPERBOMB>, 200);
    CreateValue("GV_BNS_MIXER", VariableValue<GV_BONUS_MIXER>, 200);
    CreateValue("GV_BNS_STAR", VariableValue<GV_BONUS_STAR>, 200);
}

CUser::~CUser() = default;

// ---- Mode and levels -------------------------------------------------------

void CUser::SelectSets()
{
    switch (_game_mode) {
    case GAME_MODE_ADVENTURE:
        _resources = &_adv_resources;
        _resource_avails = &_adv_resource_avails;
        break;
    case GAME_MODE_TOURNEY:
        _resources = &_trn_resources;
        _resource_avails = &_trn_resource_avails;
        break;
    case GAME_MODE_BLITZ:
        // Without a difficulty yet the previous sets stay.
        if (BlitzData* record = BlitzRecord(BLITZ_DIFFICULTY_NONE)) {
            _resources = &record->resources;
            _resource_avails = &record->resource_avails;
        }
        break;
    case GAME_MODE_EXTRAS:
        _resources = &_ext_resources;
        _resource_avails = &_ext_resource_avails;
        break;
    default:
        _resources = &_dummy_resources;
        _resource_avails = &_dummy_resource_avails;
        break;
    }
}

void CUser::SetGameMode(int mode, int difficulty)
{
    // Selecting the current mode again returns before the difficulty is looked at, so changing the
    // blitz difficulty goes through SetBlitzDifficulty.
    if (mode == _game_mode)
        return;
    _game_mode = mode;
    // Blitz with difficulty 0 keeps the current difficulty. If that is still none, SelectSets
    // leaves the previous sets in place.
    if (mode == GAME_MODE_BLITZ && difficulty != BLITZ_DIFFICULTY_NONE)
        _blz_difficulty = difficulty;
    SelectSets();
}

void CUser::SetBlitzDifficulty(int difficulty)
{
    _blz_difficulty = difficulty != BLITZ_DIFFICULTY_NONE ? difficulty : BLITZ_DIFFICULTY_EASY;
    if (_game_mode == GAME_MODE_BLITZ)
        SelectSets();
}

const CUser::BlitzData* CUser::BlitzRecord(int difficulty) const
{
    if (difficulty == BLITZ_DIFFICULTY_NONE)
        difficulty = _blz_difficulty;
    // Entry 0 is never used. Both none and out-of-range difficulties give null, including when the
    // current difficulty is still none.
    if (difficulty <= BLITZ_DIFFICULTY_NONE || difficulty >= BLITZ_DIFFICULTY_COUNT)
        return nullptr;
    return &_blz_records[difficulty];
}

CUser::BlitzData* CUser::BlitzRecord(int difficulty)
{
    // The non-const overload shares the const lookup and casts the result back, since this object
    // is not const.
    return const_cast<BlitzData*>(static_cast<const CUser*>(this)->BlitzRecord(difficulty));
}

const std::uint64_t* CUser::LevelField(int mode, int difficulty) const
{
    if (mode == GAME_MODE_NONE)
        mode = _game_mode;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
        return &_adv_level;
    case GAME_MODE_TOURNEY:
        return &_trn_level;
    case GAME_MODE_BLITZ: {
        const BlitzData* record = BlitzRecord(difficulty);
        return record != nullptr ? &record->level : nullptr;
    }
    case GAME_MODE_EXTRAS:
        return &_ext_level;
    default:
        return nullptr;
    }
}

std::uint64_t* CUser::LevelField(int mode, int difficulty)
{
    return const_cast<std::uint64_t*>(static_cast<const CUser*>(this)->LevelField(mode, difficulty));
}

std::int64_t CUser::GetLevel(int mode, int difficulty) const
{
    const std::uint64_t* level = LevelField(mode, difficulty);
    // A stored no_level converts to -1, the same as no mode, so an unset level and a missing field
    // read alike.
    return level != nullptr ? static_cast<std::int64_t>(*level) : -1;
}

void CUser::SetLevel(std::int64_t level, int mode, int difficulty)
{
    // Writing -1 stores no_level, the inverse of GetLevel's conversion.
    if (std::uint64_t* field = LevelField(mode, difficulty))
        *field = static_cast<std::uint64_t>(level);
}

int* CUser::PlayingStateField(int mode, int difficulty)
{
    if (mode == GAME_MODE_NONE)
        mode = _game_mode;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
        return &_adv_playing_level_state;
    case GAME_MODE_TOURNEY:
        return &_trn_playing_level_state;
    case GAME_MODE_BLITZ: {
        BlitzData* record = BlitzRecord(difficulty);
        return record != nullptr ? &record->playing_level_state : nullptr;
    }
    case GAME_MODE_EXTRAS:
        return &_ext_playing_level_state;
    default:
        return nullptr;
    }
}

void CUser::SetLevelPlaying(int mode, int difficulty)
{
    if (int* state = PlayingStateField(mode, difficulty))
        *state = 1;
}

bool CUser::IsLevelPlaying(int mode, int difficulty) const
{
    const int* state = const_cast<CUser*>(this)->PlayingStateField(mode, difficulty);
    return state != nullptr && *state != 0;
}

void CUser::ClearLevelPlaying(int mode, int difficulty)
{
    int* state = PlayingStateField(mode, difficulty);
    if (state == nullptr)
        return;
    // The pointer comparison picks out the adventure's field whichever mode argument named it.
    // Only a level still in play moves its bonus, so clearing twice cannot add it twice. For
    // example, a set at 100 with a bonus of 50 ends at 150, and the bonus at 0.
    if (state == &_adv_playing_level_state && *state != 0) {
        for (int i = 0; i < GV_COUNT; ++i) {
            _adv_resources[i] += _adv_level_bonus_resources[i];
            _adv_level_bonus_resources[i] = 0;
        }
    }
    *state = 0;
}

const std::string& CUser::GetBlitzShownCup(int difficulty) const
{
    static const std::string none;
    const BlitzData* record = BlitzRecord(difficulty);
    return record != nullptr ? record->shown_cup : none;
}

void CUser::SetBlitzShownCup(const std::string& cup, int difficulty)
{
    if (BlitzData* record = BlitzRecord(difficulty))
        record->shown_cup = cup;
}

// ---- Game variables ----------------------------------------------------------

int CUser::GetValue(int variable) const
{
    return CheckVariable(variable) ? (*_resources)[variable] : 0;
}

void CUser::AddValue(int variable, int delta)
{
    // With no mode selected, nothing is changed at all, so this method never writes the dummy set.
    if (_game_mode == GAME_MODE_NONE || !CheckVariable(variable))
        return;
    int& value = (*_resources)[variable];
    const int old = value;
    // The sum is taken in long long, so a large delta cannot overflow int before clamping.
    const long long sum = static_cast<long long>(old) + delta;
    const auto [minimum, maximum] = _resource_limits[variable];
    value = static_cast<int>(std::min<long long>(std::max<long long>(sum, minimum), maximum));
    // The gain is the clamped change. Lives at 998 with limit 999, plus 5, become 999: a gain of
    // 1. Only a positive gain fires UE_KIND_VALUE_GAINED.
    const int gain = value - old;
    if (gain > 0 && user_event_depot.exists()) {
        UserEventArgs args;
        args.variable = variable;
        args.amount = gain;
        user_event_depot->FireEvents(UE_KIND_VALUE_GAINED, args);
    }
    if (_game_mode != GAME_MODE_ADVENTURE)
        return;
    if (variable == GV_SCORE) {
        const int step = adventure_depot.exists() ? adventure_depot->GetScorePerLife() : 0;
        const int now = (*_resources)[GV_SCORE];
        // Each score step passed earns a life. With a step of 10000, a score of 9500 plus 1000 is
        // 10500, and 10500/10000 - 9500/10000 = 1 life. The recursive call takes the lives branch
        // and recurses no further.
        if (step != 0 && now / step > old / step)
            AddValue(GV_LIVES, now / step - old / step);
    } else if (variable == GV_LIVES) {
        // Every adventure lives change, losses included, is summed into _adv_n_lives_delta and
        // sent to the observers with its gain.
        _adv_n_lives_delta += gain;
        if (velmo::engine_observers.is_available())
            velmo::engine_observers->Notify(102, gain);
    }
}

void CUser::ResetBonusValue(int n)
{
    const int variable = GV_BONUS_HAMMER + n;
    // Resetting puts the bonus at its lower limit, which is 0 as the constructor sets it.
    if (_game_mode != GAME_MODE_NONE && CheckVariable(variable))
        (*_resources)[variable] = _resource_limits[variable].first;
}

bool CUser::IsBonusFull(int n) const
{
    const int variable = GV_BONUS_HAMMER + n;
    // At or above the upper limit counts as full, since a lowered limit can leave a stored count
    // above it.
    return CheckVariable(variable) && (*_resources)[variable] >= _resource_limits[variable].second;
}

void CUser::GetValueLimits(int variable, int& minimum, int& maximum) const
{
    minimum = 0;
    maximum = 0;
    if (!CheckVariable(variable))
        return;
    minimum = _resource_limits[variable].first;
    maximum = _resource_limits[variable].second;
}

void CUser::SetValueLimits(int variable, int minimum, int maximum)
{
    if (!CheckVariable(variable))
        return;
    _resource_limits[variable] = {minimum, maximum};
    // For variables without a named value, or runs without the registry, only the limits are
    // stored.
    const char* name = ValueName(variable);
    if (name == nullptr || !velmo::engine_values.is_available())
        return;
    if (velmo::CGameValue* value = velmo::engine_values->Find(name))
        SetRange(value, minimum, maximum);
}

int CUser::GetValueFlags(int variable) const
{
    return CheckVariable(variable) ? _resource_flags[variable] : 0;
}

void CUser::SetValueFlags(int variable, int flags)
{
    if (CheckVariable(variable))
        _resource_flags[variable] = flags;
}

bool CUser::IsValueAvailable(int variable) const
{
    return CheckVariable(variable) && (*_resource_avails)[variable];
}

void CUser::SetValueAvailable(int variable)
{
    if (_game_mode == GAME_MODE_NONE || !CheckVariable(variable))
        return;
    MarkAvailable(*_resource_avails, variable);
}

bool CUser::IsBonusOnShow(int variable) const
{
    // The bonus range is checked here instead of by CheckVariable, so a non-bonus index answers
    // false without a log entry.
    return variable >= GV_BONUS_HAMMER && variable <= GV_BONUS_LASTCHANCE && (*_resource_avails)[variable];
}

void CUser::ShowInAdventure(int variable)
{
    if (!CheckVariable(variable))
        return;
    // The adventure's set is written directly, whichever mode is current.
    MarkAvailable(_adv_resource_avails, variable);
}

void CUser::MarkAvailable(AvailSet& set, int variable)
{
    set[variable] = true;
    // The minimum keeps the earliest level. With 4 adventure levels completed, the variable is
    // remembered from level 5, unless an earlier level is already stored. no_level, the largest
    // value, always gives way.
    _was_resource_avail_levels[variable] =
        std::min<std::uint64_t>(_was_resource_avail_levels[variable], _adv_n_completed_levels + 1);
}

bool CUser::WasValueAvailable(int variable, std::int64_t level) const
{
    if (!CheckVariable(variable))
        return false;
    if (level == -1)
        return _was_resource_avail_levels[variable] != no_level;
    // The remembered level must not exceed the one asked about. A remembered level of 5 answers
    // false for level 4 and true for level 5.
    return _was_resource_avail_levels[variable] <= static_cast<std::uint64_t>(level);
}

int CUser::GetScore(int mode, int difficulty) const
{
    if (mode == GAME_MODE_BLITZ) {
        // Blitz reads the difficulty's record directly, so its score can be read whichever mode is
        // current.
        const BlitzData* record = BlitzRecord(difficulty);
        return record != nullptr ? record->resources[GV_SCORE] : 0;
    }
    if (mode == GAME_MODE_ADVENTURE || mode == GAME_MODE_TOURNEY || mode == GAME_MODE_EXTRAS)
        return (*_resources)[GV_SCORE];
    return 0;
}

void CUser::AddPrizeResource(int variable, int amount)
{
    // Prizes collect in the adventure's prize set whatever the current mode, with no limits
    // applied.
    if (CheckVariable(variable))
        _adv_prize_resources[variable] += amount;
}

velmo::CGameValue* CUser::GetGameValue(int variable) const
{
    const char* name = IsGameVariable(variable) ? ValueName(variable) : nullptr;
    return name != nullptr ? velmo::engine_values->Get(name) : nullptr;
}

void CUser::SetTrophiesSendPassword(const std::string& password)
{
    net::HashPassword(password.c_str(), _trophies_send_password);
}
