// The plan build dialog and the shop's dialogs from the built package, in
// the real game's window under Xvfb.  Once the game has run its stages up
// to its menu, a watcher puts the dialogs on a stage of its own.  The plan dialog hosts
// each kind of mini-puzzle (jigsaw, cards, circles, move, search) from the
// catalogue's constructions; the real mouse plays each to its end with SDL
// events, then takes the plan with ID_OK.  Then each kind is solved by the
// dialog's solve button after a short wait.  Then every shop dialog opens,
// is shot and is left by its buttons.  Screenshots: puzzle_<kind>_start,
// puzzle_<kind>_solved, puzzle_<kind>_auto and shop_dialog_<name>.  The
// circles' start is read back along a line from the rings' centre to the
// right: a dark groove at the edge of each ring that turns with the picture
// lighter just inside it, and the gold pointer at the top of the fixed outer
// band (a square frame, without a rim of its own).
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "step_queue.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_label.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "scenes/puzzles/cards_puzzle.h"
#include "scenes/puzzles/circles_puzzle.h"
#include "scenes/puzzles/jigsaw_puzzle.h"
#include "scenes/puzzles/move_puzzle.h"
#include "scenes/puzzles/search_puzzle.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/game_complete_dialog.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/shop/shop_dialogs.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::core::point2f;
using velmo::test::GameWindow;
using velmo::test::PushButton;

// A construction of each puzzle kind: its epoch and its place in it.
struct KindCase {
    // Used both as the key part of each screenshot and record name ("puzzle_<kind>") and as the
    // string NextMove compares to choose how to play.
    const char* kind;
    // Written into the user record's epoch before SetConstruction runs, so the index is taken
    // within this epoch.
    std::uint64_t epoch;
    std::size_t index;
};
// Script walks this table twice in this order, first by mouse and then by the solve button, so
// each kind yields three shots. The test's count of 5 * 3 + 9 shots rests on these five entries.
const KindCase kinds[] = {
    {"jigsaw", 0, 0}, {"cards", 0, 1}, {"circles", 0, 2}, {"move", 0, 3}, {"search", 1, 3},
};

// The circles' ring radii as drawn: each ring lies between its radius and the next.
const float ring_radii[] = {140.0f, 105.0f, 70.0f, 35.0f, 0.0f};

// One record per run of the plan dialog, keyed "puzzle_<kind>_solved" or "puzzle_<kind>_auto".
// OpenPlan, the mouse player and TakePlan fill it in, and the test reads it back.
struct Played {
    // The plan dialog's result as read after its ID_OK click; it is cleared right after so the
    // next kind starts from none.
    int result = 0;
    // The change in GV_SCORE from just before the dialog opens to just after it has closed.
    int score_gained = 0;
    // Both flags are sampled after the ID_OK click, while the dialog is still closing.
    bool auto_solved = false;
    bool done = false;
    // Counts the moves NextMove queued; only the mouse play raises it, so the button runs keep
    // zero.
    int moves = 0;
    // How to play, shown as the puzzle starts and gone once it is done.
    bool info_at_start = false;
    // Starts true, the value the test rejects, so a record that TakePlan never reached fails
    // rather than passes.
    bool info_at_end = true;
    // The rounds-left counts shown in play, in order, and whether one
    // still shows once the puzzle is done.
    std::vector<std::string> rounds_seen;
    // Starts true for the same reason as info_at_end: only TakePlan's reading of the closed-out
    // label can clear it.
    bool rounds_at_end = true;
};

// True only when the dialog exists, holds a widget with that id and the widget is fully OPENED; an
// opening or closing widget counts as not shown.
bool IsShown(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, const char* id)
{
    const auto control = dialog ? dialog->FindWidget(id) : nullptr;
    return control && control->GetOpenState() == AWidget::OPENED;
}

