/*
 * Runs one board of play: it reads shared settings from XML, owns the board model and its view,
 * and turns mouse input, frame updates and the model's callbacks into swaps, matches, scoring,
 * falls and the end of a level. LoadLevel starts a new level or resumes a saved one, and StartPlay
 * then resets all play state; after that DoUpdate runs a fixed order of numbered steps each frame:
 * hover and hints, model and view updates, bonuses and explosions, swap resolution, the timed fall
 * step, column passes, move processing and the idle check that reports statistics and ends the
 * level. Matches, bonuses (through DestroyChip) and no-move kills all score and break layers
 * through HitCell. The owner, which may be null, gets events by number and supplies rules, level
 * time and the flying-chips widget.
 */
#include "scenes/game/gamefield/game_field.h"

#include "core/handles.h"

#include "game_types.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/object3d.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/gamefield/chip_effects.h"
#include "scenes/game/gamefield/field_object.h"
#include "scenes/game/gamefield/field_view.h"
#include "scenes/game/gamefield/level_file.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "user/user.h"
#include "core/random.h"

#include <algorithm>
#include <string>

namespace {

// Null when there is no alias or the sprite cache lacks it; a sprite with a zero hot spot gets the
// cell's centre, so moving it to a cell centre covers that cell.
std::shared_ptr<velmo::CSprite> HighlightSprite(const std::string& alias, float cell_width, float cell_height)
{
    if (alias.empty() || !velmo::rm_sprite_cache.is_available() || !velmo::rm_sprite_cache->Has(alias))
        return nullptr;
    auto sprite = std::make_shared<velmo::CSprite>(velmo::rm_sprite_cache->GetDesc(alias.c_str()), 0.0f, 0.0f);
    if (sprite->GetHotSpot().x == 0.0f && sprite->GetHotSpot().y == 0.0f)
        sprite->SetHotSpot(velmo::core::point2f(cell_width / 2.0f, cell_height / 2.0f));
    return sprite;
}

void ReadDigits(const velmo::CXmlNode& node, DigitEmittersDesc& digits)
{
    // Reads digit0, digit1 and so on from the DigitEmitters child; a missing entry keeps its
    // current alias.
    const velmo::CXmlNode list = node.SelectNode("DigitEmitters");
    for (std::size_t d = 0; d < digits.size(); ++d)
        digits[d] = list.GetString(("digit" + std::to_string(d)).c_str(), digits[d].c_str());
}

void ReadLabel(const velmo::CXmlNode& node, LabelEmitterDesc& label)
{
    label.alias = node.GetString("alias", label.alias.c_str());
    label.offset = node.GetPoint2f("offset", label.offset);
    label.first_digit_offset = node.GetPoint2f("first_digit_offset", label.first_digit_offset);
    label.next_digit_offset = node.GetPoint2f("next_digit_offset", label.next_digit_offset);
}

void ReadAppear(const velmo::CXmlNode& node, AppearDesc& appear)
{
    appear.sound = node.GetString("sound", appear.sound.c_str());
    appear.ani_file = node.GetString("ani_file", appear.ani_file.c_str());
    appear.plane_file = node.GetString("plane_file", appear.plane_file.c_str());
    appear.bounding_box_file = node.GetString("bounding_box_file", appear.bounding_box_file.c_str());
    appear.back_texture = node.GetString("back_texture", appear.back_texture.c_str());
    appear.chips_delay = node.GetFloat("chips_delay", appear.chips_delay);
    appear.chips_time_correction = node.GetFloat("chips_time_correction", appear.chips_time_correction);
    appear.alpha_time = node.GetFloat("alpha_time", appear.alpha_time);
    appear.skip_ani_frames = node.GetInt("skip_ani_frames", appear.skip_ani_frames);
    // The texture is cleared before the lookup, so an empty back_texture leaves the setting with
    // no texture rather than the old one.
    appear.back = {};
    if (!appear.back_texture.empty() && velmo::rm_texture_cache.is_available())
        appear.back = velmo::rm_texture_cache->GetTexture(appear.back_texture.c_str(), 0);
}

void ReadFillTiles(const velmo::CXmlNode& node, FillTilesDesc& tiles)
{
    // The five names fill indexes 0 to 4 in this order, so tiles.size() may not exceed five.
    static const char* const names[] = {"LeftTile", "LeftTopTile", "TopTile", "RightTopTile", "RightTile"};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const velmo::CXmlNode tile = node.SelectNode(names[i]);
        tiles[i].type = tile.GetInt("type", static_cast<int>(tiles[i].type));
        tiles[i].angle = tile.GetFloat("angle", tiles[i].angle);
    }
}

std::vector<BlastOffset> ReadBlast(const velmo::CXmlNode& node, const std::vector<BlastOffset>& current)
{
    // A missing node keeps the current list; a present node replaces it whole, and with no Cell
    // children the blast becomes empty.
    if (!node.IsValid())
        return current;
    std::vector<BlastOffset> out;
    const velmo::CXmlNodeList cells = node.SelectNodes("Cell");
    for (unsigned i = 0; cells.IsValid() && i < cells.GetCount(); ++i) {
        const velmo::CXmlNode cell = cells.GetNode(i);
        out.push_back({cell.GetInt("dx", 0), cell.GetInt("dy", 0), cell.GetInt("power", 0)});
    }
    return out;
}

bool IsGameVariable(std::int64_t variable)
{
    // Both bounds are exclusive: GV_NONE and GV_COUNT themselves are not variables.
    return variable > GV_NONE && variable < GV_COUNT;
}

// A particle emitter glowing over a puzzle cell.
class ParticleGlow final : public IGlowEmitter {
public:
    explicit ParticleGlow(std::shared_ptr<velmo::AEmitter> emitter) : _emitter(std::move(emitter)) {}

    void Update(float dt) override { _emitter->Update(dt); }
    bool IsAlive() override { return _emitter->IsAlive(); }
    void Play() override { _emitter->Play(true); }
    void Stop() override { _emitter->Stop(); }
    void MoveBy(float dx, float dy) override { _emitter->Offset(dx, dy, true); }
    void Render() override { _emitter->Render(); }

private:
    std::shared_ptr<velmo::AEmitter> _emitter;
};

std::shared_ptr<IGlowEmitter> MakeParticleGlow(const std::string& alias, float x, float y)
{
    if (!velmo::engine_particles.is_available())
        return nullptr;
    std::shared_ptr<velmo::AEmitter> emitter = velmo::engine_particles->CreateEmitter(alias, x, y, true);
    // Null when the particle system is absent or gives no emitter.
    return emitter ? std::make_shared<ParticleGlow>(std::move(emitter)) : nullptr;
}

} // namespace

GameFieldSettings& CGameField::GetSettings()
{
    // A single function-local settings object serves every field; LoadSettings writes it and
    // constructors read it.
    static GameFieldSettings settings;
    return settings;
}

void CGameField::LoadSettings(const velmo::CXmlNode& common)
{
    GameFieldSettings& s = GetSettings();
    s.cell_width = common.GetFloat("cell_w", s.cell_width);
    s.cell_height = common.GetFloat("cell_h", s.cell_height);
    ReadAppear(common.SelectNode("FieldAppear/Appear"), s.appear);
    ReadAppear(common.SelectNode("FieldAppear/Disappear"), s.disappear);
    ReadFillTiles(common.SelectNode("FieldAppear/FillTiles"), s.fill_tiles);
    const velmo::CXmlNode hide = common.SelectNode("ChipsHideMode");
    // The XML holds seconds and the field keeps milliseconds, so the default is converted down and
    // back: 250 ms is offered as 0.25 and read back as 250.
    s.hide_time_ms = hide.GetFloat("hide_time", s.hide_time_ms / 1000.0f) * 1000.0f;
    s.show_time_ms = hide.GetFloat("show_time", s.show_time_ms / 1000.0f) * 1000.0f;
    const velmo::CXmlNode start = common.SelectNode("LevelStart");
    s.level_start_emitter = start.GetString("emitter", s.level_start_emitter.c_str());
    s.level_start_offset = start.GetPoint2f("offset", s.level_start_offset);
    s.level_start_sound = start.GetString("sound", s.level_start_sound.c_str());
    const velmo::CXmlNode selections = common.SelectNode("Selections");
    s.selected_cell_sprite = selections.GetString("selected_cell_sprite", s.selected_cell_sprite.c_str());
    s.mouse_over_sprite = selections.GetString("mouse_over_sprite", s.mouse_over_sprite.c_str());
    s.bonus_over_sprite = selections.GetString("bonus_over_sprite", s.bonus_over_sprite.c_str());
    const velmo::CXmlNode score = common.SelectNode("ScoreEmitterLabel");
    s.score_digit_width = score.GetFloat("digit_width", s.score_digit_width);
    s.score_offset = score.GetPoint2f("offset", s.score_offset);
    ReadDigits(score, s.score_digits);
    s.pos_combo_match_diff = common.GetFloat("pos_combo_match_diff", s.pos_combo_match_diff);
    const velmo::CXmlNode labels = common.SelectNode("MatchAndComboEmitterLabel");
    ReadDigits(labels, s.match_digits);
    ReadLabel(labels.SelectNode("MatchEmitter"), s.match_emitter);
    ReadLabel(labels.SelectNode("ComboEmitter"), s.combo_emitter);
    const velmo::CXmlNode no_moves = common.SelectNode("NoMoves");
    // The added 0.5 rounds to the nearest millisecond: a delay of 1.2345 s gives 1234.5 + 0.5,
    // stored as 1235.
    s.no_moves_delay_ms = static_cast<std::uint64_t>(
        no_moves.GetFloat("delay", static_cast<float>(s.no_moves_delay_ms) / 1000.0f) * 1000.0f + 0.5f);
    s.kill_chips = no_moves.GetInt("kill_chips", s.kill_chips);
    s.min_moves_count = static_cast<std::uint64_t>(
        common.SelectNode("NoMovesAtStart").GetInt("min_moves_count", static_cast<int>(s.min_moves_count)));
    s.multichip_explosion = ReadBlast(common.SelectNode("MultichipExplosion"), s.multichip_explosion);
    s.bombchip_explosion = ReadBlast(common.SelectNode("BombchipExplosion"), s.bombchip_explosion);
    const velmo::CXmlNode falls = common.SelectNode("FallSounds");
    if (falls.IsValid()) {
        // A FallSounds node replaces the whole list, even when it has no FallSound children.
        s.fall_sounds.clear();
        const velmo::CXmlNodeList sounds = falls.SelectNodes("FallSound");
        for (unsigned i = 0; sounds.IsValid() && i < sounds.GetCount(); ++i)
            s.fall_sounds.push_back(sounds.GetNode(i).GetString("alias", ""));
    }

    ChipsFieldSettings& t = s.chips;
    t.n_falls_for_kill_freeze = static_cast<std::uint64_t>(
        common.GetInt("n_falls_for_kill_freeze", static_cast<int>(t.n_falls_for_kill_freeze)));
    t.ball_fall_time_per_cell = common.GetFloat("ball_fall_time_per_cell", t.ball_fall_time_per_cell);
    t.ball_grow_time = common.GetFloat("ball_grow_time", t.ball_grow_time);
    t.ball_mix_time = common.GetFloat("ball_mix_time", t.ball_mix_time);
    t.delay_before_fall = common.GetFloat("delay_before_fall", t.delay_before_fall);
    t.delay_after_break_freeze = common.GetFloat("delay_after_break_freeze", t.delay_after_break_freeze);
    t.delay_after_break_lock = common.GetFloat("delay_after_break_lock", t.delay_after_break_lock);
    const velmo::CXmlNode swap = common.SelectNode("SwapBalls");
    t.swap_time = swap.GetFloat("time", t.swap_time);
    t.swap_back_time = swap.GetFloat("back_time", t.swap_back_time);
    t.mismatch_sound = swap.GetString("mismatch_sound", t.mismatch_sound.c_str());
    const velmo::CXmlNode bounce = common.SelectNode("BounceEffect");
    t.bounce_time = bounce.GetFloat("time", t.bounce_time);
    t.bounce_row_delay = bounce.GetFloat("row_delay", t.bounce_row_delay);
    t.bounce_flattening_time = bounce.GetFloat("flattening_time", t.bounce_flattening_time);

    // The tiles field, the bounce effect and the move hint read their own parts of the same node.
    CTilesField::LoadSettings(common);
    CBounceEffect::LoadSettings(common);
    CAvailMoveHint::LoadSettings(common);
}

