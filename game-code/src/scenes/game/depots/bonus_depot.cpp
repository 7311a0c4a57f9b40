/*
 * Loads the bonus settings into two flight descriptions, a cursor speed, an unselect sound and one
 * prototype per bonus kind, which boards later clone by index. FlightDesc::Load reads each value
 * with the field's current value as the default. Middle and Duration then shape each flight from
 * its start and end points alone.
 */
#include "scenes/game/depots/bonus_depot.h"

#include "scenes/game/gamefield/bonuses/fireball_bonus.h"
#include "scenes/game/gamefield/bonuses/mixer_bonus.h"
#include "scenes/game/gamefield/bonuses/strike_bonuses.h"
#include "scenes/game/gamefield/bonuses/superbomb_bonus.h"
#include "scenes/game/gamefield/bonuses/time_bonus.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each kind's constructor takes its own named child of the root together with its type id, so one
// template builds all nine prototypes.
template <class T>
std::shared_ptr<ABonus> Make(const velmo::CXmlNode& root, const char* element, int type)
{
    return std::make_shared<T>(XmlChild(root, element), type);
}

} // namespace

void FlightDesc::Load(const velmo::CXmlNode& element)
{
    // Every read passes the field's current value as the default, so an absent attribute keeps the
    // struct's default and a second Load only overrides what its element sets.
    const velmo::CXmlNode flight = XmlOrEmpty(element);
    cell_delay = flight.GetFloat("cell_delay", cell_delay);
    // Unlike the other fields, movement has no default to keep: a Load whose element lacks
    // "Movement" replaces any earlier handle.
    movement = flight.SelectNode("Movement");
    mid_point_k = flight.GetVector2f("mid_point_k", mid_point_k);
    emitter = flight.GetString("emitter", emitter.c_str());
    emitter_offset = flight.GetVector2f("emitter_offset", emitter_offset);
    finish_emitter = flight.GetString("finish_emitter", finish_emitter.c_str());
    finish_emitter_offset = flight.GetVector2f("finish_emitter_offset", finish_emitter_offset);
    const velmo::CXmlNode tail = XmlChild(flight, "Tail");
    const velmo::CXmlNode transparency = XmlChild(tail, "Transparency");
    tail_transparency_start = transparency.GetFloat("start", tail_transparency_start);
    tail_transparency_end = transparency.GetFloat("end", tail_transparency_end);
    const velmo::CXmlNode scale = XmlChild(tail, "Scale");
    tail_scale_start = scale.GetFloat("start", tail_scale_start);
    tail_scale_end = scale.GetFloat("end", tail_scale_end);
    tail_duration = tail.GetFloat("duration", tail_duration);
    tail_step_length = tail.GetFloat("step_length", tail_step_length);
}

velmo::core::point2f FlightDesc::Middle(const velmo::core::point2f& s, const velmo::core::point2f& e) const
{
    // A zero factor drops that term instead of dividing by zero. With k = (3, 5), s = (100, 400)
    // and e = (300, 100), the vertical distance is -300, so dx = -100, flipped to 100 because e.x
    // > s.x, and dy = -60, which gives a middle of (200, 340).
    float dx = mid_point_k.x != 0.0f ? (e.y - s.y) / mid_point_k.x : 0.0f;
    if (e.x > s.x)
        dx = -dx;
    const float dy = mid_point_k.y != 0.0f ? (e.y - s.y) / mid_point_k.y : 0.0f;
    return velmo::core::point2f(s.x + dx, s.y + dy);
}

float FlightDesc::Duration(const velmo::core::point2f& s, const velmo::core::point2f& e) const
{
    const velmo::CXmlNode move = XmlOrEmpty(movement);
    const float duration = move.GetFloat("duration", 0.0f);
    const float speed = move.GetFloat("short_distance_speed", 0.0f);
    // A missing speed, or no Movement at all, leaves the plain duration, which is 0 when that is
    // absent too.
    if (speed == 0.0f)
        return duration;
    // Each difference is truncated to int before abs. For dx 150.7 and dy -80.2 the distance is
    // 150, and at speed 300 that gives 0.5 s, capped by duration.
    const int distance = std::max(std::abs(static_cast<int>(e.x - s.x)), std::abs(static_cast<int>(e.y - s.y)));
    return std::min(duration, static_cast<float>(distance) / speed);
}

CBonusDepot::CBonusDepot(const std::string& file_name)
{
    const velmo::CXmlFile file(file_name, false);
    const velmo::CXmlNode root = XmlOrEmpty(file.SelectNode("Bonuses"));
    const velmo::CXmlNode common = XmlChild(root, "Common");
    unselect_sound = common.GetString("bonus_unselect_sound", "");
    cursor_speed = common.GetFloat("selected_bonus_to_cursor_speed", cursor_speed);
    chip_flight.Load(XmlChild(common, "BonusChipFlight"));
    unselect_flight.Load(XmlChild(common, "BonusUnselectFlight"));
    prototypes_.assign(bonus_count + 1, nullptr);
    // The slot order fixes what an index means to CreateBonus and GetDestOffset, so reordering
    // these lines renumbers the bonuses.
    prototypes_[0] = Make<CHammerBonus>(root, "Hammer", BONUS_HAMMER);
    prototypes_[1] = Make<CBombBonus>(root, "Bomb", BONUS_BOMB);
    prototypes_[2] = Make<CFireBallBonus>(root, "FireBall", BONUS_FIREBALL);
    prototypes_[3] = Make<CTimeBonus>(root, "Time", BONUS_TIME);
    prototypes_[4] = Make<CLightningBonus>(root, "Lightning", BONUS_LIGHTNING);
    prototypes_[5] = Make<CSuperBombBonus>(root, "SuperBomb", BONUS_SUPERBOMB);
    prototypes_[6] = Make<CMixerBonus>(root, "Mixer", BONUS_MIXER);
    prototypes_[7] = Make<CStarBonus>(root, "Star", BONUS_STAR);
    prototypes_[8] = Make<CLastChanceBonus>(root, "LastChance", BONUS_LASTCHANCE);
}

CBonusDepot::~CBonusDepot() = default;

std::shared_ptr<IBonus> CBonusDepot::CreateBonus(std::uint64_t index, IBonusDataSource* board) const
{
    // The bound is checked before indexing, and a slot left null also answers empty rather than
    // calling Clone.
    if (index >= bonus_count || !prototypes_[index])
        return nullptr;
    return prototypes_[index]->Clone(board);
}

velmo::core::vector2f CBonusDepot::GetDestOffset(std::uint64_t index) const
{
    return index < bonus_count && prototypes_[index] ? prototypes_[index]->GetDestOffset()
                                                     : velmo::core::vector2f();
}
