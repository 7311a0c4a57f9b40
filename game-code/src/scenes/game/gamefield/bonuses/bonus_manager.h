// The board's bonuses: the one the player holds (picked up from its button,
// following the cursor until it is applied or returned) and those running on
// the board, in the order of their activation.
#pragma once

#include "core/geometry.h"
#include "core/singleton.h"
#include "scenes/game/gamefield/bonuses/bonus.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBonusManager : private velmo::core::noncopyable {
public:
    static constexpr std::uint64_t no_index = static_cast<std::uint64_t>(-1);

    CBonusManager() = default;
    virtual ~CBonusManager() = default;

    void SetDataSource(IBonusDataSource* source) { source_ = source; }

    // Picks up bonus `index`, whose button's centre is `start`; a bonus that
    // needs no cell is applied at once.  False past the last bonus or while
    // one is held.
    bool SelectBonus(std::uint64_t index, const velmo::core::point2f& start);
    // Gives the held bonus back: with fly_back its cursor picture flies to
    // the bonus's button (as a flying chip of the board) with the return
    // sound.  False, changing nothing, while nothing is held.
    bool UnselectBonus(bool fly_back);
    bool CanApplyAt(std::int64_t cell);
    bool ApplyAt(std::int64_t cell);
    void GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells);
    virtual bool IsAnyRunning() const;
    // Updates the running bonuses and drops those that have ended.
    void Update(float dt);
    void Render();
    void PauseAll();
    void ResumeAll();
    void Reset();

    const std::shared_ptr<IBonus>& GetHeld() const { return held_; }
    std::uint64_t GetHeldIndex() const { return held_index_; }
    const std::vector<std::shared_ptr<IBonus>>& GetActive() const { return active_; }

private:
    // The cursor picture's flight back to the held bonus's button; nothing
    // while the cursor has no picture.
    void FlyBack();

    IBonusDataSource* source_ = nullptr;
    std::shared_ptr<IBonus> held_;
    std::uint64_t held_index_ = no_index;
    std::vector<std::shared_ptr<IBonus>> active_;
};
