#include "scenes/game/depots/chips_depot.h"

#include "core/assert.h"
#include "core/random.h"
#include "game_types.h"
#include "objects/xml.h"
#include "scenes/game/depots/player_view.h"
#include "scenes/game/depots/record_readers.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace {

void ReadChip(const velmo::CXmlNode& node, int kind, ChipDescEx& chip)
{
    chip.type = node.GetInt("type", -1);
    chip.kind = kind;
    chip.available = node.GetBool("available", false);
    chip.score = node.GetInt("score", 0);
    TypeAmount credit;
    ReadTypeAmount(node.SelectNode("ResCredit"), credit);
    // An amount of 0 credits nothing, whatever the type says.
    chip.default_credit = {credit.amount != 0 ? credit.type : 0, credit.amount};
    chip.credit = chip.default_credit;
    chip.adv_is_avail = chip.available;
    chip.adv_urgency = false;
    chip.adv_use_count = 0;
    chip.bt_use_count = 0;
    chip.bt_avail_at_level = chip.available ? 1 : ChipDescEx::never;
}

std::vector<velmo::CXmlNode> ReadChips(const velmo::CXmlNode& root, const char* tag, int kind,
                                       std::vector<ChipDescEx>& chips)
{
    const std::vector<velmo::CXmlNode> nodes = SelectPath(root, tag);
    chips.assign(nodes.size(), ChipDescEx{});
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ReadChip(nodes[i], kind, chips[i]);
    return nodes;
}

void ReadSpecialChip(const velmo::CXmlNode& root, const char* tag, int kind, ChipDescEx& chip)
{
    chip.kind = kind;
    const velmo::CXmlNode node = root.SelectNode(tag);
    if (node.IsValid())
        ReadChip(node, kind, chip);
}

// Whether a kind that the tourney, blitz or extras make available at a level
// is reached at `level` (extras levels count six times).
bool ReachedAt(const ChipDescEx& chip, std::uint64_t level, bool extras)
{
    if (chip.bt_avail_at_level == ChipDescEx::never)
        return false;
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t scaled = !extras ? level : (level > top / 6 ? top : level * 6);
    return scaled >= chip.bt_avail_at_level;
}

// Whether a kind is offered to a level of the mode.  A bonus ball is
// offered exactly while the jar it fills is on show: the player record
// answers for every mode (the tourney's chosen bonus, the bonuses reached in
// the blitz and the extras, the adventure's brought by the city), and the
// bonus panel shows the same answer, so no coin falls for a jar the player
// cannot see, whatever build saved the player's progress.  A ball plays in
// the adventure when the adventure has it, in the other modes by level.
// Without a mode every ball and no bonus ball.
bool IsCandidate(const ChipDescEx& chip, int mode, std::uint64_t level)
{
    if (chip.kind == CHIP_KIND_BONUS_BALL)
        return mode != GAME_MODE_NONE && player_view::IsBonusOnShow(chip.credit.type);
    switch (mode) {
    case GAME_MODE_ADVENTURE:
        return chip.adv_is_avail;
    case GAME_MODE_TOURNEY:
    case GAME_MODE_BLITZ:
        return ReachedAt(chip, level, false);
    case GAME_MODE_EXTRAS:
        return ReachedAt(chip, level, true);
    default:
        return true;
    }
}

// Adventure orders urgent kinds first; then, and in every other mode, the
// order keys ascending.
void SortByKey(std::vector<ChipDescEx*>& chips, bool adventure)
{
    std::stable_sort(chips.begin(), chips.end(), [adventure](const ChipDescEx* a, const ChipDescEx* b) {
        if (adventure && a->adv_urgency != b->adv_urgency)
            return a->adv_urgency;
        return a->order_key < b->order_key;
    });
}

int RandomBelow(std::size_t n)
{
    return velmo::core::random_int(0, static_cast<int>(n) - 1);
}

} // namespace

CChipsDepot::CChipsDepot(const velmo::CXmlNode& root)
{
    ReadChips(root, "Ball", CHIP_KIND_BALL, _balls);
    const std::vector<velmo::CXmlNode> bonus_nodes = ReadChips(root, "BonusBall", CHIP_KIND_BONUS_BALL, _bonus_balls);
    for (std::size_t i = 0; i < bonus_nodes.size(); ++i) {
        const velmo::CXmlNode range = bonus_nodes[i].SelectNode("ResRange");
        const std::int64_t variable = _bonus_balls[i].credit.type;
        player_view::SetValueLimits(IsGameVariable(variable) ? static_cast<int>(variable) : -1,
                                    range.GetInt("min_amount", 0), range.GetInt("max_amount", 200));
    }
    ReadSpecialChip(root, "PuzzleBall", CHIP_KIND_PUZZLE_BALL, _puzzle_ball);
    ReadSpecialChip(root, "MultiBall", CHIP_KIND_MULTI_BALL, _multi_ball);
    ReadSpecialChip(root, "BombBall", CHIP_KIND_BOMB_BALL, _bomb_ball);
}

