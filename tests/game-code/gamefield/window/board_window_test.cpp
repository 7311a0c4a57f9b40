// The board from the built package, in the real game's window under Xvfb:
// once the game has started, a watcher plays a board in place of the
// game's frames.  The board opens, the mouse plays it with real SDL events
// (a selection, a swap by two clicks, a swap by dragging, a swap that moves
// back, the cascades that follow), the move hint shows, and the board
// closes.  Screenshots of the opened board, a cascade in flight, the hint
// and the closing board are written to screenshots/ and checked.
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "forwarding_runnable.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/random.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/window.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/gamefield/field_object.h"
#include "scenes/game/gamefield/field_view.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::test::GameWindow;
using velmo::test::PushButton;
using velmo::AWidget;
using velmo::test::Rgb;

constexpr int side = 8;
constexpr float cell = 56.0f;
constexpr float origin_x = (1024.0f - side * cell) / 2.0f;
constexpr float origin_y = (768.0f - side * cell) / 2.0f;

// The scene's part: a level clock that runs while the board is open, the
// adventure's rules, the flying chips.
class WindowOwner final : public IGameFieldOwner {
public:
    WindowOwner() : flying(std::make_shared<CFlyingChipsWidget>(0))
    {
        for (std::int64_t type = 1; type <= 5; ++type)
            rules.catalog.known.push_back({type, CHIP_KIND_BALL, 10, {GV_RESOURCE_1, 1}});
        if (chips_depot.exists()) {
            rules.catalog.bomb_ball = chips_depot->GetBombBall();
            rules.catalog.multi_ball = chips_depot->GetMultiBall();
            rules.catalog.puzzle_ball = chips_depot->GetPuzzleBall();
        }
        rules.match.min_line_for_match = 3;
        rules.match.line_multiplier = [](std::uint64_t size) { return size >= 4 ? 2 : 1; };
        rules.match.combo_multiplier = [](std::uint64_t lines) { return int(lines); };
    }
    std::uint64_t GetLevelTimeMs() override { return time_ms; }
    const FieldModeRules& GetFieldRules() override { return rules; }
    std::vector<ChipDesc> ChooseChipTypes(const LevelDesc&) override { return rules.catalog.known; }
    void AddLevelTime(float) override {}
    CFlyingChipsWidget* GetFlyingChips() override { return flying.get(); }
    velmo::core::point2f GetValueTargetPos(int) override { return {}; }
    velmo::core::point2f GetBonusTarget(int) override { return {900.0f, 40.0f}; }
    velmo::core::point2f GetTimeWaterPos() override { return {}; }
    void StartTimeWater() override {}
    void StopTimeWater() override {}
    bool IsTimeWaterPlaying() override { return false; }
    void OnBonusUsed(int) override {}
    void FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics*) override
    {
        if (kind == 3 && move != nullptr)
            moves.push_back(move->kind);
    }

    FieldModeRules rules;
    std::shared_ptr<CFlyingChipsWidget> flying;
    std::uint64_t time_ms = 0;
    std::vector<int> moves;
};

LevelDesc WindowLevel()
{
    LevelDesc level;
    level.width = side;
    level.height = side;
    level.pos_x = origin_x;
    level.pos_y = origin_y;
    level.settings.play_time = 300.0f;
    level.puzzles = {{2, 0.0f}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            CellDesc c;
            c.x = x;
            c.y = y;
            c.tile.type = 1;
            c.tile.puzzle_count = (x + y) % 3 == 0 ? 1 : 0;
            c.ball.active = true;
            c.ball.generator = y == 0;
            level.cells.push_back(c);
        }
    return level;
}

class BoardWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit BoardWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(std::move(game)) {}

    void ProcessInput(float dt) override
    {
        if (Playing())
            field->ProcessInput(dt);
        else
            ForwardingRunnable::ProcessInput(dt);
    }
    bool Update(float dt) override
    {
        // The board starts once the game has read its settings and loaded
        // its particles (the splash's loading stages).
        ++game_frames_;
        if (!started_ && field_balls_depot.exists() && game_frames_ > 240) {
            started_ = true;
            velmo::core::seed_random(77);
            if (user_record.exists()) {
                user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
                user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
            }
            field = std::make_shared<CGameField>(&owner);
            loaded = field->LoadLevel(1001, WriteLevelText(WindowLevel()));
            field->GetStatistics().time_left = 300.0f;
            field->Show();
        }
        if (!Playing())
            return ForwardingRunnable::Update(dt);
        ++frames;
        if (field->GetOpenState() == AWidget::OPENED)
            owner.time_ms += static_cast<std::uint64_t>(dt * 1000.0f + 0.5f);
        if (script)
            script(*this);
        owner.flying->Update(dt);
        field->Update(dt);
        return true;
    }
    void Render() override
    {
        if (!Playing()) {
            ForwardingRunnable::Render();
            return;
        }
        velmo::kernel_graphics->Clear(0xff42301c, velmo::CLEAR_COLOR);
        field->Render();
        owner.flying->Render();
        if (measure) {
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            measured.push_back(Brightness(measure_at));
            measure = false;
        }
        if (!shot_name.empty()) {
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot_name);
            shots.push_back({shot_name, LitCells(), BottomRowCover()});
            shot_name.clear();
        }
    }

    bool Playing() const { return field && !finished; }

    // The summed brightness of a cell-sized box around a point.
    static long Brightness(const velmo::core::point2f& at)
    {
        long sum = 0;
        for (int y = -28; y < 28; y += 2)
            for (int x = -28; x < 28; x += 2) {
                const Rgb p = velmo::test::WindowPixel(int(at.x) + x, int(at.y) + y);
                sum += p.r + p.g + p.b;
            }
        return sum;
    }

    // Cells whose centre differs from the background.
    int LitCells() const
    {
        int lit = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const Rgb p = velmo::test::WindowPixel(int(origin_x + (x + 0.5f) * cell), int(origin_y + (y + 0.5f) * cell));
                lit += velmo::test::Near(p, Rgb{0x1c, 0x30, 0x42}, 12) ? 0 : 1;
            }
        return lit;
    }

    // The share of the bottom row's area drawn over the background.
    static float BottomRowCover()
    {
        int drawn = 0;
        int samples = 0;
        const int top = int(origin_y + (side - 1) * cell);
        for (int y = top + 2; y < int(top + cell) - 2; y += 4)
            for (int x = int(origin_x) + 2; x < int(origin_x + side * cell) - 2; x += 4) {
                ++samples;
                drawn += velmo::test::Near(velmo::test::WindowPixel(x, y), Rgb{0x1c, 0x30, 0x42}, 12) ? 0 : 1;
            }
        return float(drawn) / float(samples);
    }

    struct Shot {
        std::string name;
        int lit_cells;
        float bottom_cover;
    };
    std::vector<Shot> shots;
    std::string shot_name;
    bool measure = false;
    velmo::core::point2f measure_at;
    std::vector<long> measured;
    WindowOwner owner;
    std::shared_ptr<CGameField> field;
    bool loaded = false;
    bool finished = false;
    int frames = 0;
    std::function<void(BoardWatcher&)> script;

private:
    bool started_ = false;
    int game_frames_ = 0;
};

struct ScriptedWatcher : BoardWatcher {
    explicit ScriptedWatcher(std::shared_ptr<CGame> game) : BoardWatcher(std::move(game)) { script = next_script; }
    static inline std::function<void(BoardWatcher&)> next_script;
};

velmo::core::point2f Centre(const CGameField& field, std::int64_t c)
{
    return field.GetModel().GetGrid().Center(c);
}

