// Chip pictures that fly from the board to a counter of the top panel,
// leaving a fading trail of copies; the amount a chip carries reaches the
// player's game value when it lands.  The game scene's widget holds every
// chip in flight, so that values reach the counters only when their chips
// land, and can land them all at once.
#pragma once

#include "gui/widget.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {
class AGfxObject;
class CSprite;
} // namespace velmo

// The trail of a flight: each copy fades and scales from its start to its
// end values over `duration`; a copy is left every `step_length` world
// units travelled.  A step length of 0 or less leaves no trail.
struct FlightTailDesc {
    float transparency_start = 0.0f;
    float transparency_end = 1.0f;
    float scale_start = 0.0f;
    float scale_end = 0.0f;
    float duration = 0.0f;
    float step_length = 0.0f;
};

class CFlyingChip {
public:
    CFlyingChip() = default;

    // Keeps the picture (its creator has attached the flight as effects)
    // and starts every effect attached to it.
    void Init(std::shared_ptr<velmo::AGfxObject> sprite, int amount, std::uint64_t value_index, const FlightTailDesc& tail);
    // Moves the chip and its trail; in every update in which the flight is
    // over the amount is added to the player's value.
    void Update(float dt);
    void Render();
    // The flight has ended (or there is nothing flying).
    bool HasLanded() const;

    int GetAmount() const { return _amount; }
    std::uint64_t GetValueIndex() const { return _value_index; }
    float GetDistance() const { return _distance; }
    const std::shared_ptr<velmo::AGfxObject>& GetSprite() const { return _sprite; }
    const std::vector<std::shared_ptr<velmo::CSprite>>& GetTail() const { return _tail; }

private:
    void LeaveTailCopy();

    std::shared_ptr<velmo::AGfxObject> _sprite;
    std::vector<std::shared_ptr<velmo::CSprite>> _tail;
    FlightTailDesc _tail_desc;
    float _distance = 0.0f;
    int _amount = 0;
    std::uint64_t _value_index = 0;
};

class CFlyingChipsWidget : public velmo::AWidget {
public:
    explicit CFlyingChipsWidget(int order);

    void AddChip(std::shared_ptr<CFlyingChip> chip);
    bool IsFlying(std::uint64_t value_index) const;
    int GetFlyingAmount(std::uint64_t value_index) const;
    // Adds every amount at once, in list order, and empties the list.
    void LandAll();
    bool IsEmpty() const { return _chips.empty(); }
    const std::vector<std::shared_ptr<CFlyingChip>>& GetChips() const { return _chips; }

protected:
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    std::vector<std::shared_ptr<CFlyingChip>> _chips;
};
