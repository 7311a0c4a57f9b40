/*
 * Loads the blitz settings for easy, normal and hard, the cup list in file order and the
 * full-clock award, then answers queries against them. Every clock getter goes through Value,
 * which uses Difficulty to turn difficulty 0 into the player's current one and returns a fixed
 * fallback outside the three. The time rate interpolates linearly between the listed points. The
 * cup queries scan the list from its end, so the last cup whose win count fits is the one taken.
 */
#include "scenes/game/depots/game_blitz_depot.h"

#include "core/text.h"
#include "objects/xml.h"
#include "game_types.h"
#include "scenes/game/depots/player_view.h"
#include "scenes/game/depots/record_readers.h"

#include <limits>

namespace {

// Attributes the node lacks read as 0, and rates as 1. rate_at_1 is not read here, so it keeps its
// default of 1.
void ReadDifficulty(const velmo::CXmlNode& node, BlitzDifficultyDesc& desc)
{
    desc.start_time = node.GetFloat("start_time", 0.0f);
    desc.max_time = node.GetFloat("max_time", 0.0f);
    desc.match_time = node.GetFloat("match_time", 0.0f);
    desc.kill_time = node.GetFloat("kill_time", 0.0f);
    desc.bomb_ball_time = node.GetFloat("bomb_ball_time", 0.0f);
    desc.use_bonus_time = node.GetFloat("use_bonus_time", 0.0f);
    desc.slow_time = node.GetFloat("slow_time", 0.0f);
    desc.slow_time_coeff = node.GetFloat("slow_time_coeff", 0.0f);
    const velmo::CXmlNode rate = node.SelectNode("TimeRate");
    desc.rate_at_20 = rate.GetFloat("at_20", 1.0f);
    desc.rate_at_50 = rate.GetFloat("at_50", 1.0f);
    desc.rate_at_100 = rate.GetFloat("at_100", 1.0f);
    desc.rate_at_200 = rate.GetFloat("at_200", 1.0f);
    desc.rate_at_300 = rate.GetFloat("at_300", 1.0f);
}

void ReadFullTimeAchieve(const velmo::CXmlNode& node, FullTimeAchieveDesc& desc)
{
    const velmo::CXmlNode digits = node.SelectNode("DigitEmitters");
    // Reads the attributes digit0 to digit9 of DigitEmitters; digit_emitters[d] is the emitter for
    // digit d.
    for (int digit = 0; digit < 10; ++digit)
        desc.digit_emitters[digit] = digits.GetString(velmo::core::format_string("digit%d", digit), "");
    desc.score = node.GetInt("score", 0);
    desc.base_emitter = node.GetString("base_emitter", "");
    desc.sound = node.GetString("sound", "");
    desc.offset = node.GetVector2f("offset", velmo::core::vector2f::zero);
    desc.first_digit_offset = node.GetVector2f("first_digit_offset", velmo::core::vector2f::zero);
    desc.next_digit_offset = node.GetVector2f("next_digit_offset", velmo::core::vector2f::zero);
    desc.scale = node.GetFloat("scale", 0.0f);
}

// The rate between two listed points: `to` is reached at `to_wins`, and
// `from` is where the line would start `span` wins earlier.
float Between(float from, float to, std::uint64_t to_wins, std::uint64_t wins, float span)
{
    // Linear in wins: at wins == to_wins it gives `to`, and each win fewer moves 1/span of the gap
    // toward `from`.
    return to + (from - to) * static_cast<float>(to_wins - wins) / span;
}

} // namespace

CGameBlitzDepot::CGameBlitzDepot(const velmo::CXmlNode& element) : CGameModeDepot(element)
{
    const velmo::CXmlNode difficulty = element.SelectNode("Difficulty");
    ReadDifficulty(difficulty.SelectNode("Easy"), _difficulties[BLITZ_DIFFICULTY_EASY]);
    ReadDifficulty(difficulty.SelectNode("Normal"), _difficulties[BLITZ_DIFFICULTY_NORMAL]);
    ReadDifficulty(difficulty.SelectNode("Hard"), _difficulties[BLITZ_DIFFICULTY_HARD]);
    for (const velmo::CXmlNode& cup : SelectPath(element, "Cups/Cup")) {
        BlitzCupDesc desc;
        desc.id = cup.GetString("id", "");
        desc.n_wins = cup.GetInt("n_wins", 0);
        desc.ready_bonuses = cup.GetInt("ready_bonuses", 0);
        desc.start_level = cup.GetInt("start_level", 0);
        _cups.push_back(desc);
    }
    ReadFullTimeAchieve(element.SelectNode("FullTimeAchieve"), _full_time_achieve);
}

const BlitzDifficultyDesc* CGameBlitzDepot::Difficulty(int difficulty) const
{
    // The player's stored difficulty replaces NONE before the range check, so a stored value
    // outside the three also yields null.
    if (difficulty == BLITZ_DIFFICULTY_NONE)
        difficulty = player_view::BlitzDifficulty();
    if (difficulty < 0 || difficulty >= BLITZ_DIFFICULTY_COUNT)
        return nullptr;
    return &_difficulties[difficulty];
}

