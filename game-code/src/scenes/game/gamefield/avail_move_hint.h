// The move hint: when the player has not moved for a while, one available
// move near the cursor is shown with a particle emitter laid over its two
// cells.  The board feeds it the moves, restarts its delay while the board
// is busy, hides it on the player's actions and draws it.
#pragma once

#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/game/gamefield/chips_field.h"

#include "core/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CXmlNode;
} // namespace velmo

class CAvailMoveHint {
public:
    struct Settings {
        // Indexed by game mode; mode 0 (none) keeps 5 s.
        float delays[5] = {5.0f, 5.0f, 5.0f, 5.0f, 5.0f};
        float short_delay = 0.5f;
        std::uint64_t hint_area_dist = 3;
        std::string horizontal_emitter;
        velmo::core::point2f horizontal_offset;
        std::string vertical_emitter;
        velmo::core::point2f vertical_offset;
    };

    // Reads the AvailMoveHint child of the board settings; a missing value
    // keeps the current one.
    static void LoadSettings(const velmo::CXmlNode& settings);
    static Settings& GetSettings();

    CAvailMoveHint();
    ~CAvailMoveHint();

    // The cells' geometry (the running level's).
    void SetGrid(const CellGrid* grid) { _grid = grid; }
    // Called each time a countdown ends, whether or not a move was shown.
    void SetShownListener(std::function<void()> listener) { _on_shown = std::move(listener); }

    void SetMoves(std::shared_ptr<AvailMoveSet> moves) { _moves = std::move(moves); }
    const std::shared_ptr<AvailMoveSet>& GetMoves() const { return _moves; }
    void Update(float dt);
    // Drops the hint on show and restarts the countdown.
    void Hide();
    // Restarts the countdown, keeping a hint on show.
    void ResetDelay();
    void SetKeepAlive(bool keep) { _keep_alive = keep; }
    void SetShort(bool on) { _short = on; }
    bool IsShort() const { return _short; }
    bool IsShowing() const;
    void Render();
    // The anchor of a tutorial arrow; all zero while no move was shown.
    velmo::core::rect2f GetRect() const;

    float GetCountdown() const { return _countdown; }
    std::int64_t GetCellA() const { return _cell_a; }
    std::int64_t GetCellB() const { return _cell_b; }
    const std::shared_ptr<velmo::AEmitter>& GetCurrentEmitter() const { return _current; }

private:
    float Delay() const;
    void ShowRandomMove();
    void ShowMove();

    const CellGrid* _grid = nullptr;
    std::function<void()> _on_shown;
    std::shared_ptr<velmo::AEmitter> _current;
    std::shared_ptr<velmo::AEmitter> _horizontal;
    std::shared_ptr<velmo::AEmitter> _vertical;
    std::int64_t _cell_a = -1;
    std::int64_t _cell_b = -1;
    std::shared_ptr<AvailMoveSet> _moves;
    float _countdown = 0.0f;
    bool _keep_alive = false;
    bool _short = false;
};