// The text the dialog's label shows; empty when it is closed.
std::string Shown(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, const char* id)
{
    // The cast gives null when the widget is not a label, so a wrong id or kind reads as empty,
    // the same as a closed label.
    const auto label = dialog ? std::dynamic_pointer_cast<velmo::CGuiLabel>(dialog->FindWidget(id)) : nullptr;
    return label && label->GetOpenState() == AWidget::OPENED ? label->GetLabel().GetText() : std::string();
}

// Runs the game up to its menu, then plays the puzzles and the dialogs on
// the stage.
class ShopWatcher final : public velmo::test::StageWatcher {
public:
    // Script only queues the steps here; none of them run until the watcher is driven frame by
    // frame.
    explicit ShopWatcher(std::shared_ptr<CGame> game)
        : StageWatcher(game, VELMO_SCREENSHOT_DIR, 20000), game_(std::move(game))
    {
        Script();
    }

    // Keyed by screenshot base name, so "puzzle_jigsaw_solved" and "puzzle_jigsaw_auto" are
    // separate entries.
    std::map<std::string, Played> played;
    // The search puzzle's rounds, from the catalogue.
    std::int64_t search_stages = 0;
    // Keyed "<dialog name> <button id>", holding the dialog's GetResult right after that button
    // was clicked.
    std::map<std::string, int> results;
    // Set just before each fanfare closes; the right fanfare is shown second, so its value
    // overwrites the left one's.
    bool fanfare_animated = false;
    // Set only once the credits wait in ShowGameComplete has passed.
    bool credits_scrolled = false;

private:
    // The game stands still under the stage from its menu on.
    bool GameDone() const override { return game_->GetCurrentSceneId() == SCENE_MENU; }
    // Destroys the depot only when Script created it, so a depot the game already had is left in
    // place.
    void End() override
    {
        if (own_depot_)
            DestroyEpochsDepot();
    }
    // Clears the colour buffer to one fixed colour so the shots show nothing of the game behind
    // the stage.
    void DrawBackdrop() override { velmo::kernel_graphics->Clear(0xff203040, velmo::CLEAR_COLOR); }