// A pair of neighbours that makes a line, from the model's move bits.
std::pair<std::int64_t, std::int64_t> ValidMove(CGameField& field)
{
    CChipsField& chips = field.GetModel().Chips();
    const CellGrid& grid = field.GetModel().GetGrid();
    chips.FindAvailMoves();
    for (std::uint64_t c = 0; c < chips.GetCellCount(); ++c) {
        const std::uint64_t bits = chips.GetMoveBits(c);
        if (bits & MOVE_RIGHT)
            return {std::int64_t(c), grid.Step(std::int64_t(c), 1, 0)};
        if (bits & MOVE_DOWN)
            return {std::int64_t(c), grid.Step(std::int64_t(c), 0, 1)};
    }
    return {-1, -1};
}

// A pair of neighbours that makes no line.
std::pair<std::int64_t, std::int64_t> InvalidMove(CGameField& field)
{
    CChipsField& chips = field.GetModel().Chips();
    const CellGrid& grid = field.GetModel().GetGrid();
    chips.FindAvailMoves();
    for (std::uint64_t c = 0; c < chips.GetCellCount(); ++c) {
        const std::int64_t right = grid.Step(std::int64_t(c), 1, 0);
        if (right >= 0 && !(chips.GetMoveBits(c) & MOVE_RIGHT) && !(chips.GetMoveBits(std::uint64_t(right)) & MOVE_LEFT) &&
            chips.IsChipSwappable(c) && chips.IsChipSwappable(std::uint64_t(right)))
            return {std::int64_t(c), right};
    }
    return {-1, -1};
}

// The play, step by step: each step waits for the board to be idle and
// quiet, then acts; the mouse moves and clicks through SDL.
struct Play {
    int step = 0;
    int wait = 0;
    std::int64_t a = -1, b = -1;
    int selected_seen = -1;
    bool swapped_by_click = false;
    bool swapped_by_drag = false;
    bool swapped_back = false;
    bool cascade_shot = false;
    std::size_t moves_before = 0;

    void Warp(const velmo::core::point2f& p) { SDL_WarpMouseInWindow(GameWindow(), int(p.x), int(p.y)); }
    // A click: the press now, the release a few frames later.
    void Click(const velmo::core::point2f& p)
    {
        PushButton(true, int(p.x), int(p.y));
        release_at = p;
        release_in = 3;
    }
    velmo::core::point2f release_at;
    int release_in = 0;