CGameField::CGameField(IGameFieldOwner* owner)
    : velmo::AWidget(velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES, CLOSED), _owner(owner),
      _view(std::make_unique<CFieldView>(_model, *this))
{
    // Both fields send their events to the view, which keeps pictures in step with them.
    _model.Chips().SetEventListener(_view.get());
    _model.Tiles().SetEventListener(_view.get());
    // A tile layer counts only where the tiles depot gives it a picture;
    // without the depot (a board without pictures) every type shows.
    _model.Tiles().SetShowsPredicate([](std::int64_t type, int state) {
        // A negative type always counts, as does any type when the depot is absent.
        return !field_tiles_depot.exists() || type < 0 ||
               !field_tiles_depot->GetStateDesc(static_cast<std::uint64_t>(type), state).sprites.empty();
    });
    _model.Tiles().SetGlowEmitterMaker(&MakeParticleGlow);
    const GameFieldSettings& s = GetSettings();
    _mouse_over.under = HighlightSprite(s.mouse_over_sprite, s.cell_width, s.cell_height);
    _bonus_over.under = HighlightSprite(s.bonus_over_sprite, s.cell_width, s.cell_height);
    _selection.under = HighlightSprite(s.selected_cell_sprite, s.cell_width, s.cell_height);
    // The tiles field writes puzzle counts into this field's statistics.
    _model.Tiles().SetStatistic(&_stats);
    _model.Chips().SetEffectFinishListener(this);
    _bonuses.SetDataSource(this);
    _hint.SetGrid(&_model.GetGrid());
    // The hint's appearance reaches the owner as field event 2.
    _hint.SetShownListener([this] {
        if (_owner != nullptr)
            _owner->FireFieldEvents(2, nullptr, nullptr);
    });
    Create3d();
}

CGameField::~CGameField()
{
    // The target is cleared only if it still points here, so a field registered after this one
    // keeps it.
    if (level_depot.exists() && level_depot->GetExplosionTarget() == this)
        level_depot->SetExplosionTarget(nullptr);
}

// ---- helpers ----

int CGameField::GameMode() const
{
    return user_record.exists() ? user_record->_game_mode : GAME_MODE_NONE;
}

velmo::core::point2f CGameField::Cursor() const
{
    // A set cursor overrides the mouse; without a mouse the stored point is used as well.
    if (_cursor_set || !velmo::kernel_mouse.is_available())
        return _cursor;
    return {static_cast<float>(velmo::kernel_mouse->GetPosX()), static_cast<float>(velmo::kernel_mouse->GetPosY())};
}

void CGameField::PlaySound(const std::string& alias) const
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(alias);
}

std::int64_t CGameField::CellAt(velmo::core::point2f point) const
{
    const CellGrid& grid = _model.GetGrid();
    if (!_model.IsLoaded() || grid.cell_width <= 0.0f || grid.cell_height <= 0.0f)
        return -1;
    // Cell from a point: with pos_x 100, cell_width 50 and x 260, fx is 3.2 and the column is 3.
    const float fx = (point.x - grid.pos_x) / grid.cell_width;
    const float fy = (point.y - grid.pos_y) / grid.cell_height;
    // Negative values are refused before the int cast, since truncation would turn -0.5 into
    // column 0; points past the far edges are left to grid.Index.
    if (fx < 0.0f || fy < 0.0f)
        return -1;
    return grid.Index(static_cast<int>(fx), static_cast<int>(fy));
}

bool CGameField::HasChip(std::uint64_t cell)
{
    const ChipsFieldCell* c = _model.Chips().GetCell(cell);
    return c != nullptr && c->HasChip();
}

bool CGameField::CanMoveChip(std::int64_t cell) const
{
    // A chip can move when the model lets it swap and it is not among the current bonus targets
    // while a bonus runs.
    return cell >= 0 && _model.Chips().IsChipSwappable(static_cast<std::uint64_t>(cell)) &&
           !(_bonuses.IsAnyRunning() &&
             std::find(_bonus_targets.begin(), _bonus_targets.end(), cell) != _bonus_targets.end());
}

// Cells side by side in a row or a column: the last cell of a row and the
// first of the next are not neighbours.
bool CGameField::AreNeighbours(std::int64_t a, std::int64_t b) const
{
    return _model.GetGrid().AreNeighbours(a, b);
}

void CGameField::SetChipPicture(std::int64_t cell, int state, bool with_effect)
{
    // Cells without a chip are skipped, so callers may pass any cell of the grid.
    if (HasChip(static_cast<std::uint64_t>(cell)))
        _model.Chips().SetChipState(static_cast<std::uint64_t>(cell), state, with_effect);
}

void CGameField::SetHighlightCell(CellHighlight& highlight, std::int64_t cell)
{
    // Cells outside the grid become -1; keeping the same cell returns early, so the animation is
    // not restarted every frame.
    if (!_model.GetGrid().Contains(cell))
        cell = -1;
    if (highlight.cell == cell)
        return;
    highlight.cell = cell;
    highlight.cells.clear();
    // A new cell drops the extra cells and restarts the highlight's animation.
    if (highlight.under && highlight.under->GetAnimation() != nullptr)
        highlight.under->GetAnimation()->Play();
}

void CGameField::RenderHighlight(const CellHighlight& highlight)
{
    if (highlight.cell < 0 || !highlight.under)
        return;
    const CellGrid& grid = _model.GetGrid();
    // The main cell and any extra cells are drawn with the one sprite, moved to each centre in
    // turn.
    std::vector<std::int64_t> cells{highlight.cell};
    cells.insert(cells.end(), highlight.cells.begin(), highlight.cells.end());
    for (std::int64_t cell : cells) {
        const velmo::core::point2f centre = grid.Center(cell);
        highlight.under->Offset(centre.x, centre.y);
        highlight.under->Render();
    }
}

void CGameField::FireMoveStats(const FieldMoveStats& stats)
{
    if (_owner != nullptr)
        _owner->FireFieldEvents(3, &stats, nullptr);
}

void CGameField::StartNoMovesTimer()
{
    // The start time is taken only when the timer was not running, so calling again keeps the
    // start but reloads the delay.
    if (!_no_moves_running)
        _no_moves_start_ms = _owner != nullptr ? _owner->GetLevelTimeMs() : 0;
    _no_moves_running = true;
    _no_moves_duration_ms = GetSettings().no_moves_delay_ms;
}

bool CGameField::NoMovesTimerDue() const
{
    const std::uint64_t now = _owner != nullptr ? _owner->GetLevelTimeMs() : 0;
    // Due once the level time has passed the start by the delay: started at 4000 ms with a 3000 ms
    // delay, it is due from 7000 ms.
    return _no_moves_running && now - _no_moves_start_ms >= _no_moves_duration_ms;
}

// ---- loading and saving ----