// `field` is a pointer to member, so each getter shares the null check and supplies only its field
// and fallback.
float CGameBlitzDepot::Value(int difficulty, float BlitzDifficultyDesc::*field, float fallback) const
{
    const BlitzDifficultyDesc* desc = Difficulty(difficulty);
    return desc != nullptr ? desc->*field : fallback;
}

float CGameBlitzDepot::GetStartTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::start_time, 0.0f);
}

float CGameBlitzDepot::GetMaxTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::max_time, 0.0f);
}

float CGameBlitzDepot::GetMatchTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::match_time, 0.0f);
}

float CGameBlitzDepot::GetKillTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::kill_time, 0.0f);
}

float CGameBlitzDepot::GetBombBallTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::bomb_ball_time, 0.0f);
}

float CGameBlitzDepot::GetUseBonusTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::use_bonus_time, 0.0f);
}

float CGameBlitzDepot::GetSlowTime(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::slow_time, 0.0f);
}

float CGameBlitzDepot::GetSlowTimeCoeff(int difficulty) const
{
    return Value(difficulty, &BlitzDifficultyDesc::slow_time_coeff, 1.0f);
}

float CGameBlitzDepot::GetTimeRate(std::uint64_t wins, int difficulty) const
{
    const BlitzDifficultyDesc* d = Difficulty(difficulty);
    if (d == nullptr)
        return 1.0f;
    // The divisors of the stretches past 20 and 50 wins are 50 and 100, not
    // the stretches' lengths: the rate steps at 21 and 51 wins.
    if (wins == 1)
        return d->rate_at_1;
    // For wins 10 this gives rate_at_20 + (rate_at_1 - rate_at_20) * 10 / 19. Wins 0 also lands
    // here, with the factor 20 / 19.
    if (wins <= 20)
        return Between(d->rate_at_1, d->rate_at_20, 20, wins, 19.0f);
    // For wins 30 this gives rate_at_50 + (rate_at_20 - rate_at_50) * 20 / 50.
    if (wins <= 50)
        return Between(d->rate_at_20, d->rate_at_50, 50, wins, 50.0f);
    if (wins <= 100)
        return Between(d->rate_at_50, d->rate_at_100, 100, wins, 100.0f);
    if (wins <= 200)
        return Between(d->rate_at_100, d->rate_at_200, 200, wins, 100.0f);
    if (wins <= 300)
        return Between(d->rate_at_200, d->rate_at_300, 300, wins, 100.0f);
    // Past 300 wins the rate stays flat.
    return d->rate_at_300;
}

const BlitzCupDesc* CGameBlitzDepot::CupFor(std::int64_t wins) const
{
    // Scanning backward returns the last cup in file order whose n_wins is not above wins; with
    // ascending cups, that is the highest cup reached.
    for (auto cup = _cups.rbegin(); cup != _cups.rend(); ++cup)
        if (cup->n_wins <= wins)
            return &*cup;
    return nullptr;
}

std::int64_t CGameBlitzDepot::GetCupByWins(std::uint64_t wins) const
{
    const auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Win counts above the int64 range are clamped to its maximum before the signed comparison in
    // CupFor.
    const BlitzCupDesc* cup = CupFor(static_cast<std::int64_t>(wins < top ? wins : top));
    // The pointer difference from the vector's start is the cup's index.
    return cup != nullptr ? cup - _cups.data() : -1;
}

bool CGameBlitzDepot::IsCupWins(std::int64_t wins) const
{
    // An exact match on n_wins, so this is true only at the very win count that earns a cup.
    for (const BlitzCupDesc& cup : _cups)
        if (cup.n_wins == wins)
            return true;
    return false;
}

const std::string& CGameBlitzDepot::GetCupId(std::int64_t wins) const
{
    const BlitzCupDesc* cup = wins != -1 ? CupFor(wins) : nullptr;
    return cup != nullptr ? cup->id : velmo::core::empty_string;
}

std::int64_t CGameBlitzDepot::GetCupNumber(const std::string& id) const
{
    if (id.empty())
        return 0;
    // Counting down finds the last cup with the id; i is already its 1-based position.
    for (std::size_t i = _cups.size(); i > 0; --i)
        if (_cups[i - 1].id == id)
            return static_cast<std::int64_t>(i);
    return 0;
}

std::int64_t CGameBlitzDepot::GetCupStartLevel(std::uint64_t index) const
{
    // An index past the cup list gives start level 1, as the ready-bonus getter below gives 0.
    return index < _cups.size() ? _cups[index].start_level : 1;
}

std::int64_t CGameBlitzDepot::GetCupReadyBonuses(std::uint64_t index) const
{
    return index < _cups.size() ? _cups[index].ready_bonuses : 0;
}