const ChipDescEx* CChipsDepot::FindChip(std::int64_t type) const
{
    if (type == -1)
        return nullptr;
    for (const std::vector<ChipDescEx>* list : {&_balls, &_bonus_balls})
        for (const ChipDescEx& chip : *list)
            if (chip.type == type)
                return &chip;
    for (const ChipDescEx* chip : {&_puzzle_ball, &_multi_ball, &_bomb_ball})
        if (chip->type == type)
            return chip;
    return nullptr;
}

ChipDescEx* CChipsDepot::FindChip(std::int64_t type)
{
    return const_cast<ChipDescEx*>(std::as_const(*this).FindChip(type));
}

const ChipDescEx* CChipsDepot::FindCreditingChip(std::int64_t type) const
{
    const ChipDescEx* chip = FindChip(type);
    return chip != nullptr && chip->kind <= CHIP_KIND_BONUS_BALL ? chip : nullptr;
}

ChipDescEx* CChipsDepot::FindCreditingChip(std::int64_t type)
{
    return const_cast<ChipDescEx*>(std::as_const(*this).FindCreditingChip(type));
}

ResCredit CChipsDepot::GetResCredit(std::int64_t type) const
{
    const ChipDescEx* chip = FindCreditingChip(type);
    return chip != nullptr ? chip->credit : ResCredit{};
}

bool CChipsDepot::SetCreditAmount(std::int64_t type, int amount)
{
    ChipDescEx* chip = FindCreditingChip(type);
    if (chip == nullptr)
        return false;
    chip->credit.amount = amount;
    return true;
}

void CChipsDepot::MakeChipAvailable(std::int64_t type)
{
    ChipDescEx* chip = FindCreditingChip(type);
    if (chip == nullptr)
        return;
    const std::uint64_t next_level = player_view::CompletedAdventureLevels() + 1;
    chip->adv_is_avail = true;
    chip->adv_urgency = true;
    chip->bt_avail_at_level = std::min(chip->bt_avail_at_level, next_level);
    if (chip->kind != CHIP_KIND_BONUS_BALL)
        return;
    // A bonus ball that arrives late starts with the average use of those in
    // play, so the selection does not favour it for many levels in a row.
    long long sum = 0;
    long long used = 0;
    for (const ChipDescEx& bonus : _bonus_balls) {
        if (bonus.adv_use_count != 0) {
            sum += bonus.adv_use_count;
            ++used;
        }
    }
    chip->adv_use_count = chip->bt_use_count = used != 0 ? static_cast<int>(sum / used) : 0;
}

void CChipsDepot::ResetChipStates()
{
    for (std::vector<ChipDescEx>* list : {&_balls, &_bonus_balls}) {
        for (ChipDescEx& chip : *list) {
            chip.credit.amount = chip.default_credit.amount;
            chip.adv_is_avail = chip.available;
            chip.adv_urgency = false;
            chip.adv_use_count = 0;
        }
    }
    _last_used_bonus = -1;
}

void CChipsDepot::ResetCredits()
{
    for (std::vector<ChipDescEx>* list : {&_balls, &_bonus_balls})
        for (ChipDescEx& chip : *list)
            chip.credit.amount = chip.default_credit.amount;
}

void CChipsDepot::GetChipStates(std::vector<ChipStateData>& out) const
{
    out.clear();
    for (const std::vector<ChipDescEx>* list : {&_balls, &_bonus_balls})
        for (const ChipDescEx& chip : *list)
            if (chip.adv_is_avail)
                out.push_back({chip.type, chip.credit.amount, chip.adv_is_avail, chip.adv_urgency, chip.adv_use_count});
}

void CChipsDepot::RestoreChipStates(const std::vector<ChipStateData>& states)
{
    ResetChipStates();
    for (const ChipStateData& state : states) {
        ChipDescEx* chip = FindChip(state.type);
        if (chip == nullptr)
            continue;
        chip->credit.amount = state.adv_amount;
        chip->adv_is_avail = state.adv_is_avail;
        chip->adv_urgency = state.adv_urgency;
        chip->adv_use_count = state.adv_use_count;
    }
}