bool CGameField::LoadLevel(std::int64_t key, const std::string& text, const std::string& fresh_text)
{
    // A key of 0 or more starts that level fresh from `text`; a negative key resumes the saved
    // `text`, with `fresh_text` as the level to start if resuming fails.
    const GameFieldSettings& s = GetSettings();
    CChipsField& chips = _model.Chips();
    if (_owner != nullptr) {
        const FieldModeRules& rules = _owner->GetFieldRules();
        // The owner's catalog and match rules go in before the level is read, since StartLevel and
        // ResumeLevel build chips under them.
        chips.SetCatalog(rules.catalog);
        chips.SetRules(rules.match);
    }
    chips.SetSettings(s.chips);
    _model.SetCellSize(s.cell_width, s.cell_height);
    // A level starts with its chips shown, also one started while a pause
    // had hidden them (a restart from the pause dialog).
    _hide_mode = false;
    _hiding = false;

    bool fresh = key >= 0;
    LevelDesc level;
    std::string error;
    if (fresh) {
        if (!ReadLevelText(key >= 0 ? text : fresh_text, level, error)) {
            if (velmo::kernel_log.is_available())
                velmo::kernel_log->Warning("Level %lld cannot be read: %s", static_cast<long long>(key), error.c_str());
            return false;
        }
        _stats.Reset(static_cast<int>(key));
        _model.Tiles().SetStatistic(&_stats);
        // The owner picks the chip types from the level; without an owner the list is empty.
        _model.StartLevel(level, _owner != nullptr ? _owner->ChooseChipTypes(level) : std::vector<ChipDesc>{});
    } else {
        LevelDesc fresh_level;
        // The fresh level is read even while resuming, so a failed resume has something to fall
        // back on.
        const bool has_fresh = ReadLevelText(fresh_text, fresh_level, error);
        const std::vector<ChipDesc> fresh_types =
            has_fresh && _owner != nullptr ? _owner->ChooseChipTypes(fresh_level) : std::vector<ChipDesc>{};
        _model.Tiles().SetStatistic(&_stats);
        // A failed resume starts the fresh level instead, keeping the statistics' level key;
        // without a readable fresh level the load fails.
        if (!_model.ResumeLevel(text, fresh_level, fresh_types)) {
            if (!has_fresh)
                return false;
            const int stats_key = _stats.level_key;
            _stats.Reset(stats_key);
            _model.StartLevel(fresh_level, fresh_types);
            fresh = true;
        }
    }
    // The view is rebuilt only after the model holds its new level.
    _view->Rebuild();
    // The grid's state explosions and the bonuses reach the board through
    // the level's settings.
    if (level_depot.exists())
        level_depot->SetExplosionTarget(this);
    // Only a fresh start copies the level's starting freezes and locks into the statistics; a
    // resumed level keeps what it had.
    if (fresh) {
        const ChipsFieldCounts& counts = _model.ChipCounts();
        _stats.n_freezes = counts.n_freezes;
        _stats.n_locks = counts.n_locks;
        _stats.n_locked_chips = counts.n_locked_chips;
    }
    StartPlay(fresh);
    return true;
}

std::string CGameField::SaveLevel() const
{
    return _model.SaveLevel();
}

void CGameField::StartPlay(bool fresh)
{
    CChipsField& chips = _model.Chips();
    if (!fresh) {
        // Lines already on a resumed board (it was saved mid-cascade) go
        // without score or effects.
        UpdateBonusChipsFly();
        // HitCell runs silent here, so these lines cost layers and chips but give no score, labels
        // or effects; the bonus flight flag is refreshed before and after.
        chips.FindLines(-1, -1, _match);
        for (std::uint64_t cell = 0; cell < _match.records.size(); ++cell)
            if (_match.records[cell].count > 0)
                HitCell(cell, 0, &_match.records[cell], false, true);
        UpdateBonusChipsFly();
    }
    // Empty cells are filled after the old lines are cleared, so the board starts full.
    chips.FillEmptyCells();

    _model.Tiles().StopWave();
    SetHighlightCell(_mouse_over, -1);
    SetHighlightCell(_bonus_over, -1);
    SetHighlightCell(_selection, -1);
    _bonus_targets.clear();
    _swaps[0] = PendingSwap{};
    _swaps[1] = PendingSwap{};
    _bomb_cells.clear();
    _explosions.Clear();
    // The short hint is used only for a fresh adventure level while the user's adventure level is
    // 1.
    _hint.SetShort(fresh && GameMode() == GAME_MODE_ADVENTURE && user_record.exists() &&
                   user_record->GetLevel(GAME_MODE_ADVENTURE, 0) == 1);
    _hint.Hide();
    _hint.SetMoves(std::make_shared<AvailMoveSet>());
    _hint_cell = -1;

    _no_moves_running = false;
    const std::uint64_t moves = chips.GetAvailMovesCount();
    // Too few moves are topped up: with a minimum of 3 and 1 move, TopUpMoves gets 2; if there are
    // still none the no-moves timer starts.
    if (moves < GetSettings().min_moves_count)
        chips.TopUpMoves(GetSettings().min_moves_count - moves);
    if (chips.GetAvailMovesCount() == 0)
        StartNoMovesTimer();

    // The row spans are found before GetRect, which the start emitter below and hit tests rely on.
    FindRowSpans();
    _level_start_emitter = nullptr;
    if (fresh && !GetSettings().level_start_emitter.empty() && velmo::engine_particles.is_available()) {
        const velmo::core::rect2f rect = GetRect();
        const velmo::core::point2f offset = _model.GetStartEmitterOffset();
        // The emitter is placed at the centre of the tiled area, shifted by the model's offset and
        // the setting's offset.
        _level_start_emitter = velmo::engine_particles->CreateEmitter(
            GetSettings().level_start_emitter, (rect.left + rect.right) / 2.0f + offset.x + GetSettings().level_start_offset.x,
            (rect.top + rect.bottom) / 2.0f + offset.y + GetSettings().level_start_offset.y, true);
    }

    _cascade = 0;
    _input_enabled = true;
    _hint_enabled = true;
    // _falls_ended true lets the first DoUpdate run a move check on the new board.
    _falls_ended = true;
    _wait = 0.0f;
    _carried = 0.0f;
    _settle_needed = false;
    _stop_reason = FIELD_PLAYING;
    _level_ended = false;
    ClearResult();
}

// ---- play control ----

void CGameField::StopPlay(FieldStopReason reason)
{
    // Stopping keeps the level running: the idle check in DoUpdate later turns the reason into a
    // result.
    _model.Tiles().StopWave();
    ResetSelection(false);
    _bonuses.UnselectBonus(false);
    _stop_reason = reason;
}

void CGameField::ResumePlay()
{
    _stop_reason = FIELD_PLAYING;
    _level_ended = false;
    _model.Tiles().RestartWavePeriod();
    EnableInput();
}

void CGameField::EnableInput()
{
    // Outside play this does nothing, so a stopped or ended level stays without input.
    if (!IsInPlay())
        return;
    _input_enabled = true;
    _hint_enabled = true;
}

void CGameField::ResetSelection(bool keep_hint)
{
    // The default picture is restored only on a ready chip; a busy one keeps its state.
    if (_selection.cell >= 0 && IsChipReady(static_cast<std::uint64_t>(_selection.cell)))
        SetChipPicture(_selection.cell, FIELD_OBJECT_STATE_DEFAULT, false);
    SetHighlightCell(_selection, -1);
    // Input stays off after this until something calls EnableInput.
    _input_enabled = false;
    _button_held = false;
    if (!keep_hint)
        _hint.Hide();
    // With keep_hint the hint stays shown and enabled; without it the hint is hidden and disabled.
    _hint_enabled = keep_hint;
}

bool CGameField::IsIdle() const
{
    const CChipsField& chips = _model.Chips();
    CFlyingChipsWidget* flying = _owner != nullptr ? _owner->GetFlyingChips() : nullptr;
    // Idle also needs _falls_ended false, which step 12 sets after every move check, so the board
    // turns idle only once a check has run on its settled state.
    return _wait <= 0.0f && !_settle_needed && !_falls_ended && _explosions.IsEmpty() && _swaps[0].IsEmpty() &&
           _bonuses.GetActive().empty() && !chips.IsAnyGeneratorChipAppearing() && !chips.IsAnyChipDying() && !chips.IsAnyFreezeWaiting() &&
           !chips.IsAnyChipStopping() && (flying == nullptr || flying->IsEmpty());
}

void CGameField::HideChips()
{
    // Hiding again while already hiding keeps the selection; the timer still restarts.
    if (!(_hide_mode && _hiding))
        ResetSelection(false);
    _hide_duration_ms = GetSettings().hide_time_ms;
    _hide_elapsed_ms = 0.0f;
    _hide_mode = true;
    _hiding = true;
}

void CGameField::ShowChips()
{
    // Showing is only possible while chips are hiding.
    if (!_hide_mode || !_hiding)
        return;
    _hide_duration_ms = GetSettings().show_time_ms;
    _hide_elapsed_ms = 0.0f;
    _hiding = false;
    // A click as the dialog that hid them goes is the player's next move.
    EnableInput();
}

void CGameField::ClearOverPlay()
{
    _hide_mode = false;
    _hiding = false;
    _hint_dialog = false;
    _hint.SetKeepAlive(false);
    if (_bonuses.GetHeld())
        UnselectBonus(false);
    EnableInput();
}

float CGameField::GetChipsAlpha() const
{
    if (!_hide_mode)
        return 1.0f;
    // Alpha over the hide timer: with 100 of 400 ms passed, hiding gives 0.75 and showing gives
    // 0.25.
    const bool over = _hide_elapsed_ms >= _hide_duration_ms;
    if (_hiding)
        return over ? 0.0f : (_hide_duration_ms - _hide_elapsed_ms) / _hide_duration_ms;
    return over ? 1.0f : _hide_elapsed_ms / _hide_duration_ms;
}

void CGameField::Show()
{
    // Showing while closing ends the close at once and drops the appear, scroll and fade state
    // before opening again.
    if (GetOpenState() == CLOSING) {
        _appear_state = APPEAR_NONE;
        DropScroll();
        _fading = false;
        FinishClosing();
    }
    Open();
}

void CGameField::Hide()
{
    // Hiding while opening completes the opening first, so the close starts from an open widget.
    if (GetOpenState() == OPENING)
        EndOpening();
    Close();
}

