// The board in the real game's window under Xvfb: once the game has
// started (its settings read, its particles loaded), a watcher plays a board
// in place of the game's frames, with a small owner playing the game
// scene's part.  A script runs every frame, after the board's step; shots
// are written to screenshots/ and measured where they are taken.
#pragma once

#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "forwarding_runnable.h"
#include "wait_limit.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/random.h"
#include "core/timers.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "scenes/game/depots/bonus_depot.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/gamefield/field_object.h"
#include "scenes/game/gamefield/field_view.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_file.h"
#include "scenes/game/level_clock.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace board_window {

namespace fs = std::filesystem;
using velmo::test::GameWindow;
using velmo::test::PushButton;
using velmo::AWidget;
using velmo::test::Rgb;

constexpr int side = 8;
constexpr float cell = 56.0f;
// Left of the window's middle and above it, as in the game scene (the 3D
// scroll is placed over the board wherever it stands).
constexpr float origin_x = 96.0f;
constexpr float origin_y = 136.0f;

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
    // The bonus buttons stand in a column at the right.
    velmo::core::point2f GetValueTargetPos(int variable) override
    {
        return {960.0f, 60.0f + 52.0f * float(variable - GV_BONUS_HAMMER)};
    }
    velmo::core::point2f GetBonusTarget(int) override { return {900.0f, 40.0f}; }
    velmo::core::point2f GetTimeWaterPos() override { return {960.0f, 600.0f}; }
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

// A cell of the window level that holds a lock, and one that holds a
// freeze, when the level has obstacles.
constexpr int locked_x = 2, locked_y = 5;
constexpr int frozen_x = 5, frozen_y = 5;

// Every third cell holds `plate_layers` gold plates; with `obstacles`, a
// lock and a freeze hold a gem each.
inline LevelDesc WindowLevel(int plate_layers = 1, bool obstacles = false)
{
    LevelDesc level;
    level.width = side;
    level.height = side;
    level.pos_x = origin_x;
    level.pos_y = origin_y;
    level.settings.play_time = 300.0f;
    // The shipped gold plate, as the levels lay it.
    level.puzzles.assign(std::size_t(plate_layers), {10, 0.0f});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            CellDesc c;
            c.x = x;
            c.y = y;
            c.tile.type = 1;
            c.tile.puzzle_count = (x + y) % 3 == 0 ? plate_layers : 0;
            c.ball.active = true;
            c.ball.generator = y == 0;
            if (obstacles && x == locked_x && y == locked_y) {
                c.ball.type = 1; // a lock holds a gem of a known kind
                c.ball.lock = 1;
            }
            if (obstacles && x == frozen_x && y == frozen_y)
                c.ball.freeze = 1;
            level.cells.push_back(c);
        }
    return level;
}

class BoardWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit BoardWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game)) {}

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
        // its particles: the splash's loading dialog has run its last stage
        // (however many frames or seconds that took; the splash ends soon
        // after, and the run with it).
        if (!started_ && field_balls_depot.exists() && bonus_depot.exists() && InitDone()) {
            started_ = true;
            velmo::core::seed_random(77);
            if (user_record.exists()) {
                user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
                user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
            }
            // The level's settings, as the game scene sets them up for the
            // board (the bonuses find their cells through them).
            LevelDesc settings = WindowLevel(plate_layers, obstacles);
            for (const ChipDesc& type : owner.rules.catalog.known)
                settings.settings.use_ball_types.push_back(type.type);
            const velmo::CXmlFile level(WriteLevelText(settings), true);
            CreateLevelDepot(level.SelectNode("/*"));
            field = std::make_shared<CGameField>(&owner);
            loaded = field->LoadLevel(1001, WriteLevelText(WindowLevel(plate_layers, obstacles)));
            field->GetStatistics().time_left = 300.0f;
            field->Show();
        }
        if (!Playing())
            return ForwardingRunnable::Update(dt);
        seconds += dt;
        if (field->GetOpenState() == AWidget::OPENED)
            owner.time_ms += static_cast<std::uint64_t>(dt * 1000.0f + 0.5f);
        // The level clock, as the game scene publishes it.
        level_time::set(owner.time_ms);
        owner.flying->Update(dt);
        field->Update(dt);
        // After the board's step: the frame drawn next shows the state the
        // script sees, however long the step was.
        if (script)
            script(*this);
        return true;
    }
    void Render() override
    {
        // Frames are read here as they come: none is only probed.
        if (!velmo::test::DrawnForReading())
            return;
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
        if (probe) {
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            probe();
            probe = nullptr;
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
    // The time the board has been played, in seconds.
    float seconds = 0.0f;
    std::function<void(BoardWatcher&)> script;
    // The gold plates on each plated cell of the level, and whether it has
    // its lock and freeze.
    int plate_layers = 1;
    bool obstacles = false;
    // Run once after the next frame is drawn (and its shot written).
    std::function<void()> probe;

private:
    bool InitDone() const
    {
        const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get());
        return splash != nullptr && splash->GetInitDialog() &&
               splash->GetInitDialog()->GetStage() >= game_->GetStagesCount() - 1;
    }

    std::shared_ptr<CGame> game_;
    bool started_ = false;
};

