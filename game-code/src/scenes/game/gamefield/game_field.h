// The board of a level: one widget that owns the board's model, its move
// hint, its explosions and highlights and the level's statistics.  The game
// scene loads every level into it, opens and closes it and reads its result
// once it is idle; the board plays the level: the mouse (selection, swaps
// by click or drag), swap resolution, falls step by step, cascades, hits and
// scoring, the move hint and the destruction of chips when no move is left.
#pragma once

#include "gui/scene.h"
#include "gui/widget.h"
#include "kernel/graphics_resources.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/gamefield/avail_move_hint.h"
#include "scenes/game/gamefield/board_interfaces.h"
#include "scenes/game/gamefield/board_model.h"
#include "scenes/game/gamefield/bonuses/bonus_manager.h"
#include "scenes/game/gamefield/explosion_list.h"
#include "scenes/game/gamefield/game_field_owner.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AFieldObject;
class CFieldView;

namespace velmo {
class AEmitter;
class CScroll3d;
class CSprite;
class CXmlNode;
} // namespace velmo

enum FieldStopReason : int {
    FIELD_PLAYING = 0,
    FIELD_STOP_TIME_OVER = 1,
    FIELD_STOP_DEVELOPER = 2,
    FIELD_STOP_PUZZLES_BROKEN = 3,
};

enum FieldResult : int {
    FIELD_RESULT_NONE = 0,
    FIELD_RESULT_COMPLETE = 1,
    FIELD_RESULT_TIME_OVER = 4,
};

struct PendingSwap {
    std::int64_t a = -1;
    std::int64_t b = -1;
    bool forward = true;

    bool IsEmpty() const { return a == b; }
};

// A highlight of a cell (and of further cells): its sprite is drawn at the
// centre of each; nothing while no cell is highlighted.
struct CellHighlight {
    std::shared_ptr<velmo::CSprite> under;
    std::int64_t cell = -1;
    std::vector<std::int64_t> cells;
};

// One emitter per digit.
using DigitEmittersDesc = std::array<std::string, 10>;

struct LabelEmitterDesc {
    std::string alias;
    velmo::core::point2f offset;
    velmo::core::point2f first_digit_offset;
    velmo::core::point2f next_digit_offset;
};

// The opening or the closing of the board.  skip_ani_frames counts the
// scroll mesh's own frames.
struct AppearDesc {
    std::string sound;
    std::string ani_file;
    std::string plane_file;
    std::string bounding_box_file;
    std::string back_texture;
    // The texture of back_texture, loaded when the settings are read.
    velmo::core::dynamic_interface<velmo::ITexture> back;
    float chips_delay = 0.0f;
    float chips_time_correction = 0.0f;
    float alpha_time = 0.0f;
    int skip_ani_frames = 0;
};

// A border piece of the board's shape on the scroll: a tile picture turned
// by `angle` degrees.
struct FillTileDesc {
    std::int64_t type = 0;
    float angle = 0.0f;
};

// LeftTile, LeftTopTile, TopTile, RightTopTile, RightTile.
using FillTilesDesc = std::array<FillTileDesc, 5>;

struct BlastOffset {
    int dx = 0;
    int dy = 0;
    int power = 0;
};

// The board settings, shared by every board.
struct GameFieldSettings {
    AppearDesc appear;
    AppearDesc disappear;
    FillTilesDesc fill_tiles;
    float hide_time_ms = 0.0f;
    float show_time_ms = 0.0f;
    std::string level_start_emitter;
    velmo::core::point2f level_start_offset;
    std::string level_start_sound;
    std::string selected_cell_sprite;
    std::string mouse_over_sprite;
    std::string bonus_over_sprite;
    float score_digit_width = 0.0f;
    velmo::core::point2f score_offset;
    DigitEmittersDesc score_digits;
    float pos_combo_match_diff = 0.0f;
    DigitEmittersDesc match_digits;
    LabelEmitterDesc match_emitter;
    LabelEmitterDesc combo_emitter;
    std::uint64_t no_moves_delay_ms = 2;
    int kill_chips = 2;
    std::uint64_t min_moves_count = 3;
    std::vector<BlastOffset> multichip_explosion;
    std::vector<BlastOffset> bombchip_explosion;
    std::vector<std::string> fall_sounds;
    ChipsFieldSettings chips;
    // The common cell size.
    float cell_width = 36.0f;
    float cell_height = 36.0f;
};