// ---- bonuses ----

void CGameField::BookBonusUse(std::uint64_t index)
{
    // The index counts from the hammer: index 0 is stored as BONUS_HAMMER, index 2 as BONUS_HAMMER
    // + 2, each with the level time at booking.
    _stats.AddBonusUse(BonusStatData{static_cast<int>(index) + BONUS_HAMMER, _stats.time});
}

bool CGameField::IsInPlay() const
{
    return _stop_reason == FIELD_PLAYING && !_level_ended;
}

bool CGameField::SelectBonus(std::uint64_t index, const velmo::core::point2f& start)
{
    // A stopped or ended play takes no bonus: an ended board no longer
    // runs its frames, so the bonus would never end.
    if (!IsInPlay() || !_bonuses.GetActive().empty())
        return false;
    _bonus_targets.clear();
    if (!_bonuses.SelectBonus(index, start))
        return false;
    // A held bonus is booked only when it is applied (see PressAt); one used at once is booked
    // now.
    if (!_bonuses.GetHeld())
        BookBonusUse(index);
    _hint.Hide();
    SetHighlightCell(_selection, -1);
    return true;
}

bool CGameField::UnselectBonus(bool fly_back)
{
    _bonuses.UnselectBonus(fly_back);
    SetHighlightCell(_bonus_over, -1);
    return true;
}

void CGameField::UseLastChanceBonus()
{
    // Subtracting BONUS_HAMMER gives the index that SelectBonus and BookBonusUse take.
    constexpr std::uint64_t last_chance = BONUS_LASTCHANCE - BONUS_HAMMER;
    if (IsInPlay() && _bonuses.SelectBonus(last_chance, velmo::core::point2f()) && !_bonuses.GetHeld())
        BookBonusUse(last_chance);
}

void CGameField::RenderBonuses()
{
    if (GetOpenState() == OPENED && !_fading)
        _bonuses.Render();
}

void CGameField::ShowFullTimeBonus()
{
    // The guard shows the award once, until a move or a bomb press clears it.
    if (_full_time_guard || !blitz_depot.exists())
        return;
    const FullTimeAchieveDesc& award = blitz_depot->GetFullTimeAchieve();
    // The digits show the size of the score, while the record gets it with its sign.
    const std::string digits = std::to_string(award.score < 0 ? -award.score : award.score);
    const velmo::core::point2f water = GetTimeWaterPos();
    velmo::core::point2f p(water.x + award.offset.x, water.y + award.offset.y);
    // Centres the label: 3 digits, a first offset of 10 and a next offset of 20 move the start
    // left by 5 + 30 = 35.
    p.x -= award.first_digit_offset.x / 2.0f + award.next_digit_offset.x * static_cast<float>(digits.size()) / 2.0f;
    // A scale of 0 (unset) keeps the emitters' own size.
    float scale = 0.0f;
    // A scale above 1 becomes scale - 1 and one below 1 becomes 1 - 1/scale: 2 gives 1, 0.5 gives
    // -1, 1 gives 0.
    if (award.scale > 0.0f)
        scale = award.scale < 1.0f ? 1.0f - 1.0f / award.scale : award.scale - 1.0f;
    AddExplosion(award.base_emitter, p.x, p.y, scale);
    p.x += award.first_digit_offset.x;
    p.y += award.first_digit_offset.y;
    for (const char digit : digits) {
        // Each character indexes the digit emitters by its digit value.
        AddExplosion(award.digit_emitters[digit - '0'], p.x, p.y, scale);
        p.x += award.next_digit_offset.x;
        p.y += award.next_digit_offset.y;
    }
    PlaySound(award.sound);
    _full_time_guard = true;
    if (user_record.exists())
        user_record->AddValue(GV_SCORE, award.score);
}

// ---- anchors of the tutorial's hints ----

velmo::core::rect2f CGameField::CellRect(std::int64_t cell) const
{
    return _model.GetGrid().AnchorRect(cell);
}

velmo::core::rect2f CGameField::GetFrozenCellRect() const
{
    // The anchor methods find a cell in the model and hand it to the grid's anchor rectangle.
    return CellRect(_model.Chips().FindFrozenCell());
}

velmo::core::rect2f CGameField::GetLockedCellRect(std::uint64_t level) const
{
    return CellRect(_model.Chips().FindLockedCell(level));
}

velmo::core::rect2f CGameField::GetChipCellRect(std::int64_t chip_type) const
{
    velmo::core::point2f centre;
    // The chip nearest the world's centre is chosen; without graphics the point is (0, 0).
    if (velmo::kernel_graphics.is_available())
        centre = velmo::core::point2f(static_cast<float>(velmo::kernel_graphics->GetWorldWidth()) / 2.0f,
                                      static_cast<float>(velmo::kernel_graphics->GetWorldHeight()) / 2.0f);
    return CellRect(_model.Chips().FindNearestChip(chip_type, centre));
}

velmo::core::rect2f CGameField::GetPuzzleCellRect(std::uint64_t count) const
{
    return CellRect(_model.Tiles().FindPuzzleCell(count));
}

velmo::core::rect2f CGameField::GetMoveHintRect() const
{
    return _hint.GetRect();
}

// ---- the mouse ----

void CGameField::PressAt(velmo::core::point2f point)
{
    // Presses are ignored while the second swap slot is taken or input is off.
    if (!_swaps[1].IsEmpty() || !_input_enabled)
        return;
    _button_held = true;
    _pressed_on_selected = false;
    const std::int64_t c = CellAt(point);
    // With a held bonus a press only tries to apply it, and the use is booked only when applying
    // succeeds.
    if (_bonuses.GetHeld()) {
        const std::uint64_t index = _bonuses.GetHeldIndex();
        if (_bonuses.CanApplyAt(c) && _bonuses.ApplyAt(c))
            BookBonusUse(index);
        return;
    }
    const std::int64_t selected = _selection.cell;
    // Pressing an already selected bomb sets it off.
    if (selected >= 0 && c == selected && IsBombChip(static_cast<std::uint64_t>(c))) {
        SetChipPicture(c, FIELD_OBJECT_STATE_DEFAULT, false);
        SetHighlightCell(_selection, -1);
        if (IsChipReady(static_cast<std::uint64_t>(c)))
            DestroyChip(static_cast<std::uint64_t>(c), 1);
        _full_time_guard = false;
        return;
    }
    // Pressing a movable neighbour of the selection swaps them.
    if (selected >= 0 && AreNeighbours(selected, c) && CanMoveChip(c)) {
        StartSwap(c);
        return;
    }
    if (selected >= 0) {
        // Pressing the selected cell again only marks it; a release on the same cell then
        // deselects it.
        if (selected == c) {
            _pressed_on_selected = true;
            return;
        }
        SetChipPicture(selected, FIELD_OBJECT_STATE_DEFAULT, false);
        SetHighlightCell(_selection, -1);
    }
    // Any other press moves the selection to the pressed cell if its chip can move, and otherwise
    // leaves nothing selected.
    if (CanMoveChip(c)) {
        SetHighlightCell(_selection, c);
        SetChipPicture(c, FIELD_OBJECT_STATE_SELECT, true);
    }
}

void CGameField::ReleaseAt(velmo::core::point2f point)
{
    _button_held = false;
    // Deselects only when both the press and the release were on the selected cell.
    if (_pressed_on_selected && _selection.cell >= 0 && CellAt(point) == _selection.cell) {
        SetChipPicture(_selection.cell, FIELD_OBJECT_STATE_DEFAULT, false);
        SetHighlightCell(_selection, -1);
    }
    _pressed_on_selected = false;
}

void CGameField::DoPressMainButton()
{
    PressAt(Cursor());
}

void CGameField::DoReleaseMainButton()
{
    ReleaseAt(Cursor());
}

void CGameField::DoPressOtherButton()
{
    // The other button always drops the selection.
    if (_selection.cell >= 0)
        SetChipPicture(_selection.cell, FIELD_OBJECT_STATE_DEFAULT, false);
    SetHighlightCell(_selection, -1);
    _pressed_on_selected = false;
}

void CGameField::StartSwap(std::int64_t cell)
{
    const std::int64_t selected = _selection.cell;
    // The model swaps at once, with its effect; the pending swap is judged in ResolveSwap after
    // both chips stop moving.
    _model.Chips().SwapCells(static_cast<std::uint64_t>(selected), static_cast<std::uint64_t>(cell), true);
    // The second slot holds a swap made while the first is still pending.
    PendingSwap& slot = _swaps[0].IsEmpty() ? _swaps[0] : _swaps[1];
    slot = PendingSwap{selected, cell, true};
    SetChipPicture(selected, FIELD_OBJECT_STATE_MOVE, true);
    SetChipPicture(cell, FIELD_OBJECT_STATE_MOVE, true);
    SetHighlightCell(_selection, -1);
}

bool CGameField::ResolveSwap(PendingSwap& swap, std::int64_t& a, std::int64_t& b)
{
    if (swap.IsEmpty())
        return false;
    // The hint's delay restarts every frame a swap is pending.
    _hint.ResetDelay();
    CChipsField& chips = _model.Chips();
    const auto moving = [&chips](std::int64_t cell) {
        const ChipsFieldCell* c = chips.GetCell(static_cast<std::uint64_t>(cell));
        return c != nullptr && c->chip && c->chip->IsMoving();
    };
    // Nothing is judged while either chip is still moving.
    if (moving(swap.a) || moving(swap.b))
        return false;
    const std::uint64_t ua = static_cast<std::uint64_t>(swap.a);
    const std::uint64_t ub = static_cast<std::uint64_t>(swap.b);
    chips.SetCellSettled(ua);
    chips.SetCellSettled(ub);
    SetChipPicture(swap.a, FIELD_OBJECT_STATE_DEFAULT, false);
    SetChipPicture(swap.b, FIELD_OBJECT_STATE_DEFAULT, false);
    bool valid = false;
    if (swap.forward) {
        // A forward swap that makes no line and has no bomb is swapped back; the slot stays, now
        // with forward false, and clears once the back move ends.
        if (!chips.CompletesLine(ua) && !chips.CompletesLine(ub) && !chips.IsBombChip(ua) && !chips.IsBombChip(ub)) {
            chips.SwapCells(ua, ub, false);
            swap.forward = false;
            FieldMoveStats back;
            back.kind = FieldMoveStats::kind_swap_back;
            // The swap back is reported as its own move kind.
            FireMoveStats(back);
            return false;
        }
        a = swap.a;
        b = swap.b;
        valid = true;
    }
    // The slot is emptied; a back swap clears it too, but returns false.
    swap = PendingSwap{};
    _settle_needed = true;
    return valid;
}

