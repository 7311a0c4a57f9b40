// The bonus settings, "Settings/Scenes/Game/bonuses.xml": what the bonuses
// share (how a held bonus slides onto the cursor, the flights of a bonus
// between the board and its button) and one prototype of every bonus, which
// the board's bonus manager clones for each use.
#pragma once

#include "core/geometry.h"
#include "objects/xml.h"
#include "scenes/game/gamefield/bonuses/bonus.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>


// A flight of a bonus picture between the board and its button.
struct FlightDesc {
    float cell_delay = 0.0f;
    // The "Movement" element (a transform effect's description); invalid
    // when absent.  The handle keeps its document alive.
    velmo::CXmlNode movement = XmlNone();
    velmo::core::vector2f mid_point_k = velmo::core::vector2f(3.0f, 5.0f);
    std::string emitter;
    velmo::core::vector2f emitter_offset;
    std::string finish_emitter;
    velmo::core::vector2f finish_emitter_offset;
    float tail_transparency_start = 0.0f;
    float tail_transparency_end = 1.0f;
    float tail_scale_start = 0.0f;
    float tail_scale_end = 0.0f;
    float tail_duration = 0.0f;
    float tail_step_length = 0.0f;

    void Load(const velmo::CXmlNode& flight);
    // The middle point of a flight from s to e: both terms follow the
    // vertical distance, so a flight along a row is a straight line.
    velmo::core::point2f Middle(const velmo::core::point2f& s, const velmo::core::point2f& e) const;
    // The movement's "duration", shortened to the time the larger whole-pixel
    // distance takes at "short_distance_speed" when that is set.
    float Duration(const velmo::core::point2f& s, const velmo::core::point2f& e) const;
};

class CBonusDepot {
public:
    static constexpr std::uint64_t bonus_count = 9;

    // A missing file leaves the defaults and builds every prototype from an
    // invalid element, so each kind keeps its own defaults.
    explicit CBonusDepot(const std::string& file_name);
    ~CBonusDepot();

    // A new copy of prototype `index` bound to the board; empty past the last.
    std::shared_ptr<IBonus> CreateBonus(std::uint64_t index, IBonusDataSource* board) const;
    // The prototype's offset to its button's centre; (0, 0) past the last.
    velmo::core::vector2f GetDestOffset(std::uint64_t index) const;

    FlightDesc chip_flight;
    float cursor_speed = 90.0f;
    std::string unselect_sound;
    FlightDesc unselect_flight;

private:
    // Indexed by type id - 10; the tenth slot stays empty.
    std::vector<std::shared_ptr<ABonus>> prototypes_;
};

inline velmo::depot_provider<CBonusDepot> bonus_depot("bonus depot");