class CGameField : public velmo::AWidget,
                   public velmo::AResultable,
                   public IExplosionContainer,
                   public IChipEffectFinish,
                   public IBonusDataSource {
public:
    // The time the plain opening spreads over the rows, in seconds.
    static constexpr float plain_appear_time = 2.5f;

    // The sub-states of the opening and the closing.
    enum AppearState : int {
        APPEAR_NONE = 0,
        // Opening: the wound-up scroll fades in; closing: it fades out.
        APPEAR_SCROLL_FADE = 1,
        // The scroll (3D) unrolls or rolls up while the chips grow or shrink.
        APPEAR_CHIPS = 2,
        // Opening: the level-start emitter plays.
        APPEAR_LEVEL_START = 3,
        // Closing (3D): the tiles fade into the scroll's picture.
        APPEAR_TILES_FADE = 4,
    };

    explicit CGameField(IGameFieldOwner* owner);
    ~CGameField() override;

    // Reads the element GameSettings/Common; a missing key keeps its value.
    static void LoadSettings(const velmo::CXmlNode& common);
    static GameFieldSettings& GetSettings();

    virtual bool HasChip(std::uint64_t cell);

    // A fresh start from a level file's text with the key mode x 1000 +
    // level, or a resumed board from its saved text with the key -1 (a
    // damaged saved board starts `fresh_text` fresh).  False when no level
    // could be read.
    bool LoadLevel(std::int64_t key, const std::string& text, const std::string& fresh_text = std::string());
    std::string SaveLevel() const;

    void Show();
    void Hide();
    // True while the board opens and closes with the 3D scroll: the render
    // targets exist and the scroll's meshes could be read.
    bool Uses3d() const { return _use_3d; }
    // The openings and closings from now on are played without 3D (as on
    // a machine without render targets).
    void Drop3d();
    // The running opening or closing plays the scroll.
    bool IsAppearing3d() const { return _scroll != nullptr; }
    const velmo::CScroll3d* GetScroll() const { return _scroll.get(); }
    bool IsFading() const { return _fading; }
    float GetFade() const { return _fade; }
    // The graphics were restored: the scroll's pictures are drawn again.
    bool Restore() override;
    void StopPlay(FieldStopReason reason);
    void ResumePlay();
    void EnableInput();
    void ResetSelection(bool keep_hint);
    bool IsIdle() const;
    // The play runs: not stopped, the level not ended.
    bool IsInPlay() const;
    // ---- bonuses ----
    // Picks up bonus `index` (0..8) from its button at `start`; false while a
    // bonus runs and once the play stopped or the level ended.  One that needs no cell is used at once.
    bool SelectBonus(std::uint64_t index, const velmo::core::point2f& start);
    // Gives the held bonus back, flying to its button with fly_back; true.
    bool UnselectBonus(bool fly_back);
    // The blitz rescue when the time runs out; nothing once the play
    // stopped or the level ended.
    void UseLastChanceBonus();
    // The running bonuses, while the board is open and not fading.
    void RenderBonuses();
    // The blitz award for a full time bar; once per opening or move.
    void ShowFullTimeBonus();
    CBonusManager& GetBonusManager() { return _bonuses; }
    // The held bonus's index, -1 for none.
    int GetHeldBonus() const { return _bonuses.GetHeld() ? static_cast<int>(_bonuses.GetHeldIndex()) : -1; }
    const std::vector<std::int64_t>& GetBonusTargets() const { return _bonus_targets; }
    const CellHighlight& GetBonusOver() const { return _bonus_over; }
    bool IsFullTimeBonusGuarded() const { return _full_time_guard; }
    // ---- anchors of the tutorial's hints (screen rectangles, empty when
    // nothing fits) ----
    velmo::core::rect2f GetFrozenCellRect() const;
    velmo::core::rect2f GetLockedCellRect(std::uint64_t level) const;
    velmo::core::rect2f GetChipCellRect(std::int64_t chip_type) const;
    velmo::core::rect2f GetPuzzleCellRect(std::uint64_t count) const;
    velmo::core::rect2f GetMoveHintRect() const;
    void HideChips();
    void ShowChips();
    bool AreChipsHidden() const { return _hide_mode; }
    // Hidden chips on their way back (ShowChips): the board takes clicks
    // again, and plays them once the chips are shown.
    bool AreChipsComingBack() const { return _hide_mode && !_hiding; }
    // What a dialog over play leaves on the board, put back at once: the
    // chips shown (a hidden board stands still and never opens), no hint
    // dialog over the board, no bonus held, the move hint not kept, and
    // the input taken again while the play runs.
    void ClearOverPlay();
    // The alpha the chips are drawn with: 1 unless they are being hidden.
    float GetChipsAlpha() const;
    // The player's press at a world point (what the mouse hooks do at the
    // cursor), for the scene's keys and the tests.
    void PressAt(velmo::core::point2f point);
    void ReleaseAt(velmo::core::point2f point);
    // Replaces the mouse's position (the tests' cursor).
    void SetCursor(velmo::core::point2f point) { _cursor = point; _cursor_set = true; }

    // ---- matches, hits and scoring ----
    bool ProcessMatches(std::int64_t a, std::int64_t b, FieldMoveStats& stats);
    bool HitCell(std::uint64_t cell, std::uint64_t power, const CellMatchRecord* record, bool players_move, bool silent);
    bool KillRandomChips(FieldMoveStats& stats, int count);
    // The resources (adventure) or score (blitz) a hit gave, as a number
    // over the cell; nothing for 0 and in tourney.
    void ShowScoreLabel(std::uint64_t cell, int value);

    // ---- state for the scene and the tests ----
    const CBoardModel& GetModel() const { return _model; }
    CBoardModel& GetModel() { return _model; }
    LevelPlayStatistics& GetStatistics() { return _stats; }
    const LevelPlayStatistics& GetStatistics() const { return _stats; }
    CAvailMoveHint& GetMoveHint() { return _hint; }
    CExplosionList& GetExplosions() { return _explosions; }
    const CExplosionList& GetExplosions() const { return _explosions; }
    CFieldView& GetView() { return *_view; }
    std::int64_t GetSelectedCell() const { return _selection.cell; }
    const CellHighlight& GetMouseOver() const { return _mouse_over; }
    const PendingSwap& GetPendingSwap(int n) const { return _swaps[n]; }
    int GetStopReason() const { return _stop_reason; }
    bool IsLevelEnded() const { return _level_ended; }
    bool IsInputEnabled() const { return _input_enabled; }
    bool IsHintEnabled() const { return _hint_enabled; }
    std::uint64_t GetCascadeCounter() const { return _cascade; }
    float GetWait() const { return _wait; }
    int GetAppearState() const { return _appear_state; }
    float GetRowDelay() const { return _row_delay; }
    void SetHintDialog(bool shown) { _hint_dialog = shown; }
    // The cell under a world point; -1 outside the field.
    std::int64_t CellAt(velmo::core::point2f point) const;
    velmo::core::rect2f GetRect() const override;

    // ---- IExplosionContainer ----
    void AddCellExplosion(std::uint64_t cell, const std::string& alias, float scale) override;
    void AddExplosion(const std::string& alias, float x, float y, float scale) override;
    // ---- IChipEffectFinish ----
    void OnChipEffectFinish(std::uint64_t cell) override;
    // ---- IBonusDataSource ----
    bool DestroyChip(std::uint64_t cell, std::uint64_t power) override;
    velmo::core::point2f GetValueTargetPos(int game_variable) override;
    velmo::core::point2f GetTimeWaterPos() override;
    void StartTimeWater() override;
    void StopTimeWater() override;
    bool IsTimeWaterPlaying() override;
    void AddLevelTime(float seconds) override;
    bool IsCellActive(std::uint64_t cell) override;
    bool IsPuzzleCell(std::uint64_t cell) override;
    bool IsCellFilled(std::uint64_t cell) override;
    bool IsChipReady(std::uint64_t cell) override;
    bool IsMultiChip(std::uint64_t cell) override;
    bool IsBombChip(std::uint64_t cell) override;
    bool IsChipLocked(std::uint64_t cell) override;
    bool IsCellFrozen(std::uint64_t cell) override;
    bool MarkChipForKill(std::uint64_t cell, std::uint64_t chip_type) override;
    std::uint64_t GetChipType(std::uint64_t cell) override;
    void OnBonusUsed(int bonus_index) override;
    void AddFlyingChip(const std::shared_ptr<CFlyingChip>& chip) override;

protected:
    bool DoMove(float& x, float& y) override;
    // The mouse is over the board inside its bounding box.
    bool DoContains(float x, float y) override;
    bool DoOpening() override;
    bool DoClosing() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    struct RowSpan {
        int first = 0;
        int last = -1;
    };

    int GameMode() const;
    velmo::core::point2f Cursor() const;
    void PlaySound(const std::string& alias) const;
    float AppearDuration() const;
    bool CanMoveChip(std::int64_t cell) const;
    bool AreNeighbours(std::int64_t a, std::int64_t b) const;
    void SetChipPicture(std::int64_t cell, int state, bool with_effect);
    void StartSwap(std::int64_t cell);
    bool ResolveSwap(PendingSwap& swap, std::int64_t& a, std::int64_t& b);
    void Hover();
    bool ProcessMove(std::int64_t a, std::int64_t b);
    void StartPlay(bool fresh);
    void UpdateBonusChipsFly();
    void LaunchBonusChip(std::uint64_t cell, int amount, float delay);
    void ShowMatchLabels(std::int64_t a, std::int64_t b, const MatchResult& result);
    void ShowNumberLabel(const DigitEmittersDesc& digits, int value, velmo::core::point2f first,
                         velmo::core::point2f step);
    void ShowMatchAndComboLabel(const LabelEmitterDesc& desc, int value, velmo::core::point2f at);
    // Makes the render targets and reads the scroll's meshes once.
    void Create3d();
    void FindRowSpans();
    // The first and last column of the board's bounding box; false for a
    // board without tiles.
    bool FindColumns(int& first, int& last) const;
    void StartAppear(bool opening);
    void Appear2d(const AppearDesc& desc, bool opening);
    bool Appear3d(const AppearDesc& desc, bool opening);
    void CollectAppearPictures(bool with_tiles, bool opening, float chips_delay);
    void PlaceScroll();
    void Setup3dScroll(const AppearDesc& desc);
    void RenderScrollPaper(const AppearDesc& desc, int first_column, int last_column);
    void Render3dToTarget();
    void DropScroll();
    bool UpdateAppear(float dt);
    bool UpdateOpening3d(float dt);
    bool UpdateClosing3d(float dt);
    void UpdateAppearPictures(float dt);
    void UpdateFade(float dt);
    bool FinishChips();
    void RenderAppear();
    void RenderTilesFaded();
    void EndOpening();
    void FireMoveStats(const FieldMoveStats& stats);
    void StartNoMovesTimer();
    bool NoMovesTimerDue() const;
    void SetHighlightCell(CellHighlight& highlight, std::int64_t cell);
    // The held bonus's target cells at a cell, shown by the bonus-over
    // highlight (the targets join it from the second update over a cell).
    void UpdateBonusTargets(std::int64_t cell);
    velmo::core::rect2f CellRect(std::int64_t cell) const;
    void BookBonusUse(std::uint64_t index);
    void RenderHighlight(const CellHighlight& highlight);

    IGameFieldOwner* _owner;
    CBoardModel _model;
    std::unique_ptr<CFieldView> _view;
    CellHighlight _mouse_over;
    CellHighlight _bonus_over;
    std::vector<std::int64_t> _bonus_targets;
    CellHighlight _selection;
    PendingSwap _swaps[2];
    bool _pressed_on_selected = false;
    std::vector<std::uint64_t> _bomb_cells;
    CExplosionList _explosions;
    CAvailMoveHint _hint;
    std::int64_t _hint_cell = -1;
    bool _no_moves_running = false;
    std::uint64_t _no_moves_start_ms = 0;
    std::uint64_t _no_moves_duration_ms = 0;
    std::uint64_t _cascade = 0;
    bool _falls_ended = false;
    bool _button_held = false;
    bool _input_enabled = false;
    bool _hint_enabled = false;
    bool _settle_needed = false;
    bool _level_ended = true;
    bool _hint_dialog = false;
    bool _bonus_chips_fly = false;
    float _wait = 0.0f;
    float _carried = 0.0f;
    int _stop_reason = FIELD_PLAYING;
    float _bonus_flight_delay = 0.0f;
    LevelPlayStatistics _stats;
    CBonusManager _bonuses;
    bool _full_time_guard = false;
    MatchResult _match;
    int _appear_state = APPEAR_NONE;
    float _appear_elapsed = 0.0f;
    float _row_delay = 0.0f;
    bool _appear_opening = true;
    // The 3D appearing: the flag, the three render targets (the tiles, the
    // board's shape on parchment, the scroll drawn with depth), the scroll,
    // the picture of the third target and the pictures that grow or shrink.
    bool _use_3d = false;
    // The scroll's meshes of the opening and of the closing could be read.
    bool _scroll_meshes[2] = {false, false};
    velmo::core::dynamic_interface<velmo::ITarget> _targets[3];
    std::unique_ptr<velmo::CScroll3d> _scroll;
    std::unique_ptr<velmo::CSprite> _scroll_picture;
    std::vector<std::shared_ptr<AFieldObject>> _appear_pictures;
    float _scroll_fade_time = 0.0f;
    std::uint64_t _skip_steps = 0;
    bool _fading = false;
    float _fade = 1.0f;
    float _fade_speed = 2.0f;
    std::vector<RowSpan> _rows;
    int _first_row = 0;
    int _last_row = -1;
    std::shared_ptr<velmo::AEmitter> _level_start_emitter;
    bool _hide_mode = false;
    bool _hiding = false;
    float _hide_elapsed_ms = 0.0f;
    float _hide_duration_ms = 0.0f;
    velmo::core::point2f _cursor{-1.0e9f, -1.0e9f};
    bool _cursor_set = false;
};
