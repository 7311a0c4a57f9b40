// The bonuses the player uses on the board.  Each kind derives from ABonus;
// one prototype of each is read from the bonus settings and cloned, bound to
// a board, for every use.  A bonus reaches the board only through
// IBonusDataSource; cells are indices, -1 for none.
#pragma once

#include "core/geometry.h"
#include "scenes/game/depots/record_readers.h"
#include "scenes/game/gamefield/board_interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FlightDesc;
struct FlightTailDesc;

namespace velmo {
class AGfxObject;
class CXmlNode;
} // namespace velmo

// Type ids; the bonus index used by the panel, the depot and the manager is
// the type id less 10.
enum BonusType : int {
    BONUS_HAMMER = 10,
    BONUS_BOMB = 11,
    BONUS_FIREBALL = 12,
    BONUS_TIME = 13,
    BONUS_LIGHTNING = 14,
    BONUS_SUPERBOMB = 15,
    BONUS_MIXER = 16,
    BONUS_STAR = 17,
    BONUS_LASTCHANCE = 18,
};

class IBonus {
public:
    virtual const std::string& GetCursor() const = 0;
    virtual const velmo::core::vector2f& GetDestOffset() const = 0;
    virtual int GetType() const = 0;
    virtual bool CanApplyAt(std::int64_t cell) = 0;
    virtual bool Activate(std::int64_t cell) = 0;
    virtual bool IsActive() const = 0;
    // The cells a bonus applied at `cell` would hit, for the highlight.
    virtual void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells) = 0;
    // While a running bonus is active the board lets nothing fall or refill.
    virtual bool IsRunning() const = 0;
    virtual void Deactivate() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;
    virtual ~IBonus() = default;
};

class ABonus : public IBonus {
public:
    const std::string& GetCursor() const override { return cursor_; }
    const velmo::core::vector2f& GetDestOffset() const override { return dest_offset_; }
    int GetType() const override { return type_; }
    bool CanApplyAt(std::int64_t cell) override;
    bool Activate(std::int64_t cell) override;
    bool IsActive() const override { return active_; }
    void GetTargetCells(std::int64_t, std::vector<std::int64_t>&) override {}
    bool IsRunning() const override { return false; }
    void Deactivate() override { Finish(); }
    void Pause() override {}
    void Resume() override {}

    virtual bool CanTargetCell(std::int64_t cell) = 0;
    virtual bool Launch(std::int64_t) { return true; }
    virtual std::shared_ptr<ABonus> Clone(IBonusDataSource* source) const = 0;

protected:
    // Reads "sound", "cursor" and "dest_offset" of the kind's element.
    ABonus(const velmo::CXmlNode& node, int type);

    // A prototype's copy bound to a board.  Prototypes never run, so the
    // copy starts with empty run-time state.
    template <class T>
    static std::shared_ptr<ABonus> CloneOf(const T& prototype, IBonusDataSource* source)
    {
        auto copy = std::make_shared<T>(prototype);
        copy->source_ = source;
        copy->active_ = false;
        return copy;
    }

    // The common end: the default cursor back, inactive.
    void Finish();

    // A settled, unfrozen chip.
    bool IsFreeChip(std::int64_t cell) const;
    // A settled, unfrozen chip that is no bomb.
    bool IsFreePlainChip(std::int64_t cell) const;
    // The hits of a shape around a cell, in shape order, on every free chip
    // (and no bomb chip with skip_bombs); power 0 entries hit nothing.
    void HitShape(std::int64_t centre, const std::vector<CellOffset>& shape, bool skip_bombs);

    IBonusDataSource* source_ = nullptr;
    std::string sound_;
    std::string cursor_;
    velmo::core::vector2f dest_offset_;
    int type_ = 0;
    bool active_ = false;
};

// The geometry of the running level's field (empty without a level).
namespace bonus_field {
std::int64_t CellCount();
// The cell dx columns and dy rows away; -1 outside the field.
std::int64_t Shift(std::int64_t cell, int dx, int dy);
velmo::core::point2f Center(std::int64_t cell);
std::int64_t CellAt(const velmo::core::point2f& point);
// The level's chip types, in list order.
std::vector<std::int64_t> ChipTypes();
} // namespace bonus_field

// The engine services a bonus uses; each does nothing without its service.
namespace bonus_services {
void PlaySound(const std::string& alias);
void RegisterSample(const std::string& alias);
void ResetCursor();
IExplosionContainer* Explosions();
// Whether any effect slot of the object holds a playing effect.
bool HasPlayingEffect(const velmo::AGfxObject& object);
} // namespace bonus_services

// The element of a selection, or an empty element when the selection found
// none, so every getter gives its default.
velmo::CXmlNode XmlOrEmpty(const velmo::CXmlNode& selected);
// The child element of an element, or an empty element when there is none.
velmo::CXmlNode XmlChild(const velmo::CXmlNode& element, const char* name);
// An invalid element, as the selection of an absent child gives.
velmo::CXmlNode XmlNone();

// The trail settings of a flight, as a flying chip takes them.
FlightTailDesc FlightTail(const FlightDesc& flight);

// The "Cell" children of a child list element ("Shape"); empty when absent.
std::vector<CellOffset> ReadShape(const velmo::CXmlNode& node, const char* child);