void CChipsDepot::CountUse(ChipDescEx& chip, int mode)
{
    const bool adventure = mode == GAME_MODE_ADVENTURE;
    if (chip.kind == CHIP_KIND_BONUS_BALL) {
        if (adventure) {
            chip.adv_urgency = false;
            ++chip.adv_use_count;
        }
        ++chip.bt_use_count;
        _last_used_bonus = chip.type;
    } else if (chip.kind == CHIP_KIND_BALL) {
        if (adventure)
            chip.adv_urgency = false;
        else
            ++chip.bt_use_count;
    }
}

void CChipsDepot::SelectLevelChipTypes(std::vector<ChipDesc>& out, std::uint64_t allow_chip_types,
                                       std::uint64_t allow_bonus_types)
{
    out.clear();
    // With no kinds allowed the level gets none (and nothing is counted).
    if (!VELMO_CHECK(error, allow_chip_types > 0))
        return;
    if (!VELMO_CHECK(error, allow_bonus_types <= allow_chip_types))
        allow_bonus_types = 1;

    const int mode = player_view::GameMode();
    const bool adventure = mode == GAME_MODE_ADVENTURE;
    const std::uint64_t level = player_view::CurrentLevel();

    // Candidate balls by the resource they credit (0: none).
    std::map<std::int64_t, std::vector<ChipDescEx*>> groups;
    std::size_t ball_count = 0;
    for (ChipDescEx& ball : _balls) {
        if (IsCandidate(ball, mode, level)) {
            groups[ball.credit.type].push_back(&ball);
            ++ball_count;
        }
    }
    std::vector<ChipDescEx*> bonuses;
    for (ChipDescEx& bonus : _bonus_balls)
        if (IsCandidate(bonus, mode, level))
            bonuses.push_back(&bonus);

    // Richer credits first; in the adventure, new kinds first, the cheapest
    // of them first.
    for (auto& group : groups) {
        std::stable_sort(group.second.begin(), group.second.end(), [adventure](const ChipDescEx* a, const ChipDescEx* b) {
            if (adventure && a->adv_urgency != b->adv_urgency)
                return a->adv_urgency;
            if (adventure && a->adv_urgency)
                return a->credit.amount < b->credit.amount;
            return a->credit.amount > b->credit.amount;
        });
    }

    // Bonus balls: the less used first, with some chance; never the last
    // used one twice in a row while another is there.
    const std::size_t bonus_count = bonuses.size();
    for (ChipDescEx* bonus : bonuses) {
        bonus->order_key = RandomBelow(bonus_count) + (adventure ? bonus->adv_use_count : bonus->bt_use_count);
        if (bonus->type == _last_used_bonus)
            bonus->order_key += 10 * static_cast<int>(bonus_count);
    }
    SortByKey(bonuses, adventure);

    const std::uint64_t bonus_kinds = std::min<std::uint64_t>(allow_bonus_types, bonus_count);
    std::uint64_t ball_kinds = std::min<std::uint64_t>(allow_chip_types - bonus_kinds, ball_count);
    if (mode == GAME_MODE_TOURNEY && bonus_kinds == 0 && ball_kinds > 4)
        --ball_kinds;

    auto take = [&](ChipDescEx* chip) {
        out.push_back(*chip);
        CountUse(*chip, mode);
    };

    // One ball of every crediting group per round, so each resource shows up.
    std::uint64_t taken = 0;
    const std::uint64_t rounds = groups.empty() ? 0 : ball_kinds / groups.size();
    for (std::uint64_t round = 0; round < rounds; ++round) {
        for (auto& group : groups) {
            if (group.first == 0 || group.second.empty())
                continue;
            take(group.second.front());
            group.second.erase(group.second.begin());
            ++taken;
        }
    }

    // The rest by key: less used kinds and crediting kinds first.
    const std::size_t all_balls = _balls.size();
    const int nb = static_cast<int>(all_balls);
    std::vector<ChipDescEx*> rest;
    for (auto& group : groups) {
        const bool crediting = group.first != 0;
        for (ChipDescEx* ball : group.second) {
            int offset;
            if (adventure)
                offset = !crediting ? 2 * nb : (ball->adv_urgency ? 0 : nb);
            else
                offset = (crediting ? 0 : nb) + ball->bt_use_count;
            ball->order_key = RandomBelow(all_balls) + offset;
            rest.push_back(ball);
        }
    }
    SortByKey(rest, adventure);
    for (std::size_t i = 0; i < rest.size() && taken < ball_kinds; ++i, ++taken)
        take(rest[i]);

    for (std::uint64_t i = 0; i < bonus_kinds; ++i)
        take(bonuses[i]);
}