// A play's mouse and pace: a click presses now and lets go some frames
// later, and `wait` frames pass before the play acts again.
struct MousePlay {
    int wait = 0;

    // A click: the press now, the release `frames` frames later.
    void Click(const velmo::core::point2f& p, int frames = 3)
    {
        PushButton(true, int(p.x), int(p.y));
        release_at_ = p;
        release_in_ = frames;
    }

    // Lets go of a click whose time has come; false while the play waits.
    bool Ready()
    {
        if (release_in_ > 0 && --release_in_ == 0)
            PushButton(false, int(release_at_.x), int(release_at_.y));
        if (wait > 0) {
            --wait;
            return false;
        }
        return true;
    }

private:
    velmo::core::point2f release_at_;
    int release_in_ = 0;
};

struct ScriptedWatcher : BoardWatcher {
    explicit ScriptedWatcher(std::shared_ptr<CGame> game) : BoardWatcher(std::move(game))
    {
        script = next_script;
        plate_layers = next_plate_layers;
        obstacles = next_obstacles;
    }
    static inline std::function<void(BoardWatcher&)> next_script;
    static inline int next_plate_layers = 1;
    static inline bool next_obstacles = false;
};

// Runs the game with a scripted watcher that plays `play` every frame of
// the board until the play finishes it, on a level with `plate_layers` gold
// plates on each plated cell (and a lock and a freeze with `obstacles`); the
// board's level must load.  Bounded by loop time and frames both (see
// WaitLimit): an idle machine runs several hundred frames a second, a
// loaded one a few.
// Wrap the call in ASSERT_NO_FATAL_FAILURE.
template <class Play>
void PlayBoard(std::shared_ptr<ScriptedWatcher>& watcher, std::shared_ptr<Play> play, int plate_layers = 1,
               bool obstacles = false)
{
    constexpr std::int64_t play_limit_ms = 240 * 1000;
    auto limit = std::make_shared<velmo::test::WaitLimit>(play_limit_ms);
    ScriptedWatcher::next_script = [play, limit](BoardWatcher& w) {
        if (!limit->Passed()) {
            (*play)(w);
            return;
        }
        ADD_FAILURE() << "the play did not end (" << limit->Spent() << ")";
        w.finished = true;
    };
    ScriptedWatcher::next_plate_layers = plate_layers;
    ScriptedWatcher::next_obstacles = obstacles;
    RealGameRun run;
    run.Run(watcher);
    ScriptedWatcher::next_script = nullptr;
    ScriptedWatcher::next_plate_layers = 1;
    ScriptedWatcher::next_obstacles = false;
    ASSERT_TRUE(watcher && watcher->loaded) << "the board's level loaded";
}

inline velmo::core::point2f Centre(const CGameField& field, std::int64_t c)
{
    return field.GetModel().GetGrid().Center(c);
}

} // namespace board_window