void CGameField::Hover()
{
    const std::int64_t c = CellAt(Cursor());
    const std::int64_t selected = _selection.cell;
    // Dragging onto a movable neighbour with the button held swaps, as a press there would.
    if (c >= 0 && _button_held && selected >= 0 && AreNeighbours(selected, c) && CanMoveChip(c)) {
        StartSwap(c);
        _pressed_on_selected = false;
    }
    CChipsField& chips = _model.Chips();
    if (!_swaps[0].IsEmpty()) {
        _hint.Hide();
    } else if (_input_enabled && _hint_enabled && !_level_ended && _stop_reason == FIELD_PLAYING && _wait <= 0.0f &&
               !_bonuses.GetHeld() && !_bonuses.IsAnyRunning() && !_hint.IsShowing()) {
        const std::shared_ptr<AvailMoveSet>& moves = _hint.GetMoves();
        // The hint's moves are recomputed when the cursor changes cell, the field changed, or the
        // list is missing or empty.
        if (c != _hint_cell || chips.IsFieldChanged() || !moves || moves->empty()) {
            _hint.SetMoves(chips.GetAvailMoves(c));
            _hint_cell = c;
        }
    }
    // A held bonus highlights its target cells; otherwise the mouse-over highlight shows only on a
    // movable chip.
    if (c >= 0 && IsChipReady(static_cast<std::uint64_t>(c))) {
        if (_bonuses.GetHeld()) {
            SetHighlightCell(_mouse_over, -1);
            UpdateBonusTargets(c);
        } else {
            SetHighlightCell(_bonus_over, -1);
            SetHighlightCell(_mouse_over, CanMoveChip(c) ? c : -1);
        }
    } else {
        SetHighlightCell(_mouse_over, -1);
        SetHighlightCell(_bonus_over, -1);
    }
}

void CGameField::UpdateBonusTargets(std::int64_t cell)
{
    _bonus_targets.clear();
    _bonuses.GetTargetCells(cell, _bonus_targets);
    // The hovered cell goes last in the targets, so the line below copies all but it into the
    // highlight's extra cells.
    _bonus_targets.push_back(cell);
    // A new cell shows alone first; its targets join from the next update.
    if (_bonus_over.cell != cell) {
        SetHighlightCell(_bonus_over, cell);
        return;
    }
    _bonus_over.cells.assign(_bonus_targets.begin(), _bonus_targets.end() - 1);
}

// ---- the frame ----

bool CGameField::DoUpdate(float dt)
{
    // While chips fade out or in, the frame only advances the fade and play is paused; once a show
    // ends, input returns if the level is still in play.
    if (_hide_mode) {
        _hide_elapsed_ms += dt * 1000.0f;
        if (!_hiding && _hide_elapsed_ms >= _hide_duration_ms) {
            if (!_level_ended && _stop_reason == FIELD_PLAYING) {
                _input_enabled = true;
                _hint_enabled = true;
            }
            _hide_mode = false;
        }
        return true;
    }
    // The opening state is read before UpdateAppear, which may end the opening; the first frame
    // after it then settles the board.
    const bool was_opening = GetOpenState() == OPENING;
    const bool appearing = UpdateAppear(dt);
    UpdateFade(dt);
    // Play is frozen while the board appears, opens or closes.
    if (appearing || GetOpenState() == OPENING || GetOpenState() == CLOSING)
        return true;
    if (_level_ended)
        return true;

    CChipsField& chips = _model.Chips();
    const ChipsFieldSettings& timings = GetSettings().chips;
    // 3. A wait ends exactly: the rest of the frame runs in the next one.
    float step = dt + _carried;
    if (_wait > 0.0f && step > _wait) {
        _carried = step - _wait;
        step = _wait;
    } else {
        _carried = 0.0f;
    }
    // 4.
    _settle_needed = was_opening;
    // 5.
    Hover();
    // 6.
    for (const auto& sprite : {_mouse_over.under, _bonus_over.under, _selection.under})
        if (sprite)
            sprite->Update(step);
    // The tiles and chips update before the view, so the view syncs to the model's new state.
    _model.Tiles().Update(step);
    chips.Update(step);
    _view->Update(step);
    // 7.
    const bool was_running = _bonuses.IsAnyRunning();
    _bonuses.Update(step);
    // A bonus that just finished running sends the board to settle.
    if (was_running && !_bonuses.IsAnyRunning())
        _settle_needed = true;
    // 8.
    _explosions.Update(step);
    // The hint runs only while enabled and no bonus is held or running.
    if (_hint_enabled && !_bonuses.GetHeld() && !_bonuses.IsAnyRunning())
        _hint.Update(step);
    // 9.
    std::int64_t ma = -1;
    std::int64_t mb = -1;
    // Slot 0 is resolved first; a move found in slot 1 overrides its cells, and slot 1 then moves
    // up if slot 0 has emptied.
    bool move = ResolveSwap(_swaps[0], ma, mb);
    if (!_swaps[1].IsEmpty()) {
        std::int64_t sa = -1;
        std::int64_t sb = -1;
        if (ResolveSwap(_swaps[1], sa, sb)) {
            ma = sa;
            mb = sb;
            move = true;
        }
        if (_swaps[0].IsEmpty()) {
            _swaps[0] = _swaps[1];
            _swaps[1] = PendingSwap{};
        }
    }
    // 10.
    if (_wait > 0.0f) {
        // The wait is a timed fall step; while it runs the hint's delay restarts.
        _hint.ResetDelay();
        _wait -= step;
        if (_wait <= 0.0f) {
            _wait = 0.0f;
            std::vector<std::uint64_t> keep;
            // Pairs with two equal cells are skipped.
            const auto add = [&keep](std::int64_t a, std::int64_t b) {
                if (a != b) {
                    keep.push_back(static_cast<std::uint64_t>(a));
                    keep.push_back(static_cast<std::uint64_t>(b));
                }
            };
            // With a move, its cells and slot 0's are kept out of the fall step; otherwise the
            // cells of both pending slots are.
            if (move) {
                add(ma, mb);
                add(_swaps[0].a, _swaps[0].b);
            } else {
                add(_swaps[0].a, _swaps[0].b);
                add(_swaps[1].a, _swaps[1].b);
            }
            chips.EndFallStep(keep);
            chips.SettleArrivedChips();
            _settle_needed = true;
            // Freezes broken by falls count toward the statistics.
            _stats.n_freezes_broke += static_cast<std::int64_t>(chips.BreakFreezesByFalls());
            const std::int64_t c = CellAt(Cursor());
            // After a fall the cells under a held bonus may hold other chips, so its targets are
            // found again.
            if (_bonuses.GetHeld() && c >= 0)
                UpdateBonusTargets(c);
        }
    }
    // 11.
    if (_settle_needed && _wait <= 0.0f) {
        // Settling places bombs, feeds generators unless a bonus runs, and runs the column passes;
        // a pass that moved chips starts a wait of one cell's fall time, and otherwise falls have
        // ended.
        chips.PlaceBombChips(_bomb_cells);
        if (!_bonuses.IsAnyRunning())
            chips.FeedGenerators();
        if (chips.RunColumnPasses())
            _wait = timings.ball_fall_time_per_cell;
        else
            _falls_ended = true;
    }
    // 12.
    const bool due = move || (_falls_ended && !chips.IsAnyGeneratorChipAppearing() && !_hint_dialog) ||
                     (NoMovesTimerDue() && _swaps[0].IsEmpty());
    // A check runs after a move, after falls end with no generator chip appearing and no hint
    // dialog, or once the no-moves timer is due with no pending swap; otherwise running out of
    // time stops play.
    if (due) {
        // 13.
        const bool r = ProcessMove(move ? ma : -1, move ? mb : -1);
        if (r) {
            const std::vector<std::string>& sounds = GetSettings().fall_sounds;
            if (!sounds.empty())
                PlaySound(sounds[std::min<std::size_t>(_cascade, sounds.size() - 1)]);
            // The cascade grows on a player's first match and on each match after falls end.
            if (_falls_ended || _cascade == 0)
                ++_cascade;
        }
        // Breaking the last layer wins even when the clock ran out while
        // the winning swap was still moving.
        if (_stats.n_puzzles_broke == _stats.n_puzzles && _stop_reason != FIELD_STOP_PUZZLES_BROKEN)
            StopPlay(FIELD_STOP_PUZZLES_BROKEN);
        _falls_ended = false;
        // A check that found nothing with no wait running ends the cascade, records its length
        // when no generator chip is appearing, and restarts the no-moves timer if no move remains.
        if (_wait <= 0.0f && !r) {
            if (!chips.IsAnyGeneratorChipAppearing()) {
                _stats.max_fall_len = std::max(_stats.max_fall_len, static_cast<std::int64_t>(_cascade));
                _cascade = 0;
            }
            if (chips.GetAvailMovesCount() == 0)
                StartNoMovesTimer();
        }
    } else if (_stats.time_left <= 0.0f && _stop_reason == FIELD_PLAYING) {
        // 14.
        StopPlay(FIELD_STOP_TIME_OVER);
    }
    // 15.
    if (_selection.cell >= 0 && !CanMoveChip(_selection.cell))
        SetHighlightCell(_selection, -1);
    // 16.
    if (IsIdle()) {
        // On an idle board the flags for settled bombs and puzzle balls are set and the statistics
        // go to the owner as event 5.
        if (chips.GetSettledBombs() > 0)
            _stats.was_bomb_ball = true;
        if (chips.GetSettledPuzzleBalls() > 0)
            _stats.was_puzzle_ball = true;
        if (_owner != nullptr) {
            // The owner gets a snapshot, so later changes do not reach it.
            const LevelPlayStatistics copy = _stats;
            _owner->FireFieldEvents(5, nullptr, &copy);
        }
        if (_stop_reason != FIELD_PLAYING) {
            // Only time running out gives the time-over result; every other stop reason counts as
            // complete.
            SetResult(_stop_reason == FIELD_STOP_TIME_OVER ? FIELD_RESULT_TIME_OVER : FIELD_RESULT_COMPLETE);
            _level_ended = true;
            // The reason goes back to playing, but _level_ended keeps IsInPlay false.
            _stop_reason = FIELD_PLAYING;
        }
    }
    // 17.
    if (move)
        _full_time_guard = false;
    return true;
}