    // ---------------------------------------------------------- mouse --
    // The pointer moved to p through SDL: done once the kernel's mouse stands there.
    void Warp(std::function<point2f()> where)
    {
        // The counter is shared rather than captured by value because the step is copied into
        // other queues by the mouse player, and each copy must keep counting on the same runs.
        auto frames = std::make_shared<int>(0);
        // A step returns true once it is finished; while it returns false it is run again, which
        // is what lets this step poll the kernel's mouse.
        into_->push_back([=] {
            // The target is computed when the step runs, not when it is queued, so widgets that
            // are laid out later are found where they are.
            const point2f p = where();
            const int x = static_cast<int>(std::lround(p.x));
            const int y = static_cast<int>(std::lround(p.y));
            // The warp is sent again every tenth run (runs 0, 10, 20, ...) in case an earlier one
            // was not delivered.
            if (*frames % 10 == 0)
                SDL_WarpMouseInWindow(GameWindow(), x, y);
            // After 300 runs the step reports a failure and still returns true, so the rest of the
            // script goes on instead of stalling.
            if (++*frames > 300) {
                ADD_FAILURE() << "the mouse never reached " << x << "," << y;
                return true;
            }
            // Because the count is raised before this check, the step can never finish on its
            // first run: a pointer that is already on the spot finishes on the second.
            return velmo::kernel_mouse->GetPosX() == x && velmo::kernel_mouse->GetPosY() == y && *frames > 1;
        });
    }
    // Presses or releases at the kernel mouse's current position, which is wherever the last Warp
    // left it, then waits 3 frames so the widgets see the event before the next step.
    void Button(bool down)
    {
        into_->push_back([=] {
            PushButton(down, velmo::kernel_mouse->GetPosX(), velmo::kernel_mouse->GetPosY());
            return true;
        });
        Wait(3);
    }
    // One full click: the pointer moves to the point, then a press and a release, each followed by
    // its own short wait.
    void Click(std::function<point2f()> where)
    {
        Warp(std::move(where));
        Button(true);
        Button(false);
    }
    // The dialog is passed as a function because it may only be created by an earlier step; it is
    // looked up when the click runs. A missing control is reported and the click goes to the
    // origin.
    void ClickControl(std::function<std::shared_ptr<velmo::CGuiDialogEx>()> dialog, const std::string& id)
    {
        Click([=] {
            const auto control = dialog() ? dialog()->FindWidget(id) : nullptr;
            if (!control) {
                ADD_FAILURE() << "no control " << id;
                return point2f(0.0f, 0.0f);
            }
            const velmo::core::rect2f r = control->GetRect();
            return point2f((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
        });
    }
    // --------------------------------------------------------- puzzles --
    template <class Kind>
    Kind* Puzzle() const
    {
        // Null when no plan is open or its puzzle is of another kind; NextMove calls it only for
        // the kind it was given.
        return plan_ ? dynamic_cast<Kind*>(plan_->GetPuzzle().get()) : nullptr;
    }

    // The next move of the player, as mouse steps; false when the puzzle
    // is not ready for one.
    bool NextMove(const std::string& kind, Played& record)
    {
        // Each branch queues the mouse steps of at most one move into into_ and returns true; it
        // returns false when the puzzle is busy or has nothing left to do, so the player will try
        // again later.
        if (kind == "jigsaw") {
            auto* p = Puzzle<CJigsawPuzzleWidget>();
            // A piece is still held from an earlier drag, so no new drag starts until it has been
            // let go.
            if (p->GetHeldItem() >= 0)
                return false;
            for (std::size_t i = 0; i < p->GetPieceCount(); ++i) {
                if (p->IsPiecePlaced(i))
                    continue;
                // The grip is the centre of the first unplaced piece's drawn bounds, not its
                // position point.
                const velmo::core::rect2f r = p->GetPieceSprite(i)->UpdateBoundRect();
                const point2f grip((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
                const point2f at = p->GetPieceSprite(i)->GetPosition();
                const point2f to = p->GetPieceDestination(i);
                // The grip moved by the same offset as the piece from where it is to its
                // destination, landing 3 px right and 2 px up of the exact spot. For a piece at
                // (100,100) gripped at (130,120) with its destination at (300,200), the drop is
                // (333,218).
                const point2f drop(to.x + grip.x - at.x + 3.0f, to.y + grip.y - at.y - 2.0f);
                Warp([=] { return grip; });
                Button(true);
                // A stop halfway along gives the drag a motion between press and release instead
                // of one jump.
                Warp([=] { return point2f((grip.x + drop.x) / 2.0f, (grip.y + drop.y) / 2.0f); });
                Warp([=] { return drop; });
                Button(false);
                Wait(30);
                ++record.moves;
                return true;
            }
            return false;
        }
        if (kind == "cards") {
            auto* p = Puzzle<CCardsPuzzleWidget>();
            // A selection is still showing, so the player waits until it clears.
            if (!p->GetSelection().empty())
                return false;
            // Picks the first face-down card that has a face-down partner with the same face and
            // turns both, so every pair it opens matches.
            for (std::size_t i = 0; i < p->GetCardCount(); ++i) {
                if (p->GetCardState(i) != CCardsPuzzleWidget::CARD_FACE_DOWN)
                    continue;
                for (std::size_t j = i + 1; j < p->GetCardCount(); ++j) {
                    if (p->GetCardState(j) != CCardsPuzzleWidget::CARD_FACE_DOWN || p->GetCardFace(j) != p->GetCardFace(i))
                        continue;
                    const point2f a = p->GetCardCentre(i);
                    const point2f b = p->GetCardCentre(j);
                    Click([=] { return a; });
                    Click([=] { return b; });
                    Wait(20);
                    ++record.moves;
                    return true;
                }
            }
            return false;
        }
        if (kind == "circles") {
            auto* p = Puzzle<CCirclesPuzzleWidget>();
            // No click while any ring is still turning.
            for (std::size_t r = 0; r < p->GetRingCount(); ++r)
                if (p->IsRingTurning(r))
                    return false;
            for (std::size_t r = 0; r < p->GetRingCount(); ++r) {
                // The first ring whose angle is not exactly zero gets one click.
                if (p->GetRingAngle(r) == 0.0f)
                    continue;
                // Ring r lies between ring_radii[r] and ring_radii[r + 1], so the click goes to
                // the middle of its band, straight to the right of the centre. For r = 1 that is
                // (105 + 70) / 2 = 87.5 px out.
                const float radius = (ring_radii[r] + ring_radii[r + 1]) / 2.0f;
                const point2f at(p->GetLeft() + p->GetWidth() / 2.0f + radius, p->GetTop() + p->GetHeight() / 2.0f);
                Click([=] { return at; });
                Wait(25);
                ++record.moves;
                return true;
            }
            return false;
        }
        if (kind == "move") {
            auto* p = Puzzle<CMovePuzzleWidget>();
            // No click while a piece is still moving.
            if (p->IsMoving())
                return false;
            const auto& cells = p->GetCells();
            // Finds the first cell whose piece_number differs from its own index, then clicks that
            // cell and then the cell at index piece_number.
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (cells[i].piece_number == i)
                    continue;
                const point2f a = p->GetCellCentre(i);
                const point2f b = p->GetCellCentre(cells[i].piece_number);
                Click([=] { return a; });
                Click([=] { return b; });
                Wait(40);
                ++record.moves;
                return true;
            }
            return false;
        }
        auto* p = Puzzle<CSearchPuzzleWidget>();
        // Acts only while the puzzle is waiting and shows at least two items; it clicks the first
        // two, each at the centre of its drawn bounds.
        if (p->GetSearchState() != CSearchPuzzleWidget::SEARCH_WAITING || p->GetCurrentItems().size() < 2)
            return false;
        const auto centre = [p](std::size_t item) {
            const velmo::core::rect2f& r = p->GetCurrentItems()[item].sprite->UpdateBoundRect();
            return point2f((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
        };
        const point2f a = centre(0);
        const point2f b = centre(1);
        Click([=] { return a; });
        Click([=] { return b; });
        Wait(20);
        ++record.moves;
        return true;
    }

    // Only queues steps. The epoch is set before SetConstruction so the index is read within it,
    // and the score is read before Open so TakePlan can take the difference.
    void OpenPlan(const KindCase& c, bool quick)
    {
        into_->push_back([=] {
            plan_ = quick ? quick_plan_ : slow_plan_;
            plan_->AttachToContainer(stage_.get());
            user_record->_i_epoch = c.epoch;
            plan_->SetConstruction(c.index);
            if (std::string(c.kind) == "search")
                search_stages = plan_->GetPuzzle()->GetDescription().stages;
            score_before_ = user_record->GetValue(GV_SCORE);
            plan_->Open();
            return true;
        });
        // The info page is sampled only after the dialog is fully open and 20 more frames have
        // passed.
        WaitFor([this] { return plan_->GetOpenState() == AWidget::OPENED; }, "the plan dialog opens");
        Wait(20);
        const std::string name = std::string("puzzle_") + c.kind + (quick ? "_auto" : "_solved");
        into_->push_back([=] {
            played[name].info_at_start = IsShown(plan_, "ID_INFO_PAGES");
            return true;
        });
    }

    // Waits for PUZZLE_DONE, not just a solved state, and for 12 more frames, so the shot shows
    // the finished puzzle.
    void TakePlan(const std::string& name)
    {
        WaitFor([this] { return plan_->GetPuzzle()->GetState() == PUZZLE_DONE; }, name + " is done");
        Wait(12);
        Shoot(name + ".png");
        ClickControl([this] { return std::static_pointer_cast<velmo::CGuiDialogEx>(plan_); }, "ID_OK");
        into_->push_back([=] {
            Played& record = played[name];
            // These are read after the ID_OK click but before Close, so they show the dialog as
            // the player leaves it.
            record.info_at_end = IsShown(plan_, "ID_INFO_PAGES");
            record.rounds_at_end = !Shown(plan_, "ID_ROUNDS_LEFT").empty();
            record.done = plan_->GetPuzzle()->GetState() == PUZZLE_DONE;
            record.auto_solved = plan_->GetPuzzle()->IsAutoSolved();
            record.result = plan_->GetResult();
            // The same two dialog objects serve all five kinds, so the result is cleared to keep
            // one run's result out of the next.
            plan_->ClearResult();
            plan_->Close();
            return true;
        });
        WaitFor([this] { return plan_->GetOpenState() == AWidget::CLOSED; }, name + ": the dialog closes");
        into_->push_back([=] {
            // The score is read only after the dialog has fully closed, so anything added on the
            // way out is counted.
            played[name].score_gained = user_record->GetValue(GV_SCORE) - score_before_;
            // Detached so the next OpenPlan can attach the same or the other dialog to the stage
            // again.
            plan_->DetachFromContainer();
            return true;
        });
    }

    // The rings' centre in the window.
    point2f RingsCentre() const
    {
        // The centre of the puzzle widget's rectangle; the origin when the puzzle is not the
        // circles.
        const auto* p = Puzzle<CCirclesPuzzleWidget>();
        return p ? point2f(p->GetLeft() + p->GetWidth() / 2.0f, p->GetTop() + p->GetHeight() / 2.0f)
                 : point2f(0.0f, 0.0f);
    }

    void PlayByMouse(const KindCase& c)
    {
        const std::string kind = c.kind;
        const std::string name = std::string("puzzle_") + kind;
        OpenPlan(c, false);
        if (kind == "circles") {
            // Runs as a step because the rings' centre is only known once the dialog is open.
            Do([this, name] {
                const point2f centre = RingsCentre();
                const auto at = [centre](float dx, float dy) {
                    return velmo::test::ScreenPoint(static_cast<int>(std::lround(centre.x + dx)),
                                                    static_cast<int>(std::lround(centre.y + dy)));
                };
                // The pointer probe sits 6 px below the top of the outer band, at (0, 6 - 140) =
                // (0, -134) from the centre.
                Probes probes{{"pointer", at(0.0f, 6.0f - ring_radii[0])}};
                // One probe for each pixel from the centre out to 2 px past the outer radius, dx =
                // 0 to 142. The test reads them back as "<shot> x <dx>".
                for (int dx = 0; dx <= static_cast<int>(ring_radii[0]) + 2; ++dx)
                    probes["x " + std::to_string(dx)] = at(static_cast<float>(dx), 0.0f);
                TakeShot(name + "_start.png", probes);
            });
            Wait(2);
        } else {
            Shoot(name + "_start.png");
        }
        // Each move puts its mouse steps, then the player again, before the rest.
        auto player = std::make_shared<Step>();
        players_.push_back(player);
        const std::weak_ptr<Step> self = player;
        *player = [=] {
            std::vector<std::string>& seen = played[name + "_solved"].rounds_seen;
            const std::string rounds = Shown(plan_, "ID_ROUNDS_LEFT");
            if (!rounds.empty() && (seen.empty() || seen.back() != rounds))
                seen.push_back(rounds);
            // It stops at PUZZLE_SOLVED or later; TakePlan then waits on its own for PUZZLE_DONE.
            if (plan_->GetPuzzle()->GetState() >= PUZZLE_SOLVED)
                return true;
            std::deque<Step> move;
            into_ = &move;
            const bool moved = NextMove(kind, played[name + "_solved"]);
            // into_ is pointed back at steps_ before any return, so later queueing goes to the
            // main queue again.
            into_ = &steps_;
            // Returning false keeps this copy of the player at the head of the queue, to try again
            // on a later run.
            if (!moved)
                return false;
            move.push_back(*self.lock());
            steps_.insert(steps_.begin(), move.begin(), move.end());
            return true;
        };
        into_->push_back(*player);
        TakePlan(name + "_solved");
    }

    // Uses the quick dialog, whose skip_time is 1, then waits until the solve button is fully open
    // before clicking it.
    void SolveByButton(const KindCase& c)
    {
        const std::string name = std::string("puzzle_") + c.kind + "_auto";
        OpenPlan(c, true);
        WaitFor([this] { return plan_->FindWidget("ID_SOLVE_MINIGAME")->GetOpenState() == AWidget::OPENED; },
                name + ": the solve button is offered");
        ClickControl([this] { return std::static_pointer_cast<velmo::CGuiDialogEx>(plan_); }, "ID_SOLVE_MINIGAME");
        TakePlan(name);
    }

    // ---------------------------------------------------------- dialogs --
    void Show(const std::string& name, std::function<std::shared_ptr<velmo::CGuiDialogEx>()> make,
              const std::vector<std::string>& clicks)
    {
        // The dialog pointer is held through a shared cell because make() only runs in the first
        // step; the later steps all see the dialog it made.
        auto dialog = std::make_shared<std::shared_ptr<velmo::CGuiDialogEx>>();
        into_->push_back([=] {
            *dialog = make();
            (*dialog)->AttachToContainer(stage_.get());
            (*dialog)->Open();
            return true;
        });
        WaitFor([dialog] { return (*dialog)->GetOpenState() == AWidget::OPENED; }, name + " opens");
        Wait(20);
        Shoot("shop_dialog_" + name + ".png");
        // Each click is followed by reading and clearing the result, so every button gets its own
        // entry in results.
        for (const std::string& id : clicks) {
            ClickControl([dialog] { return *dialog; }, id);
            into_->push_back([=] {
                results[name + " " + id] = (*dialog)->GetResult();
                (*dialog)->ClearResult();
                return true;
            });
        }
        into_->push_back([=] {
            // The fanfare's animation is checked before Close so the reading comes from the dialog
            // as it was shown.
            if (auto fanfare = std::dynamic_pointer_cast<CFanfareDialog>(*dialog))
                fanfare_animated = fanfare->IsAnimationStarted();
            (*dialog)->Close();
            return true;
        });
        WaitFor([dialog] { return (*dialog)->GetOpenState() == AWidget::CLOSED; }, name + " closes");
        into_->push_back([=] {
            (*dialog)->DetachFromContainer();
            return true;
        });
    }

    // ID_OK is clicked twice: the first starts the cross, which is shot 30 frames into STAGE_FADE;
    // the second comes after the credits have scrolled more than 220 px either way.
    void ShowGameComplete()
    {
        auto dialog = std::make_shared<std::shared_ptr<CGameCompleteDialog>>();
        const auto as_dialog = [dialog] { return std::static_pointer_cast<velmo::CGuiDialogEx>(*dialog); };
        into_->push_back([=] {
            *dialog = std::make_shared<CGameCompleteDialog>(Element("GameCompleteDialog"));
            (*dialog)->AttachToContainer(stage_.get());
            (*dialog)->Open();
            return true;
        });
        WaitFor([dialog] { return (*dialog)->GetOpenState() == AWidget::OPENED; }, "game complete opens");
        Wait(10);
        Shoot("shop_dialog_game_complete.png");
        ClickControl(as_dialog, "ID_OK");
        WaitFor([dialog] { return (*dialog)->GetCrossStage() == CGameCompleteDialog::STAGE_FADE; }, "the cross starts");
        Wait(30);
        Shoot("shop_dialog_game_complete_cross.png");
        WaitFor([dialog] { return !(*dialog)->IsCrossing(); }, "the cross ends");
        WaitFor([dialog] { return std::fabs((*dialog)->GetScroller().GetDistance()) > 220.0f; }, "the credits scroll",
                6000);
        into_->push_back([=] {
            credits_scrolled = true;
            return true;
        });
        Shoot("shop_dialog_credits.png");
        ClickControl(as_dialog, "ID_OK");
        into_->push_back([=] {
            results["game_complete ID_OK"] = (*dialog)->GetResult();
            (*dialog)->CloseImmediately();
            (*dialog)->DetachFromContainer();
            return true;
        });
    }

    // Reads from the node that Script's first step loads, so it can only be called from steps that
    // run after that one.
    velmo::CXmlNode Element(const std::string& name) const { return dialogs_.SelectNode(name.c_str()); }

    // The first step sets up the depot, the game mode and both plan dialogs. Then every kind is
    // played by mouse, then every kind is solved by the button, then the shop dialogs are shown in
    // turn.
    void Script()
    {
        into_->push_back([this] {
            if (!epochs_depot.exists()) {
                CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
                own_depot_ = true;
            }
            user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
            const velmo::CXmlFile layout("Settings/Scenes/Shop/shop.xml", false);
            dialogs_ = layout.SelectNode("Shop/Dialogs");
            slow_plan_ = std::make_shared<CPlanBuildDialog>(Element("PlanBuildDialog"), nullptr);
            // A copy that offers its solve button after a second.
            const velmo::CXmlFile quick("Settings/Scenes/Shop/shop.xml", false);
            velmo::CXmlNode quick_node = quick.SelectNode("Shop/Dialogs/PlanBuildDialog");
            quick_node.SetString("skip_time", "1");
            quick_plan_ = std::make_shared<CPlanBuildDialog>(quick_node, nullptr);
            return true;
        });
        for (const KindCase& c : kinds)
            PlayByMouse(c);
        for (const KindCase& c : kinds)
            SolveByButton(c);
        Show("left_fanfare", [this] { return std::make_shared<CFanfareDialog>(Element("LeftFanfareDialog")); }, {});
        Show("right_fanfare", [this] { return std::make_shared<CFanfareDialog>(Element("RightFanfareDialog")); }, {});
        Show("epoch_complete", [this] { return std::make_shared<CEpochCompleteDialog>(Element("EpochCompleteDialog")); },
             {"ID_OK"});
        Show("shop_complete", [this] { return std::make_shared<CShopCompleteDialog>(Element("ShopCompleteDialog")); },
             {"ID_OK"});
        Show("build_warning", [this] { return std::make_shared<CBuildWarningDialog>(Element("BuildWarningDialog")); },
             {"ID_YES", "ID_NO"});
        Show("game_fail", [this] { return std::make_shared<CGameFailDialog>(Element("GameFailDialog"), nullptr); },
             {"ID_OK"});
        ShowGameComplete();
    }

    std::shared_ptr<CGame> game_;
    bool own_depot_ = false;
    // Keeps every player Step alive, so the weak pointer each one holds can still be locked when
    // it queues a copy of itself.
    std::vector<std::shared_ptr<Step>> players_;
    velmo::CXmlNode dialogs_;
    std::shared_ptr<CPlanBuildDialog> slow_plan_;
    std::shared_ptr<CPlanBuildDialog> quick_plan_;
    // The dialog currently in use, either slow_plan_ or quick_plan_, as chosen by OpenPlan.
    std::shared_ptr<CPlanBuildDialog> plan_;
    int score_before_ = 0;
};

TEST(ShopWindow, EachPuzzleIsPlayedByMouseInThePlanDialogAndEachShopDialogShows)
{
    RealGameRun run;
    std::shared_ptr<ShopWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));
    // Without reaching its end, the records are incomplete, so the rest is not checked.
    ASSERT_TRUE(watcher->reached_end);

    for (const KindCase& c : kinds) {
        const std::string name = std::string("puzzle_") + c.kind;
        const Played& mouse = watcher->played[name + "_solved"];
        EXPECT_TRUE(mouse.done) << name << " was played to its end by the mouse";
        EXPECT_GT(mouse.moves, 0) << name;
        EXPECT_FALSE(mouse.auto_solved) << name;
        EXPECT_EQ(mouse.result, CPlanBuildDialog::RESULT_PLAN_WON) << name;
        EXPECT_GT(mouse.score_gained, 0) << name << ": a puzzle solved by the player adds its score";
        const Played& button = watcher->played[name + "_auto"];
        EXPECT_TRUE(button.done) << name << " solved by the button";
        EXPECT_TRUE(button.auto_solved) << name;
        EXPECT_EQ(button.result, CPlanBuildDialog::RESULT_PLAN_WON) << name;
        EXPECT_EQ(button.score_gained, 0) << name << ": a solved-for-you puzzle gives no score";
        for (const Played* record : {&mouse, &button}) {
            EXPECT_TRUE(record->info_at_start) << name << ": how to play shows as the puzzle starts";
            EXPECT_FALSE(record->info_at_end) << name << ": how to play is gone once the puzzle is solved";
            EXPECT_FALSE(record->rounds_at_end) << name << ": no rounds left once solved";
        }
        // Only the search is played in rounds: it counts them down to the last.
        std::vector<std::string> expected_rounds;
        // Only the search puzzle should show a label, counting down from search_stages to 1 with
        // no repeats. With 3 stages, the counts seen are "...3", "...2", "...1"; every other kind
        // should show none.
        if (std::string(c.kind) == "search")
            for (std::int64_t left = watcher->search_stages; left >= 1; --left)
                expected_rounds.push_back("Pairs left to find: " + std::to_string(left));
        EXPECT_EQ(mouse.rounds_seen, expected_rounds) << name;
    }
    // The rings read apart and show where home is.
    const auto probe = [&watcher](const std::string& what) {
        return watcher->pixels["puzzle_circles_start.png " + what];
    };
    const velmo::test::Rgb pointer = probe("pointer");
    EXPECT_TRUE(pointer.r > 180 && pointer.g > 120 && pointer.b < 140) << "the outer ring's gold pointer at its top: "
                                                                       << velmo::test::Text(pointer);
    // Along the line to the right of the centre (brightness is the sum of
    // the channels): the darkest pixel at each ring's edge, and the light lip
    // just inside it.  The lip, not the picture, is what must stand out: the
    // rings start at a random turn, so the picture there may be dark.
    const auto brightness = [&probe](int dx) { return velmo::test::Brightness(probe("x " + std::to_string(dx))); };
    // Ring 0 is the fixed frame: square, its edge no rim.
    for (std::size_t r = 1; r + 1 < std::size(ring_radii); ++r) {
        const int edge = static_cast<int>(ring_radii[r]);
        // The groove starts at 765, the largest sum of three 8-bit channels, and takes the darkest
        // pixel from 5 px inside the edge to 1 px outside. For edge 105 that is dx 100 to 106.
        int groove = 765;
        for (int dx = edge - 5; dx <= edge + 1; ++dx)
            groove = std::min(groove, brightness(dx));
        int lip = 0;
        // The lip takes the lightest pixel from 7 to 2 px inside the edge; for edge 105 that is dx
        // 98 to 103.
        for (int dx = edge - 7; dx <= edge - 2; ++dx)
            lip = std::max(lip, brightness(dx));
        EXPECT_LT(groove, 270) << "ring " << r << " is rimmed by a dark groove";
        EXPECT_GT(lip - groove, 250) << "ring " << r << "'s light lip stands out from its groove";
    }
    EXPECT_TRUE(watcher->fanfare_animated);
    EXPECT_TRUE(watcher->credits_scrolled);
    const std::map<std::string, int> expected = {
        {"epoch_complete ID_OK", 2}, {"shop_complete ID_OK", 2}, {"build_warning ID_YES", 2},
        {"build_warning ID_NO", 3},  {"game_fail ID_OK", 2},     {"game_complete ID_OK", 2},
    };
    // A click that was never recorded reads as 0 through operator[], so it fails here.
    for (const auto& [click, result] : expected)
        EXPECT_EQ(watcher->results[click], result) << click;
    for (const std::string& shot : watcher->shots)
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / shot)) << shot;
    // 3 shots for each of the five kinds, plus 6 dialog shots from Show and 3 from
    // ShowGameComplete (its dialog, the cross and the credits).
    EXPECT_EQ(watcher->shots.size(), 5u * 3u + 9u);
}

} // namespace