    void operator()(BoardWatcher& w)
    {
        CGameField& f = *w.field;
        if (release_in > 0 && --release_in == 0)
            PushButton(false, int(release_at.x), int(release_at.y));
        if (wait > 0) {
            --wait;
            return;
        }
        const bool quiet = f.GetOpenState() == AWidget::OPENED && f.IsIdle() && f.GetPendingSwap(0).IsEmpty();
        CChipsField& chips = f.GetModel().Chips();
        if (!cascade_shot && step >= 3 && chips.IsAnyChipDying()) {
            cascade_shot = true;
            w.shot_name = "board_cascade.png";
        }
        switch (step) {
        case 0: // opened: select a chip
            if (!quiet)
                return;
            w.shot_name = "board_opened.png";
            std::tie(a, b) = ValidMove(f);
            Warp(Centre(f, a));
            wait = 2;
            step = 1;
            return;
        case 1:
            Click(Centre(f, a));
            wait = 6;
            step = 2;
            return;
        case 2: // the second click swaps
            selected_seen = int(f.GetSelectedCell());
            Warp(Centre(f, b));
            Click(Centre(f, b));
            moves_before = w.owner.moves.size();
            wait = 6;
            step = 3;
            return;
        case 3: // swap by dragging
            if (!quiet)
                return;
            swapped_by_click = w.owner.moves.size() > moves_before;
            std::tie(a, b) = ValidMove(f);
            Warp(Centre(f, a));
            PushButton(true, int(Centre(f, a).x), int(Centre(f, a).y));
            wait = 2;
            step = 4;
            return;
        case 4:
            Warp(Centre(f, b));
            moves_before = w.owner.moves.size();
            wait = 3;
            step = 5;
            return;
        case 5:
            PushButton(false, int(Centre(f, b).x), int(Centre(f, b).y));
            step = 6;
            return;
        case 6: // a swap that moves back
            if (!quiet)
                return;
            swapped_by_drag = w.owner.moves.size() > moves_before;
            std::tie(a, b) = InvalidMove(f);
            Warp(Centre(f, a));
            Click(Centre(f, a));
            wait = 6;
            step = 7;
            return;
        case 7:
            Warp(Centre(f, b));
            Click(Centre(f, b));
            moves_before = w.owner.moves.size();
            wait = 6;
            step = 8;
            return;
        case 8: // the hint, with the mouse away from the board
            if (!quiet)
                return;
            swapped_back = w.owner.moves.size() > moves_before &&
                           w.owner.moves[moves_before] == FieldMoveStats::kind_swap_back;
            SDL_WarpMouseInWindow(GameWindow(), 10, 10);
            step = 9;
            return;
        case 9:
            if (!f.GetMoveHint().IsShowing())
                return;
            wait = 20;
            step = 10;
            return;
        case 10: {
            // The hint's glow over its two cells, then the same place without it.
            w.shot_name = "board_hint.png";
            const velmo::core::point2f ca = Centre(f, f.GetMoveHint().GetCellA());
            const velmo::core::point2f cb = Centre(f, f.GetMoveHint().GetCellB());
            w.measure_at = {(ca.x + cb.x) / 2.0f, (ca.y + cb.y) / 2.0f};
            w.measure = true;
            step = 11;
            return;
        }
        case 11:
            f.GetMoveHint().Hide();
            wait = 2;
            step = 12;
            return;
        case 12:
            w.measure = true;
            step = 13;
            return;
        case 13:
            f.Hide();
            step = 14;
            return;
        case 14: {
            // Once the bottom row has shrunk to a quarter.
            const auto chip = f.GetView().GetChipPicture(std::uint64_t(f.GetModel().GetGrid().Index(0, side - 1)));
            if (chip && chip->GetScale().width > -3.0f)
                return;
            w.shot_name = "board_closing.png";
            step = 15;
            return;
        }
        case 15:
            if (f.GetOpenState() == AWidget::CLOSED)
                w.finished = true;
            return;
        }
    }
};

TEST(BoardWindow, PlaysWithTheMouseAndOpensAndCloses)
{
    RealGameRun run;
    std::shared_ptr<ScriptedWatcher> watcher;
    auto play = std::make_shared<Play>();
    ScriptedWatcher::next_script = [play](BoardWatcher& w) {
        if (w.frames > 6000)
            w.finished = true;
        else
            (*play)(w);
    };
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    ScriptedWatcher::next_script = nullptr;

    ASSERT_TRUE(watcher->loaded);
    EXPECT_EQ(play->step, 15) << "the play reached its end";
    ASSERT_EQ(watcher->measured.size(), 2u);
    EXPECT_GT(watcher->measured[0], watcher->measured[1] + 2000) << "the hint glows over its cells";
    EXPECT_GE(play->selected_seen, 0) << "the first click selected a chip";
    EXPECT_TRUE(play->swapped_by_click);
    EXPECT_TRUE(play->swapped_by_drag);
    EXPECT_TRUE(play->swapped_back);
    ASSERT_EQ(watcher->shots.size(), 4u);
    const auto lit = [&](const std::string& name) {
        for (const auto& shot : watcher->shots)
            if (shot.name == name)
                return shot.lit_cells;
        return -1;
    };
    EXPECT_EQ(lit("board_opened.png"), side * side) << "every cell shows its tile and chip";
    EXPECT_GT(lit("board_cascade.png"), side * side / 2);
    EXPECT_EQ(lit("board_hint.png"), side * side) << "the board under the hint";
    const auto cover = [&](const std::string& name) {
        for (const auto& shot : watcher->shots)
            if (shot.name == name)
                return shot.bottom_cover;
        return -1.0f;
    };
    EXPECT_GT(cover("board_opened.png"), 0.8f);
    EXPECT_LT(cover("board_closing.png"), 0.3f) << "the bottom row shrinks first";
    EXPECT_GT(lit("board_closing.png"), side * (side - 2)) << "the upper rows are still there";
}

} // namespace