// A pair means a player's move; negative cells check the whole board as a cascade.
bool CGameField::ProcessMove(std::int64_t a, std::int64_t b)
{
    CChipsField& chips = _model.Chips();
    const bool pair = a >= 0 && b >= 0;
    bool happened = false;
    if (pair) {
        FieldMoveStats s1;
        bool found = ProcessMatches(a, b, s1);
        for (const std::int64_t cell : {a, b}) {
            const std::uint64_t u = static_cast<std::uint64_t>(cell);
            // A swapped bomb goes off even when the swap made no line.
            if (chips.IsBombChip(u) && chips.IsChipReady(u)) {
                DestroyChip(u, 1);
                found = true;
            }
        }
        // A player's move is reported even when it found nothing.
        FireMoveStats(s1);
        happened = found;
    }
    // Cascade matches are looked for only once falls have ended and no generator chip is
    // appearing.
    if (_falls_ended && !chips.IsAnyGeneratorChipAppearing()) {
        FieldMoveStats s2;
        if (ProcessMatches(-1, -1, s2)) {
            s2.cascade = _cascade;
            FireMoveStats(s2);
            happened = true;
        }
    }
    if (happened) {
        _no_moves_running = false;
        // Clearing the hint's moves makes Hover compute them again.
        if (_hint.GetMoves())
            _hint.GetMoves()->clear();
        return true;
    }
    // Random kills happen only when the no-moves timer is due and no player's move was checked.
    if (!NoMovesTimerDue() || pair)
        return false;
    FieldMoveStats s3;
    const bool killed = KillRandomChips(s3, GetSettings().kill_chips);
    FireMoveStats(s3);
    return killed;
}

// ---- matches, hits and scoring ----

void CGameField::UpdateBonusChipsFly()
{
    const std::int64_t variable = _model.Chips().GetBonusResourceType();
    _bonus_chips_fly = false;
    if (!IsGameVariable(variable) || !user_record.exists())
        return;
    int minimum = 0;
    int maximum = 0;
    user_record->GetValueLimits(static_cast<int>(variable), minimum, maximum);
    CFlyingChipsWidget* flying = _owner != nullptr ? _owner->GetFlyingChips() : nullptr;
    const int in_flight = flying != nullptr ? flying->GetFlyingAmount(static_cast<std::uint64_t>(variable)) : 0;
    // Bonus chips fly only while the value plus the amount in flight stays below the maximum: 8
    // held and 1 in flight with a maximum of 10 gives true, 9 and 1 gives false.
    _bonus_chips_fly = user_record->GetValue(static_cast<int>(variable)) + in_flight < maximum;
}

bool CGameField::ProcessMatches(std::int64_t a, std::int64_t b, FieldMoveStats& stats)
{
    CChipsField& chips = _model.Chips();
    const CellGrid& grid = _model.GetGrid();
    const bool pair = a >= 0 && b >= 0;
    stats = FieldMoveStats{};
    stats.time = _stats.time;
    stats.kind = pair ? FieldMoveStats::kind_move : FieldMoveStats::kind_cascade;
    int gains[GV_COUNT];
    // The resources are saved before the hits, so the gains are the difference afterwards.
    std::copy(std::begin(_stats.resources), std::end(_stats.resources), gains);
    const std::int64_t puzzles = _stats.n_puzzles_broke;

    UpdateBonusChipsFly();
    _bonus_flight_delay = 0.0f;

    chips.FindLines(pair ? a : -1, pair ? b : -1, _match);
    // A copy of the frozen cells is walked, so breaking freezes in the loop cannot disturb the
    // list.
    for (std::uint64_t frozen : std::vector<std::uint64_t>(chips.GetFrozenCells())) {
        std::uint64_t above = 0;
        // Counts matched cells directly above the frozen cell, stopping at the edge, a locked chip
        // or the first unmatched cell; with n_falls_for_kill_freeze 3, three matched cells above
        // break the freeze.
        for (std::int64_t c = grid.Step(std::int64_t(frozen), 0, -1);
             c != CellGrid::no_cell && !chips.IsChipLocked(std::uint64_t(c)); c = grid.Step(c, 0, -1)) {
            if (_match.records[std::size_t(c)].count == 0)
                break;
            ++above;
        }
        // The cell is checked again, since it may already have thawed.
        if (above >= chips.GetSettings().n_falls_for_kill_freeze && chips.IsCellFrozen(frozen)) {
            chips.BreakFreeze(frozen, true);
            ++_stats.n_freezes_broke;
        }
    }
    // Bomb cells are chosen before any hit removes the matched chips.
    chips.SelectBombCells(pair ? a : -1, pair ? b : -1, _match, _bomb_cells);

    const MatchResult result = _match;
    for (std::uint64_t cell = 0; cell < result.records.size(); ++cell)
        if (result.records[cell].count > 0)
            HitCell(cell, 0, &result.records[cell], pair, false);

    const FieldModeRules* rules = _owner != nullptr ? &_owner->GetFieldRules() : nullptr;
    for (const MatchGroup& group : result.groups) {
        if (group.cells.empty())
            continue;
        // In blitz each group adds its match time scaled by the line multiplier for its size.
        if (GameMode() == GAME_MODE_BLITZ && rules != nullptr)
            AddLevelTime(rules->blitz_match_time * static_cast<float>(rules->match.LineMultiplier(group.cells.size())));
        _stats.AddMatch(group.cells.size());
        stats.largest_group = std::max<std::uint64_t>(stats.largest_group, group.cells.size());
        ++stats.groups;
    }
    for (int v = 0; v < GV_COUNT; ++v)
        stats.gains[v] = _stats.resources[v] - gains[v];
    // Parallel lines count only when there are at least two.
    stats.parallel_lines = result.parallel_lines.size() >= 2 ? result.parallel_lines.size() : 0;
    stats.puzzles_broken = static_cast<std::uint64_t>(_stats.n_puzzles_broke - puzzles);
    if (pair)
        ShowMatchLabels(a, b, result);
    // True when any cell matched, whether or not anything broke.
    return !result.matched_cells.empty();
}

