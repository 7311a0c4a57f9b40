// The board from the built package, in the real game's window under Xvfb:
// once the game has started, a watcher plays a board in place of the
// game's frames.  The board opens, the mouse plays it with real SDL events
// (a selection, a swap by two clicks, a swap by dragging, a swap that moves
// back, the cascades that follow), the move hint shows, and the board
// closes.  The board opens and closes with the 3D scroll (the game's window
// has render targets), then once more without it (the targets dropped: the
// tiles and chips grow and shrink row by row).  Screenshots of the opened
// board, a cascade in flight, the hint, the scroll wound up as it fades in
// (board_open_3d_roll.png), unrolling over the upper half
// (board_open_3d.png), the tiles fading in over its picture and out into it
// (board_open_3d_fade.png, board_close_3d_fade.png), rolled up past the
// bottom row (board_close_3d.png), the plain opening halfway
// (board_open_plain.png) and the plain closing (board_closing.png) are
// written to screenshots/ and checked.  Each shot waits for a state that
// lasts longer than the longest step of the loop (0.2 s), so that a slow
// step never carries the board past it.  A second board shows the light
// wave sweeping the tiles (board_lightwave.png) and the glow on the last
// three puzzle plates (board_glow.png).  A third shows score numbers
// rising over a gem, a plate, a lock and a freeze and a combo's count
// (board_score_digits.png), each with a dark outline around a bright core.
#include "../board_fixture.h"
#include "board_watcher.h"

#include "objects/object3d.h"
#include "scenes/game/gamefield/tiles_field.h"

#include <tuple>

namespace {

using namespace board_window;
using gamefield_test::ValidMove;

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
struct Play : MousePlay {
    int step = 0;
    std::int64_t a = -1, b = -1;
    int selected_seen = -1;
    bool swapped_by_click = false;
    bool swapped_by_drag = false;
    bool swapped_back = false;
    bool cascade_shot = false;
    bool opening_shot = false;
    bool roll_shot = false;
    // The colour at the middle of the board's top edge as the wound-up
    // scroll fades in.
    Rgb roll_pixel{0x1c, 0x30, 0x42};
    bool fade_shot = false;
    bool scroll_seen = false;
    std::size_t moves_before = 0;

    void Warp(const velmo::core::point2f& p) { SDL_WarpMouseInWindow(GameWindow(), int(p.x), int(p.y)); }

