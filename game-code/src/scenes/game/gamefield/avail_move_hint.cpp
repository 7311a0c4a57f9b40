/*
 * Times and shows the move hint. Update runs a countdown; at zero, one move is drawn from the
 * shared move set and removed from it. Its emitter is then placed midway between the two cells and
 * played. While an emitter is current, it is updated each frame. When it dies, it is replayed if
 * keep-alive is set; otherwise it is dropped and the countdown restarts. The delay comes from the
 * per-mode table, or is the short delay while short mode is on. The settings are static and
 * shared, so emitter aliases apply only to hints built after LoadSettings.
 */
#include "scenes/game/gamefield/avail_move_hint.h"

#include "core/handles.h"

#include "game_types.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/particles.h"
#include "user/user.h"

#include <iterator>

#include "core/random.h"

namespace {

// An empty alias or no particle system gives no emitter, and a move in that direction is then not
// drawn.
std::shared_ptr<velmo::AEmitter> MakeEmitter(const std::string& alias)
{
    if (alias.empty() || !velmo::engine_particles.is_available())
        return nullptr;
    return velmo::engine_particles->CreateEmitter(alias, 0.0f, 0.0f, true);
}

} // namespace

CAvailMoveHint::Settings& CAvailMoveHint::GetSettings()
{
    // One settings object shared by every hint.
    static Settings settings;
    return settings;
}

void CAvailMoveHint::LoadSettings(const velmo::CXmlNode& settings)
{
    const velmo::CXmlNode node = settings.SelectNode("AvailMoveHint");
    if (!node.IsValid())
        return;
    Settings& s = GetSettings();
    s.delays[GAME_MODE_ADVENTURE] = node.GetFloat("adventure_delay", s.delays[GAME_MODE_ADVENTURE]);
    s.delays[GAME_MODE_TOURNEY] = node.GetFloat("tourney_delay", s.delays[GAME_MODE_TOURNEY]);
    s.delays[GAME_MODE_BLITZ] = node.GetFloat("blitz_delay", s.delays[GAME_MODE_BLITZ]);
    s.delays[GAME_MODE_EXTRAS] = node.GetFloat("extras_delay", s.delays[GAME_MODE_EXTRAS]);
    s.short_delay = node.GetFloat("short_delay", s.short_delay);
    // Read through int because the node gives ints; the stored default converts the same way.
    s.hint_area_dist = static_cast<std::uint64_t>(node.GetInt("hint_area_dist", static_cast<int>(s.hint_area_dist)));
    s.horizontal_emitter = node.GetString("horizontal_emitter", s.horizontal_emitter.c_str());
    s.horizontal_offset = node.GetPoint2f("horizontal_offset", s.horizontal_offset);
    s.vertical_emitter = node.GetString("vertical_emitter", s.vertical_emitter.c_str());
    s.vertical_offset = node.GetPoint2f("vertical_offset", s.vertical_offset);
}

CAvailMoveHint::CAvailMoveHint()
    : _horizontal(MakeEmitter(GetSettings().horizontal_emitter)),
      _vertical(MakeEmitter(GetSettings().vertical_emitter)),
      _countdown(GetSettings().delays[GAME_MODE_ADVENTURE])
{
}

CAvailMoveHint::~CAvailMoveHint() = default;

float CAvailMoveHint::Delay() const
{
    const Settings& s = GetSettings();
    if (_short)
        return s.short_delay;
    const int mode = user_record.exists() ? user_record->_game_mode : GAME_MODE_NONE;
    // A mode outside the table, or no user record, reads slot 0, the none mode's delay.
    return mode > GAME_MODE_NONE && mode < GAME_MODE_COUNT ? s.delays[mode] : s.delays[GAME_MODE_NONE];
}

void CAvailMoveHint::Update(float dt)
{
    // A countdown at or below zero is idle. The listener fires when it ends even if ShowRandomMove
    // found no move.
    if (_countdown > 0.0f) {
        _countdown -= dt;
        if (_countdown <= 0.0f) {
            ShowRandomMove();
            if (_on_shown)
                _on_shown();
        }
    }
    if (_current) {
        _current->Update(dt);
        if (_current->IsAlive())
            return;
        // With keep-alive a finished emitter replays at once, so the hint stays until Hide.
        if (_keep_alive)
            _current->Play(true);
        else
            Hide();
        return;
    }
    // Reached only with no current emitter. An ended countdown restarts, so a tick that showed
    // nothing waits a full delay again.
    if (_countdown <= 0.0f)
        _countdown = Delay();
}

void CAvailMoveHint::ShowRandomMove()
{
    if (!_moves || _moves->empty())
        return;
    // Showing a hint ends short mode, so the next countdown uses the normal delay.
    _short = false;
    const std::uint64_t area = GetSettings().hint_area_dist;
    std::uint64_t near = 0;
    // Counts the leading moves up to the first one farther than hint_area_dist; with distances 1,
    // 2, 5 and a distance of 3, near is 2.
    for (const AvailMoveDesc& move : *_moves) {
        if (move.distance > area)
            break;
        ++near;
    }
    // If no move is near, the choice falls back to the whole set.
    const std::uint64_t n = near != 0 ? near : _moves->size();
    auto it = _moves->begin();
    std::advance(it, velmo::core::random_int(0, static_cast<int>(n) - 1));
    _cell_a = static_cast<std::int64_t>(it->first_cell);
    _cell_b = static_cast<std::int64_t>(it->second_cell);
    // The shown move is erased from the set, which is shared with whoever passed it, so the next
    // hint picks another move.
    _moves->erase(it);
    ShowMove();
}

void CAvailMoveHint::ShowMove()
{
    const Settings& s = GetSettings();
    const velmo::core::point2f a = _grid ? _grid->Center(_cell_a) : velmo::core::point2f();
    const velmo::core::point2f b = _grid ? _grid->Center(_cell_b) : velmo::core::point2f();
    // Cells whose indices differ by one are treated as a horizontal pair; any other pair uses the
    // vertical emitter and offset.
    const bool horizontal = _cell_a - _cell_b == 1 || _cell_b - _cell_a == 1;
    _current = horizontal ? _horizontal : _vertical;
    const velmo::core::point2f offset = horizontal ? s.horizontal_offset : s.vertical_offset;
    if (_current) {
        // Midpoint of the two cell centres plus the direction's offset. For example, centres (100,
        // 50) and (140, 50) with offset (0, -5) give (120, 45).
        _current->Offset((a.x + b.x) / 2.0f + offset.x, (a.y + b.y) / 2.0f + offset.y);
        _current->Play(true);
    }
}

void CAvailMoveHint::Hide()
{
    _current = nullptr;
    _countdown = Delay();
}

void CAvailMoveHint::ResetDelay()
{
    _countdown = Delay();
}

bool CAvailMoveHint::IsShowing() const
{
    return _current && _current->IsAlive();
}

void CAvailMoveHint::Render()
{
    if (_current)
        _current->Render();
}

velmo::core::rect2f CAvailMoveHint::GetRect() const
{
    // Before any move is shown both cells are -1, so the rectangle is empty.
    if (_cell_a < 0 || _cell_b < 0 || _grid == nullptr)
        return {};
    const std::int64_t low = _cell_a < _cell_b ? _cell_a : _cell_b;
    const std::int64_t high = _cell_a < _cell_b ? _cell_b : _cell_a;
    const velmo::core::rect2f first = _grid->AnchorRect(low);
    // Spans from the lower-index cell's anchor top to the higher-index cell's anchor bottom; left
    // and right both take the lower cell's left edge.
    return {first.left, first.top, first.left, _grid->AnchorRect(high).bottom};
}