bool CGameField::HitCell(std::uint64_t cell, std::uint64_t power, const CellMatchRecord* record, bool players_move,
                         bool silent)
{
    CChipsField& chips = _model.Chips();
    CTilesField& tiles = _model.Tiles();
    const ChipsFieldCell* c = chips.GetCell(cell);
    if (c == nullptr)
        return false;
    // Without a given power, the record's count gives it, capped at 4: a count of 6 hits with
    // power 4.
    if (power == 0 && record != nullptr)
        power = std::min<std::uint64_t>(record->count, 4);
    if (power == 0)
        return false;
    const int mode = GameMode();
    const FieldModeRules* rules = _owner != nullptr ? &_owner->GetFieldRules() : nullptr;

    // Power goes first to freeze levels, then to lock levels, and what is left hits the chip:
    // freeze 1, lock 1 and power 2 break both and leave the chip.
    for (bool first = true; power > 0 && c->freeze_level > 0; first = false) {
        // Only the first freeze break shows its effect.
        chips.BreakFreeze(cell, first && !silent);
        ++_stats.n_freezes_broke;
        --power;
    }
    while (power > 0 && chips.IsChipLocked(cell)) {
        chips.BreakLock(cell, !silent);
        ++_stats.n_locks_broke;
        // A fully unlocked chip can fall again, so the board settles.
        if (!chips.IsChipLocked(cell)) {
            _settle_needed = true;
            ++_stats.n_locked_chips_broke;
        }
        --power;
    }
    const bool chip_hit = power > 0;
    const ChipDesc* desc = chips.GetChipDesc(cell);
    const int kind = desc != nullptr ? desc->kind : CHIP_KIND_BALL;
    bool gives_bonus = false;
    std::uint64_t puzzle_power = 0;
    int label = 0;
    int flying_amount = 0;
    if (record != nullptr && desc != nullptr) {
        // A bonus flight needs the flag, a hit on the chip and a bonus ball.
        gives_bonus = _bonus_chips_fly && chip_hit && kind == CHIP_KIND_BONUS_BALL;
        if (chip_hit && kind == CHIP_KIND_PUZZLE_BALL && players_move)
            puzzle_power = static_cast<std::uint64_t>(std::max<std::int64_t>(0, _model.GetLevel().settings.puzzle_ball_power));
        // A silent hit skips all scoring; at most four entries are read.
        for (std::uint64_t e = 0; e < std::min<std::uint64_t>(record->count, 4) && !silent; ++e) {
            const CellMatchEntry& entry = record->entries[e];
            const ChipDesc* type = chips.FindChipDesc(static_cast<std::int64_t>(entry.type));
            if (type == nullptr)
                continue;
            // Score is the entry's value times the type's score, added to both the record and the
            // statistics.
            const int score = static_cast<int>(entry.value) * type->score;
            if (user_record.exists())
                user_record->AddValue(GV_SCORE, score);
            _stats.resources[GV_SCORE] += score;
            const int amount = static_cast<int>(entry.value) * type->credit.amount;
            if (mode == GAME_MODE_BLITZ)
                label += score;
            // While bonus flights are off, a bonus ball entry gives its score only.
            if (type->kind == CHIP_KIND_BONUS_BALL && !_bonus_chips_fly)
                continue;
            // A flying bonus carries its amount in the flight instead of crediting it now.
            if (type->kind == CHIP_KIND_BONUS_BALL && gives_bonus) {
                flying_amount += amount;
                if (mode == GAME_MODE_ADVENTURE)
                    label += amount;
            } else if (mode == GAME_MODE_ADVENTURE || kind == CHIP_KIND_BONUS_BALL) {
                if (IsGameVariable(type->credit.type) && amount != 0) {
                    if (user_record.exists())
                        user_record->AddValue(static_cast<int>(type->credit.type), amount);
                    _stats.resources[type->credit.type] += amount;
                }
                if (mode == GAME_MODE_ADVENTURE)
                    label += amount;
            }
        }
    }
    // A kill without a record, as by a bonus or blast, adds blitz time in proportion to the chip's
    // score.
    if (record == nullptr && mode == GAME_MODE_BLITZ && desc != nullptr && rules != nullptr)
        AddLevelTime(rules->blitz_kill_time * static_cast<float>(desc->score));

    bool removed = false;
    // A chip goes only if power reached it and it is ready; silent hits remove it outright, and
    // others send it to its dead or flight state.
    if (chip_hit && desc != nullptr && chips.IsChipReady(cell)) {
        removed = true;
        if (silent) {
            chips.RemoveChip(cell);
        } else {
            chips.SetChipState(cell, gives_bonus ? FIELD_OBJECT_STATE_FLIGHT : FIELD_OBJECT_STATE_DEAD, true);
            if (gives_bonus) {
                LaunchBonusChip(cell, flying_amount, _bonus_flight_delay);
                // Each further bonus chip's flight is delayed more: with cell_delay 0.1 the delays
                // run 0, 0.1, 0.2.
                _bonus_flight_delay += rules != nullptr ? rules->chip_flight.cell_delay : 0.0f;
            }
        }
    }

    const std::uint64_t layers = tiles.HasPuzzle(cell) ? tiles.GetPuzzleCount(cell) : 0;
    // With no puzzle power, d is minus the layers in reach, and up to `power` layers break: power
    // 2 on 3 layers breaks 2; a positive d raises the count by d instead.
    const std::int64_t d = std::int64_t(puzzle_power) - std::int64_t(std::min(power, layers));
    if (d < 0) {
        for (bool first = true; power > 0 && tiles.HasPuzzle(cell); first = false) {
            tiles.BreakPuzzleLayer(cell, first && !silent);
            --power;
        }
    } else if (d > 0) {
        tiles.SetPuzzleCount(cell, layers + std::uint64_t(d));
    }

    // A removed multi or bomb ball hits every cell of its blast offsets; in blitz a bomb also adds
    // time.
    if (removed && !silent && (kind == CHIP_KIND_MULTI_BALL || kind == CHIP_KIND_BOMB_BALL)) {
        if (kind == CHIP_KIND_BOMB_BALL && mode == GAME_MODE_BLITZ && rules != nullptr)
            AddLevelTime(rules->blitz_bomb_ball_time);
        const GameFieldSettings& s = GetSettings();
        const CellGrid& grid = _model.GetGrid();
        for (const BlastOffset& blast : kind == CHIP_KIND_MULTI_BALL ? s.multichip_explosion : s.bombchip_explosion) {
            const std::int64_t target = grid.Step(std::int64_t(cell), blast.dx, blast.dy);
            // Each ready target is hit through DestroyChip, so a bomb among them blasts in turn.
            if (target != CellGrid::no_cell && chips.IsChipReady(std::uint64_t(target)))
                DestroyChip(std::uint64_t(target), 1);
        }
    }
    if (label != 0 && !silent)
        ShowScoreLabel(cell, label);
    // True whenever the cell exists and power was above zero, even if nothing broke.
    return true;
}

bool CGameField::KillRandomChips(FieldMoveStats& stats, int count)
{
    CChipsField& chips = _model.Chips();
    _no_moves_running = false;
    stats = FieldMoveStats{};
    stats.kind = FieldMoveStats::kind_no_moves;
    stats.time = _stats.time;
    std::vector<std::uint64_t> lists[2];
    // Candidates are ready chips that are not multi chips, frozen or locked; those over puzzles go
    // in the first list.
    for (std::uint64_t cell = 0; cell < chips.GetCellCount(); ++cell)
        if (chips.IsChipReady(cell) && !chips.IsMultiChip(cell) && !chips.IsCellFrozen(cell) && !chips.IsChipLocked(cell))
            lists[_model.Tiles().HasPuzzle(cell) ? 0 : 1].push_back(cell);
    bool any = false;
    for (int n = 0; n < count; ++n) {
        // Chips over puzzles are killed first, then the rest.
        std::vector<std::uint64_t>& list = lists[0].empty() ? lists[1] : lists[0];
        if (list.empty())
            break;
        const std::size_t pick = static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(list.size()) - 1));
        DestroyChip(list[pick], 1);
        // The picked chip leaves the list, so no chip is killed twice.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
        any = true;
    }
    return any;
}

void CGameField::LaunchBonusChip(std::uint64_t cell, int amount, float delay)
{
    CChipsField& chips = _model.Chips();
    const ChipsFieldCell* c = chips.GetCell(cell);
    const std::int64_t variable = chips.GetBonusResourceType();
    // Without a chip, owner or bonus variable the chip is simply destroyed and nothing flies.
    if (c == nullptr || !c->chip || _owner == nullptr || !IsGameVariable(variable)) {
        chips.DestroyChip(cell);
        return;
    }
    const ChipFlightDesc& flight = _owner->GetFieldRules().chip_flight;
    const velmo::core::point2f p0 = c->chip->position;
    // The target is picked by the variable's offset from GV_BONUS_HAMMER.
    const velmo::core::point2f p1 = _owner->GetBonusTarget(static_cast<int>(variable) - GV_BONUS_HAMMER);
    const float kx = flight.mid_point_k.x;
    const float ky = flight.mid_point_k.y;
    // Midpoint: from (100,400) to (300,0) with k of (4,2), across is -100, so mid.x is 100 + 100 =
    // 200 and mid.y is 400 - 200 = 200.
    const float across = kx != 0.0f ? (p1.y - p0.y) / kx : 0.0f;
    const velmo::core::point2f mid(p1.x > p0.x ? p0.x - across : p0.x + across,
                                   p0.y + (ky != 0.0f ? (p1.y - p0.y) / ky : 0.0f));
    // The chip's own picture flies; the grid then lets go of it.
    std::shared_ptr<AFieldObject> picture = _view->GetChipPicture(cell);
    if (!picture)
        picture = std::make_shared<CChipFieldObject>(c->chip->GetType(), p0.x, p0.y, 0.0f);
    picture->SetState(FIELD_OBJECT_STATE_FLIGHT);
    auto path = std::make_shared<velmo::CTransformEffect>();
    // The delay lengthens the whole path rather than holding the chip in place.
    path->SetDuration(flight.duration + delay);
    path->SetPath(velmo::CTransformEffect::mode_absolute, std::vector<velmo::core::point2f>{p0, mid, p1}, false);
    picture->AttachEffect(path);
    auto chip = std::make_shared<CFlyingChip>();
    chip->Init(picture, amount, static_cast<std::uint64_t>(variable), flight.tail);
    AddFlyingChip(chip);
    // The grid lets go of the chip only after its picture has been taken.
    chips.DestroyChip(cell);
}

// ---- labels ----

void CGameField::ShowNumberLabel(const DigitEmittersDesc& digits, int value, velmo::core::point2f first,
                                 velmo::core::point2f step)
{
    // The sign is dropped; when stepping left the digits are reversed, so the last digit lands at
    // `first` and the number still reads left to right.
    std::string text = std::to_string(value < 0 ? -value : value);
    if (step.x < 0.0f)
        std::reverse(text.begin(), text.end());
    velmo::core::point2f p = first;
    for (char ch : text) {
        AddExplosion(digits[static_cast<std::size_t>(ch - '0')], p.x, p.y, 0.0f);
        p.x += step.x;
        p.y += step.y;
    }
}

void CGameField::ShowScoreLabel(std::uint64_t cell, int value)
{
    // Tourney mode shows no score labels.
    if (value == 0 || GameMode() == GAME_MODE_TOURNEY)
        return;
    const GameFieldSettings& s = GetSettings();
    const velmo::core::point2f centre = _model.GetGrid().Center(std::int64_t(cell));
    // The digits are centred: 3 digits of width 20 start 20 left of the centre and end 20 right of
    // it.
    const std::size_t n = std::to_string(value < 0 ? -value : value).size();
    const velmo::core::point2f first(centre.x + s.score_offset.x - static_cast<float>(n - 1) * s.score_digit_width / 2.0f,
                                     centre.y + s.score_offset.y);
    ShowNumberLabel(s.score_digits, value, first, velmo::core::point2f(s.score_digit_width, 0.0f));
}

void CGameField::ShowMatchAndComboLabel(const LabelEmitterDesc& desc, int value, velmo::core::point2f at)
{
    AddExplosion(desc.alias, at.x + desc.offset.x, at.y + desc.offset.y, 0.0f);
    ShowNumberLabel(GetSettings().match_digits, value,
                    velmo::core::point2f(at.x + desc.first_digit_offset.x, at.y + desc.first_digit_offset.y),
                    desc.next_digit_offset);
}