    void operator()(BoardWatcher& w)
    {
        CGameField& f = *w.field;
        const bool quiet = f.GetOpenState() == AWidget::OPENED && !f.IsFading() && f.IsIdle() && f.GetPendingSwap(0).IsEmpty();
        CChipsField& chips = f.GetModel().Chips();
        // The 3D opening: the wound-up scroll fading in (in the fade's last
        // 0.2 s), then unrolled over the upper half, not yet down to the
        // bottom row (from two fifths of the unrolling on: the roll reaches
        // the bottom row a good 0.3 s later).
        if (!roll_shot && f.IsAppearing3d() && f.GetAppearState() == CGameField::APPEAR_SCROLL_FADE &&
            w.seconds > CGameField::GetSettings().appear.alpha_time - 0.2f) {
            roll_shot = true;
            w.shot_name = "board_open_3d_roll.png";
            w.probe = [this] { roll_pixel = velmo::test::WindowPixel(int(origin_x + side * cell / 2), int(origin_y)); };
        }
        if (!opening_shot && step < 15 && f.IsAppearing3d() && f.GetAppearState() == CGameField::APPEAR_CHIPS) {
            scroll_seen = true;
            const auto& sequencer = *f.GetScroll()->frame_sequencer;
            if (sequencer.GetFrame() * 5 >= sequencer.GetFrameCount() * 2) {
                opening_shot = true;
                w.shot_name = "board_open_3d.png";
            }
        }
        // The tiles fading in over the scroll's last picture.
        if (!fade_shot && step == 0 && f.IsFading() && f.GetFade() >= 0.5f) {
            fade_shot = true;
            w.shot_name = "board_open_3d_fade.png";
        }
        // The plain opening halfway: the middle row's chips have started to grow.
        if (!opening_shot && step >= 15 && f.GetOpenState() == AWidget::OPENING) {
            const auto chip =
                f.GetView().GetChipPicture(std::uint64_t(f.GetModel().GetGrid().Index(0, side / 2)));
            if (chip && chip->GetScale().width > -3.0f && !f.IsAppearing3d()) {
                opening_shot = true;
                w.shot_name = "board_open_plain.png";
            }
        }
        if (!cascade_shot && step >= 3 && chips.IsAnyChipDying()) {
            cascade_shot = true;
            w.shot_name = "board_cascade.png";
        }
        // The shots above are looked for in every frame, those the play
        // waits through too: a slow frame or two may hold a whole cascade.
        if (!Ready())
            return;
        switch (step) {
        case 0: // opened: select a chip
            if (!quiet)
                return;
            w.shot_name = "board_opened.png";
            std::tie(a, b) = ValidMove(f.GetModel());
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
            std::tie(a, b) = ValidMove(f.GetModel());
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
            fade_shot = false;
            f.Hide();
            step = 14;
            return;
        case 14: {
            // The tiles fading into the scroll's picture, then the scroll
            // rolled up past the bottom row, the upper half still unrolled
            // (from three fifths of the rolling up on: the upper half rolls
            // up a good 0.3 s later).
            if (!fade_shot && f.GetAppearState() == CGameField::APPEAR_TILES_FADE && f.GetFade() <= 0.5f) {
                fade_shot = true;
                w.shot_name = "board_close_3d_fade.png";
            }
            if (!f.IsAppearing3d() || f.GetAppearState() != CGameField::APPEAR_CHIPS)
                return;
            const auto& sequencer = *f.GetScroll()->frame_sequencer;
            if (sequencer.GetFrame() * 5 > sequencer.GetFrameCount() * 3)
                return;
            w.shot_name = "board_close_3d.png";
            step = 15;
            return;
        }
        case 15: // once more without the render targets
            if (f.GetOpenState() != AWidget::CLOSED)
                return;
            f.Drop3d();
            opening_shot = false;
            f.Show();
            step = 16;
            return;
        case 16:
            if (!quiet)
                return;
            f.Hide();
            step = 17;
            return;
        case 17: {
            // Once the bottom row's chips have shrunk halfway to a quarter:
            // they start at once and shrink over the grow time, the row
            // above with them, the rows above that a good half second
            // later.
            const auto chip =
                f.GetView().GetChipPicture(std::uint64_t(f.GetModel().GetGrid().Index(0, side - 1)));
            if (chip && chip->GetScale().width > -1.5f)
                return;
            w.shot_name = "board_closing.png";
            step = 18;
            return;
        }
        case 18:
            if (f.GetOpenState() == AWidget::CLOSED)
                w.finished = true;
            return;
        }
    }
};

TEST(BoardWindow, PlaysWithTheMouseAndOpensAndCloses)
{
    std::shared_ptr<ScriptedWatcher> watcher;
    auto play = std::make_shared<Play>();
    ASSERT_NO_FATAL_FAILURE(PlayBoard(watcher, play));

    EXPECT_EQ(play->step, 18) << "the play reached its end";
    EXPECT_TRUE(play->scroll_seen) << "the game's window has render targets: the board unrolls from the scroll";
    ASSERT_EQ(watcher->measured.size(), 2u);
    EXPECT_GT(watcher->measured[0], watcher->measured[1] + 2000) << "the hint glows over its cells";
    EXPECT_GE(play->selected_seen, 0) << "the first click selected a chip";
    EXPECT_TRUE(play->swapped_by_click);
    EXPECT_TRUE(play->swapped_by_drag);
    EXPECT_TRUE(play->swapped_back);
    std::string shot_names;
    for (const auto& shot : watcher->shots)
        shot_names += " " + shot.name;
    ASSERT_EQ(watcher->shots.size(), 10u) << "shots taken:" << shot_names;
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
    EXPECT_LT(cover("board_open_plain.png"), 0.3f) << "the bottom row grows last";
    EXPECT_GT(lit("board_open_plain.png"), side) << "the top rows have grown";
    EXPECT_LT(cover("board_closing.png"), 0.3f) << "the bottom row shrinks first";
    EXPECT_LT(cover("board_open_3d_roll.png"), 0.1f) << "the scroll is wound up at the top";
    EXPECT_FALSE(velmo::test::Near(play->roll_pixel, Rgb{0x1c, 0x30, 0x42}, 12)) << "the roll lies along the board's top";
    EXPECT_EQ(lit("board_open_3d_roll.png"), 0) << "nothing of the board shows yet";
    EXPECT_EQ(lit("board_open_3d_fade.png"), side * side) << "the tiles fade in over the scroll's picture";
    EXPECT_EQ(lit("board_close_3d_fade.png"), side * side) << "the tiles fade into the scroll's picture";
    EXPECT_LT(cover("board_open_3d.png"), 0.3f) << "the scroll has not reached the bottom row";
    EXPECT_GT(lit("board_open_3d.png"), side * 3) << "the upper half is unrolled";
    EXPECT_LT(cover("board_close_3d.png"), 0.3f) << "the scroll has rolled up past the bottom row";
    EXPECT_GT(lit("board_close_3d.png"), side * 3) << "the upper half is still unrolled";
    EXPECT_GT(lit("board_closing.png"), side * (side - 2)) << "the upper rows are still there";
}

// The light wave and the glow as a player sees them: a wave started soon
// sweeps the tiles (a lit tile is brighter than after the wave); then all
// but three puzzle plates are cleared and the last three glow (a glowing
// plate is brighter while its emitter plays than once the play is over).
// Each wait follows the game's states, at any pace of frames.
struct LightPlay {
    int step = 0;
    float until = 0.0f;
    std::uint64_t kept = 0;
    std::vector<long> wave;
    std::vector<long> glow;