void CGameField::ShowMatchLabels(std::int64_t a, std::int64_t b, const MatchResult& result)
{
    // Gives the size of the largest matched group through the cell, 0 for a cell outside the
    // result.
    const auto largest = [&result](std::int64_t cell) {
        std::uint64_t size = 0;
        if (cell < 0 || std::size_t(cell) >= result.records.size())
            return size;
        const CellMatchRecord& record = result.records[std::size_t(cell)];
        for (std::uint64_t e = 0; e < std::min<std::uint64_t>(record.count, 4); ++e)
            if (record.entries[e].group < result.groups.size())
                size = std::max<std::uint64_t>(size, result.groups[record.entries[e].group].cells.size());
        return size;
    };
    const std::uint64_t size_a = largest(a);
    const std::uint64_t size_b = largest(b);
    // Ties go to a.
    const std::int64_t cell = size_b > size_a ? b : a;
    const std::uint64_t size = std::max(size_a, size_b);
    // A match label needs a line longer than the rules' minimum, not equal to it.
    const bool match = size > _model.Chips().GetRules().min_line_for_match;
    const bool combo = result.parallel_lines.size() >= 2;
    const GameFieldSettings& s = GetSettings();
    const CellGrid& grid = _model.GetGrid();
    const velmo::core::point2f ca = grid.Center(a);
    const velmo::core::point2f cb = grid.Center(b);
    const velmo::core::point2f mid((ca.x + cb.x) / 2.0f, (ca.y + cb.y) / 2.0f);
    // With both labels, the combo sits above the swap's midpoint and the match below it.
    if (combo)
        ShowMatchAndComboLabel(s.combo_emitter, static_cast<int>(result.parallel_lines.size()),
                               velmo::core::point2f(mid.x, mid.y - s.pos_combo_match_diff / 2.0f));
    if (match)
        ShowMatchAndComboLabel(s.match_emitter, static_cast<int>(size),
                               combo ? velmo::core::point2f(mid.x, mid.y + s.pos_combo_match_diff / 2.0f)
                                     : grid.Center(cell));
}

// ---- opening and closing ----

void CGameField::FindRowSpans()
{
    const CTilesField& tiles = _model.Tiles();
    const CellGrid& grid = _model.GetGrid();
    // A span with last below first is a row without tiles; _last_row of -1 marks a board without
    // tiles.
    _rows.assign(static_cast<std::size_t>(std::max(grid.height, 0)), RowSpan{});
    _first_row = 0;
    _last_row = -1;
    for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
        if (!tiles.HasTile(std::uint64_t(cell)))
            continue;
        const int row = grid.Row(cell);
        const int column = grid.Column(cell);
        RowSpan& span = _rows[std::size_t(row)];
        // A row's first tile sets both ends of its span.
        if (span.last < span.first) {
            span.first = column;
            span.last = column;
        } else {
            span.first = std::min(span.first, column);
            span.last = std::max(span.last, column);
        }
        // Cells are walked in index order, so _first_row is the row of the first tiled cell and
        // _last_row that of the last.
        if (_last_row < 0)
            _first_row = row;
        _last_row = row;
    }
}

bool CGameField::FindColumns(int& first, int& last) const
{
    // Gives the columns spanned by all tiled rows, false when none has tiles.
    first = _model.GetGrid().width;
    last = -1;
    for (int row = _first_row; row <= _last_row; ++row) {
        const RowSpan& span = _rows[std::size_t(row)];
        if (span.last < span.first)
            continue;
        first = std::min(first, span.first);
        last = std::max(last, span.last);
    }
    return first <= last;
}

velmo::core::rect2f CGameField::GetRect() const
{
    const CellGrid& grid = _model.GetGrid();
    int first_column = 0;
    int last_column = -1;
    // A board without tiles has an empty rectangle.
    if (_last_row < _first_row || !FindColumns(first_column, last_column))
        return {};
    const float left = grid.pos_x + static_cast<float>(first_column) * grid.cell_width;
    const float top = grid.pos_y + static_cast<float>(_first_row) * grid.cell_height;
    // Rows 1 to 3 and columns 2 to 5 with 50-unit cells at (0,0) give left 100, top 50, right 300,
    // bottom 200.
    return {left, top, left + static_cast<float>(last_column - first_column + 1) * grid.cell_width,
            top + static_cast<float>(_last_row - _first_row + 1) * grid.cell_height};
}

bool CGameField::DoContains(float x, float y)
{
    const velmo::core::rect2f rect = GetRect();
    // Left and top edges are inside, right and bottom are not.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool CGameField::DoMove(float& x, float& y)
{
    // The model and the level's depot move by the distance between the new and current top-left
    // corners.
    const float dx = x - GetLeft();
    const float dy = y - GetTop();
    _model.MoveBy(dx, dy);
    if (level_depot.exists())
        level_depot->MoveField(dx, dy);
    return true;
}

void CGameField::DoRender()
{
    // While the board appears in 3D, only the appear picture is drawn.
    if (IsAppearing3d() && (_appear_state == APPEAR_SCROLL_FADE || _appear_state == APPEAR_CHIPS)) {
        RenderAppear();
        return;
    }
    RenderTilesFaded();
    // Highlights show only while input is enabled.
    if (_input_enabled) {
        RenderHighlight(_bonuses.GetHeld() ? _bonus_over : _mouse_over);
        RenderHighlight(_selection);
    }
    const bool fading = _hide_mode && velmo::kernel_graphics.is_available();
    // The chips' alpha covers chips, hint, bonuses, explosions and the start emitter, and is reset
    // to 1 afterwards.
    if (fading)
        velmo::kernel_graphics->SetAlphaFactor(GetChipsAlpha());
    _view->RenderChips();
    if (_hint_enabled)
        _hint.Render();
    RenderBonuses();
    _explosions.Render();
    if (_level_start_emitter)
        _level_start_emitter->Render();
    if (fading)
        velmo::kernel_graphics->SetAlphaFactor(1.0f);
}

// ---- IExplosionContainer ----

void CGameField::AddCellExplosion(std::uint64_t cell, const std::string& alias, float scale)
{
    // Empty aliases and cells off the grid add nothing.
    if (alias.empty() || !_model.GetGrid().Contains(std::int64_t(cell)))
        return;
    const velmo::core::point2f centre = _model.GetGrid().Center(std::int64_t(cell));
    _explosions.Add(alias, centre.x, centre.y, scale);
}

void CGameField::AddExplosion(const std::string& alias, float x, float y, float scale)
{
    _explosions.Add(alias, x, y, scale);
}

// ---- IChipEffectFinish ----

void CGameField::OnChipEffectFinish(std::uint64_t)
{
    // The end of any chip effect sends the board to settle.
    _settle_needed = true;
}

// ---- IBonusDataSource ----

bool CGameField::DestroyChip(std::uint64_t cell, std::uint64_t power)
{
    // A hit without a match record: it breaks layers with the given power but gives no score or
    // credit.
    return HitCell(cell, power, nullptr, false, false);
}

velmo::core::point2f CGameField::GetValueTargetPos(int game_variable)
{
    return _owner != nullptr ? _owner->GetValueTargetPos(game_variable) : velmo::core::point2f();
}

velmo::core::point2f CGameField::GetTimeWaterPos()
{
    return _owner != nullptr ? _owner->GetTimeWaterPos() : velmo::core::point2f();
}

void CGameField::StartTimeWater()
{
    if (_owner != nullptr)
        _owner->StartTimeWater();
}

void CGameField::StopTimeWater()
{
    if (_owner != nullptr)
        _owner->StopTimeWater();
}

bool CGameField::IsTimeWaterPlaying()
{
    return _owner != nullptr && _owner->IsTimeWaterPlaying();
}

void CGameField::AddLevelTime(float seconds)
{
    if (_owner != nullptr && seconds != 0.0f)
        _owner->AddLevelTime(seconds);
}

bool CGameField::IsCellActive(std::uint64_t cell)
{
    return _model.Chips().IsCellActive(cell);
}

bool CGameField::IsPuzzleCell(std::uint64_t cell)
{
    return _model.Tiles().HasPuzzle(cell);
}

bool CGameField::IsCellFilled(std::uint64_t cell)
{
    return _model.Chips().IsCellFilled(cell);
}

bool CGameField::IsChipReady(std::uint64_t cell)
{
    return _model.Chips().IsChipReady(cell);
}

bool CGameField::IsMultiChip(std::uint64_t cell)
{
    return _model.Chips().IsMultiChip(cell);
}

bool CGameField::IsBombChip(std::uint64_t cell)
{
    return _model.Chips().IsBombChip(cell);
}

bool CGameField::IsChipLocked(std::uint64_t cell)
{
    return _model.Chips().IsChipLocked(cell);
}

bool CGameField::IsCellFrozen(std::uint64_t cell)
{
    return _model.Chips().IsCellFrozen(cell);
}

bool CGameField::MarkChipForKill(std::uint64_t cell, std::uint64_t)
{
    return _model.Chips().MarkChipForKill(cell);
}

std::uint64_t CGameField::GetChipType(std::uint64_t cell)
{
    return _model.Chips().GetChipType(cell);
}

void CGameField::OnBonusUsed(int bonus_index)
{
    // The used bonus's value is reset before the owner hears of it; in blitz using a bonus also
    // adds time.
    if (user_record.exists())
        user_record->ResetBonusValue(bonus_index);
    if (_owner == nullptr)
        return;
    _owner->OnBonusUsed(bonus_index);
    if (GameMode() == GAME_MODE_BLITZ)
        AddLevelTime(_owner->GetFieldRules().blitz_use_bonus_time);
}

void CGameField::AddFlyingChip(const std::shared_ptr<CFlyingChip>& chip)
{
    CFlyingChipsWidget* flying = _owner != nullptr ? _owner->GetFlyingChips() : nullptr;
    // Without the owner's widget the chip is not kept, and its amount is never credited.
    if (flying != nullptr)
        flying->AddChip(chip);
}