    void operator()(BoardWatcher& w)
    {
        CGameField& f = *w.field;
        CTilesField& tiles = f.GetModel().Tiles();
        const bool quiet = f.GetOpenState() == AWidget::OPENED && !f.IsFading() && f.IsIdle();
        TilesFieldSettings& s = CTilesField::GetSettings();
        const std::uint64_t watched = std::uint64_t(f.GetModel().GetGrid().Index(3, 3));
        switch (step) {
        case 0: // a wave soon, each tile lit longer than a loaded machine's frame
            if (!quiet)
                return;
            s.period_min_ms = s.period_max_ms = 300;
            s.cell_delay_ms = 400;
            tiles.RestartWavePeriod();
            step = 1;
            return;
        case 1: // the wave over the middle of the board
            if (tiles.GetTileState(watched) != FIELD_OBJECT_STATE_LIGHTWAVE)
                return;
            w.shot_name = "board_lightwave.png";
            w.measure_at = Centre(f, std::int64_t(watched));
            w.measure = true;
            step = 2;
            return;
        case 2: // the wave over, no other for now
            if (tiles.IsWaveRunning())
                return;
            s.period_min_ms = s.period_max_ms = 1000000;
            tiles.RestartWavePeriod();
            w.measure_at = Centre(f, std::int64_t(watched));
            w.measure = true;
            step = 3;
            return;
        case 3: { // all but the last three plates cleared; one play, no other for now
            wave = w.measured;
            // The glow plays again once the period has run from the last
            // play and that play has died out.  A play lasts its emitter's
            // fixed steps, one a frame: where frames are slow it outlasts
            // the period on the level clock and the next follows in the
            // same frame, leaving no frame between two plays to measure.
            s.glow_period_ms = 1000000;
            std::vector<std::uint64_t> cells;
            for (std::uint64_t c = 0; c < tiles.GetCellCount(); ++c)
                if (tiles.HasPuzzle(c))
                    cells.push_back(c);
            for (std::size_t i = 0; i + 3 < cells.size(); ++i)
                tiles.BreakPuzzleLayer(cells[i], false);
            kept = cells[cells.size() - 2];
            step = 4;
            return;
        }
        case 4: // the glow's first play, well under way
            if (tiles.GetGlow().size() != 3 || !tiles.GetGlow()[1].emitter || !tiles.GetGlow()[1].emitter->IsAlive())
                return;
            until = w.seconds + 0.5f;
            step = 5;
            return;
        case 5:
            if (w.seconds < until)
                return;
            w.shot_name = "board_glow.png";
            w.measure_at = Centre(f, std::int64_t(kept));
            w.measure = true;
            step = 6;
            return;
        case 6: // the play over
            if (tiles.GetGlow()[1].emitter->IsAlive())
                return;
            until = w.seconds + 0.5f;
            step = 7;
            return;
        case 7:
            if (w.seconds < until)
                return;
            w.measure_at = Centre(f, std::int64_t(kept));
            w.measure = true;
            step = 8;
            return;
        case 8:
            glow.assign(w.measured.begin() + 2, w.measured.end());
            w.finished = true;
            return;
        }
    }
};

TEST(BoardWindow, TheLightWaveSweepsTheTilesAndTheLastPlatesGlow)
{
    std::shared_ptr<ScriptedWatcher> watcher;
    auto play = std::make_shared<LightPlay>();
    ASSERT_NO_FATAL_FAILURE(PlayBoard(watcher, play));
    CTilesField::GetSettings() = TilesFieldSettings{};

    EXPECT_EQ(play->step, 8) << "the play reached its end";
    ASSERT_EQ(play->wave.size(), 2u);
    EXPECT_GT(play->wave[0], play->wave[1] + 1500) << "the wave lights the tile it passes";
    ASSERT_EQ(play->glow.size(), 2u);
    EXPECT_GT(play->glow[0], play->glow[1] + 1500) << "the glow shines over the last plates";
    ASSERT_EQ(watcher->shots.size(), 2u);
    for (const auto& shot : watcher->shots)
        EXPECT_EQ(shot.lit_cells, side * side) << shot.name;
}

// The numbers that rise over the cells, read back around each, before the
// numbers and while they rise: how many pixels the number turned near black
// (its outline and shadow), and how many bright pixels stand within two
// pixels of those (its core against the outline).  Over a gem, a gold
// plate, a lock and a freeze, and a combo's count in the larger digits.
struct NumberBox {
    NumberBox(const char* over_what, int cell_x, int cell_y, int number)
        : over(over_what), x(cell_x), y(cell_y), value(number)
    {
    }
    const char* over;
    int x, y;  // the cell
    int value; // 0: the combo's count, drawn as the game draws it
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int> before; // the luma of the box before the number
    int darkened = 0;
    int bright_beside = 0;
};

// The luma (0..255) of the window's pixels in a box, rows from the bottom.
std::vector<int> Luma(int left, int top, int right, int bottom)
{
    const int width = right - left;
    const int height = bottom - top;
    std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4);
    const int window_height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
    glReadPixels(left, window_height - bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> luma(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = (299 * rgba[i * 4] + 587 * rgba[i * 4 + 1] + 114 * rgba[i * 4 + 2]) / 1000;
    return luma;
}

void MeasureRising(NumberBox& b)
{
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    const std::vector<int> after = Luma(b.left, b.top, b.right, b.bottom);
    const auto at = [width](int x, int y) { return std::size_t(y) * std::size_t(width) + std::size_t(x); };
    std::vector<bool> darkened(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        darkened[i] = after[i] < 50 && b.before[i] - after[i] > 25;
        b.darkened += darkened[i] ? 1 : 0;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (after[at(x, y)] < 150)
                continue;
            bool beside = false;
            for (int dy = -2; dy <= 2 && !beside; ++dy)
                for (int dx = -2; dx <= 2 && !beside; ++dx)
                    beside = x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height && darkened[at(x + dx, y + dy)];
            b.bright_beside += beside ? 1 : 0;
        }
}

struct NumbersPlay {
    int step = 0;
    float shown_at = 0.0f;
    std::vector<NumberBox> boxes = {{"a gem", 2, 2, 10},
                                    {"a gold plate", 4, 2, 25},
                                    {"a lock", locked_x, locked_y, 150},
                                    {"a freeze", frozen_x, frozen_y, 7},
                                    {"a combo over a plate", 6, 6, 0}};
    static constexpr int combo = 12;

    void Measured(bool rising)
    {
        for (NumberBox& b : boxes) {
            if (rising)
                MeasureRising(b);
            else
                b.before = Luma(b.left, b.top, b.right, b.bottom);
        }
    }

    void operator()(BoardWatcher& w)
    {
        CGameField& f = *w.field;
        const bool quiet = f.GetOpenState() == AWidget::OPENED && !f.IsFading() && f.IsIdle();
        const GameFieldSettings& s = CGameField::GetSettings();
        switch (step) {
        case 0: // the board at rest, measured where the numbers will rise
            if (!quiet)
                return;
            for (NumberBox& b : boxes) {
                const velmo::core::point2f centre = Centre(f, f.GetModel().GetGrid().Index(b.x, b.y));
                const int digits = int(std::to_string(b.value != 0 ? b.value : combo).size());
                const float step_x = b.value != 0 ? s.score_digit_width : s.combo_emitter.next_digit_offset.x;
                // Score numbers stand centred over the cell; a combo's count
                // starts at the cell's centre.
                const float first = b.value != 0 ? centre.x - float(digits - 1) * step_x / 2.0f
                                                 : centre.x + s.combo_emitter.first_digit_offset.x;
                b.left = int(first - step_x / 2.0f) - 8;
                b.right = int(first + float(digits) * step_x - step_x / 2.0f) + 8;
                b.top = int(centre.y) - 48;
                b.bottom = int(centre.y) + 16;
            }
            w.probe = [this] { Measured(false); };
            step = 1;
            return;
        case 1: // the numbers start to rise
            if (w.probe)
                return;
            for (const NumberBox& b : boxes) {
                const std::int64_t cell = f.GetModel().GetGrid().Index(b.x, b.y);
                if (b.value != 0) {
                    f.ShowScoreLabel(std::uint64_t(cell), b.value);
                    continue;
                }
                // As a move of several lines shows its count.
                const velmo::core::point2f at = Centre(f, cell);
                const LabelEmitterDesc& d = s.combo_emitter;
                f.AddExplosion(d.alias, at.x + d.offset.x, at.y + d.offset.y, 0.0f);
                velmo::core::point2f p(at.x + d.first_digit_offset.x, at.y + d.first_digit_offset.y);
                for (const char digit : std::to_string(combo)) {
                    f.AddExplosion(s.match_digits[std::size_t(digit - '0')], p.x, p.y, 0.0f);
                    p.x += d.next_digit_offset.x;
                    p.y += d.next_digit_offset.y;
                }
            }
            shown_at = w.seconds;
            step = 2;
            return;
        case 2: // a third of a second on, the numbers well risen
            if (w.seconds < shown_at + 0.3f)
                return;
            w.shot_name = "board_score_digits.png";
            w.probe = [this] { Measured(true); };
            step = 3;
            return;
        case 3:
            if (w.probe)
                return;
            w.finished = true;
            return;
        }
    }
};

TEST(BoardWindow, RisingNumbersReadOverGemsPlatesLocksAndFreezes)
{
    std::shared_ptr<ScriptedWatcher> watcher;
    auto play = std::make_shared<NumbersPlay>();
    ASSERT_NO_FATAL_FAILURE(PlayBoard(watcher, play, 1, true));

    EXPECT_EQ(play->step, 3) << "the play reached its end";
    for (const NumberBox& b : play->boxes) {
        const int digits = int(std::to_string(b.value != 0 ? b.value : NumbersPlay::combo).size());
        // Each digit brings its dark outline, and bright core along it.
        EXPECT_GE(b.darkened, 50 * digits) << "the number over " << b.over << " has no dark outline to stand on";
        EXPECT_GE(b.bright_beside, 25 * digits)
            << "the number over " << b.over << " has no bright core against its outline";
    }
}

} // namespace
