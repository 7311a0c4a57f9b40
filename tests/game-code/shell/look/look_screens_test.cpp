// The game's look measured on its main screens, in the real game's window
// under Xvfb on the built package, with real mouse and key events.  A new
// player at the start of the campaign walks from the main menu through the
// epoch page into the first level, on the smallest board the shipped levels
// use, reads its first hint, pauses it once (the pause lies over the level:
// its board and panels stay, its chips hidden), wins it (the developer key
// F9), takes the result and goes on to the shop and from there to the city.
// A player in the third epoch, made on a first start and met again on the
// next, is walked in three parts, each a test of its own that stays within
// about a minute: the menu, the trophy room (some trophies earned, most not),
// the tourney's bonus chooser (the bonuses on offer not taken yet) and the
// epoch page; the first level of the largest board, its frozen gems seen
// through their ice, lost once (the offer of extra time, a life lost); that
// level won, its result, a plan's puzzle solved (only OK left to take it),
// the shop and the city.  A player whose first epoch stands built wins a level and
// the shop celebrates the epoch: the fireworks over the whole city, the page
// that says the epoch is complete, the epoch page with the next epoch lit,
// and the shop of the second epoch.  A player of the blitz with a run at
// Easy in progress opens the blitz menu (the current cup lit by its glow,
// the tables turned to their scores) and picks the run up again: the
// question comes over the menu, whose tables hold as they stood.
//
// The pictures behind the epoch pages and the celebration reach the
// window's bottom edge; the menu's city is raised above its bottom panel so
// the pier on the shore shows, and so is the shop's in the first two epochs;
// the level's bonus panel shows each slot drawn, the bonuses not yet got as
// empty sockets.  Each screen leaves look_<set>_<screen>.png in
// screenshots/, and every text the player reads there is measured in the
// window's pixels: its letters stand out from their ground (4.5 : 1), lie
// whole inside their box, their dialog's frame and the window, and are drawn
// at least 14 px high.  The walks wait for the game's states and count the
// game's frames, never the wall clock: on a loaded machine a walk takes
// longer, it does not race.
#include "../../menu/menu_watcher.h"
#include "../../text_legibility.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "objects/xml.h"
#include "scenes/city/city_scene.h"
#include "controls/gui_trophy.h"
#include "controls/info_dialog.h"
#include "scenes/city/common_city.h"
#include "scenes/city/construction.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/trophy_room_dialog.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "scenes/puzzles/puzzle_widget.h"
#include "scenes/shop/plan_build_dialog.h"
#include "scenes/game/gamefield/chips_field.h"
#include "scenes/game/gamefield/tiles_field.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/shop/epochs_depot.h"
#include "controls/fireworks.h"
#include "controls/screen_fader.h"
#include "scenes/shop/bottom_shop_panel.h"
#include "scenes/shop/shop_dialogs.h"
#include "scenes/shop/shop_scene.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::AWidgetContainer;
using velmo::test::TextBox;
using State = CMenuScene::MenuState;

// The smallest line of glyphs a player is asked to read.
constexpr float least_text_height = 14.0f;

// What one text showed on one screen.
struct Reading {
    std::string shot;
    std::string id;
    std::string text;
    double contrast = 0.0;
    float height = 0.0f;
    // Empty when whole; else what cuts it.
    std::string cut;
};

// Where the player's eyes are: the modal dialog over the scene (and the
// modal one over that), else the whole scene.
AWidgetContainer& ReadableRoot(AWidgetContainer& scene)
{
    AWidgetContainer* root = &scene;
    while (auto* modal = dynamic_cast<AWidgetContainer*>(root->GetModalWidget()))
        root = modal;
    return *root;
}

// The frame of the dialog the text stands in: the open "frame" control of
// its nearest container that has one; none for a text without.
std::optional<velmo::core::rect2f> FrameOf(const AWidget& text)
{
    for (AWidgetContainer* up = text.GetParent(); up != nullptr; up = up->GetParent())
        if (const auto frame = up->FindWidget("frame"); frame && frame->GetOpenState() == AWidget::OPENED)
            return frame->GetRect();
    return std::nullopt;
}

// Every text of the screen the window shows now, measured.
std::vector<Reading> ReadScreen(CGame& game, const std::string& shot)
{
    std::vector<Reading> out;
    const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
    const int height = velmo::kernel_window->GetHeight(velmo::WS_CURRENT);
    const velmo::core::rect2f window(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    std::vector<TextBox> texts = velmo::test::TextBoxes(ReadableRoot(*game.GetCurrentScene()));
    // The city's "click to continue", drawn by the scene itself.
    if (auto* city = dynamic_cast<CCityScene*>(game.GetCurrentScene().get());
        city && city->GetHintLabel() && city->GetHintLabel()->IsVisible())
        velmo::test::AddText(texts, nullptr, "city hint", city->GetHintLabel().get(),
                             velmo::test::BoundOf(*city->GetHintLabel()));
    for (const TextBox& text : texts) {
        Reading r{shot, text.id, text.text, 0.0, text.height, {}};
        r.contrast = velmo::test::WindowContrast(text.letters, width, height);
        // A line's glyph cells may reach a pixel past a box that fits them.
        if (!velmo::test::Inside(text.letters, text.box, 2.0f))
            r.cut += " its box " + velmo::test::Text(text.box);
        const auto frame = text.control ? FrameOf(*text.control) : std::nullopt;
        if (frame && !velmo::test::Inside(text.letters, *frame))
            r.cut += " its frame " + velmo::test::Text(*frame);
        if (!velmo::test::Inside(text.letters, window))
            r.cut += " the window";
        if (!r.cut.empty())
            r.cut = "letters " + velmo::test::Text(text.letters) + " cut by" + r.cut;
        out.push_back(std::move(r));
    }
    return out;
}

// The menu watcher with the developer keys on (F9 wins a level).
class LookWatcher final : public MenuWatcher {
public:
    explicit LookWatcher(std::shared_ptr<CGame> game) : MenuWatcher(std::move(game)) {}

    void ProcessInput(float dt) override
    {
        if (!cheats_on_)
            cheats_on_ = SwitchCheatsOn();
        MenuWatcher::ProcessInput(dt);
    }

private:
    bool cheats_on_ = false;
};

void RunLook(RealGameRun& run, std::shared_ptr<LookWatcher>& watcher, std::function<void(MenuWatcher&)> script)
{
    MenuWatcher::next_script = std::move(script);
    run.Run(watcher, true);
    MenuWatcher::next_script = nullptr;
    ASSERT_TRUE(watcher && watcher->reached_menu) << "the menu never showed";
}

template <class Widget>
bool IsOpen(const std::shared_ptr<Widget>& widget)
{
    return widget && widget->GetOpenState() == AWidget::OPENED;
}

using BoardSize = std::pair<int, int>; // columns, rows

// The board sizes of the adventure's levels, smallest (fewest cells) first:
// for each size, the first level that has it.
std::vector<std::pair<BoardSize, std::uint64_t>> BoardSizes()
{
    std::map<BoardSize, std::uint64_t> first;
    const std::uint64_t count = common_depot->GetLevelRange(GAME_MODE_ADVENTURE);
    for (std::uint64_t level = count; level >= 1; --level) {
        velmo::CXmlFile file(common_depot->GetLevelFileName(level, GAME_MODE_ADVENTURE).c_str(), false);
        const velmo::CXmlNode field = file.SelectNode("/Level/Field");
        first[{field.GetInt("width", 0), field.GetInt("height", 0)}] = level;
    }
    std::vector<std::pair<BoardSize, std::uint64_t>> sizes(first.begin(), first.end());
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
        return a.first.first * a.first.second < b.first.first * b.first.second;
    });
    return sizes;
}

std::string SizeName(const BoardSize& size)
{
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

// What a walk saw.
struct Walk {
    std::string set;
    std::vector<std::string> shots;
    std::vector<Reading> readings;
    std::vector<std::pair<BoardSize, std::uint64_t>> sizes;
    BoardSize board{0, 0};
    // What the screens showed beyond their texts, by what it is, and what
    // was measured for it.
    std::map<std::string, bool> seen;
    std::map<std::string, std::string> measured;
};

// Measures the screen as it is shot, `settle_frames` on (and, with `when`,
// in the first frame after which `when` holds); `also` looks at it further.
void Look(MenuWatcher& w, Walk& walk, const std::string& screen, int settle_frames = 20,
          std::function<void()> also = nullptr, MenuWatcher::Step when = nullptr)
{
    w.Wait(settle_frames);
    const std::string shot = "look_" + walk.set + "_" + screen + ".png";
    w.Shoot(
        shot,
        [&w, &walk, also](const std::string& name) {
            walk.shots.push_back(name);
            const std::vector<Reading> read = ReadScreen(w.Game(), name);
            walk.readings.insert(walk.readings.end(), read.begin(), read.end());
            if (also)
                also();
        },
        std::move(when));
}

// How many rows at the window's bottom are black, read from the frame just
// drawn: a row is black when nearly all its pixels are (a spark of the
// fireworks does not light it).  0 where the picture reaches the edge.
int BlackRowsAtBottom()
{
    constexpr int band = 240;
    const int width = velmo::kernel_window->GetWidth(velmo::WS_CURRENT);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * band * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL's rows run from the bottom.
    glReadPixels(0, 0, width, band, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    int rows = 0;
    for (int row = 0; row < band; ++row, ++rows) {
        const unsigned char* p = pixels.data() + static_cast<std::size_t>(row) * width * 3;
        int dark = 0;
        for (int x = 0; x < width; ++x, p += 3)
            dark += p[0] + p[1] + p[2] < 24 ? 1 : 0;
        if (dark * 100 < width * 95)
            break;
    }
    return rows;
}

// The picture behind the screen reaches the window's bottom edge.
void LookAtBottomEdge(Walk& walk, const std::string& screen)
{
    const int rows = BlackRowsAtBottom();
    const std::string what = "the " + screen + " reaches the window's bottom";
    walk.seen[what] = rows == 0;
    walk.measured[what] = std::to_string(rows) + " black rows at the bottom";
}

// The pier on the shore (the city's lowest construction) stands above the
// top of `panel`, the bottom panel of the scene that shows the city.
void LookAtPier(MenuWatcher& w, Walk& walk, const std::string& what, const velmo::core::rect2f& panel)
{
    const auto& city = w.Game().GetCommonCity();
    const auto& constructions = city ? city->GetConstructions() : nullptr;
    const CConstruction* pier = constructions ? constructions->FindConstruction("pier") : nullptr;
    walk.seen[what] = pier != nullptr && pier->GetRect().bottom <= panel.top + 1.0f;
    walk.measured[what] = pier != nullptr ? "the pier " + velmo::test::Text(pier->GetRect()) + ", the panel " +
                                                velmo::test::Text(panel)
                                          : "no pier";
}

// How much the window's brightness varies over the box: 0 for a plain fill,
// more where something is drawn in it (a sample every 4 pixels).
int Spread(const velmo::core::rect2f& box)
{
    int least = 255;
    int most = 0;
    for (float y = box.top + 2.0f; y < box.bottom - 1.0f; y += 4.0f)
        for (float x = box.left + 2.0f; x < box.right - 1.0f; x += 4.0f) {
            const velmo::test::Rgb pixel = velmo::test::WindowPixel(static_cast<int>(x), static_cast<int>(y));
            const int b = velmo::test::Brightness(pixel);
            least = std::min(least, b);
            most = std::max(most, b);
        }
    return most - least;
}

// The level's bonus panel as the level shows it: open, and each of its
// slots drawn, either with its bonus or as the empty socket of a bonus not
// got yet; the sockets are told apart from the slots that hold a bonus.
void LookAtBonusPanel(MenuWatcher& w, Walk& walk)
{
    const CGameScene& scene = w.Scene<CGameScene>();
    const auto& panel = scene.GetBonusPanel();
    walk.seen["the bonus panel is open"] = IsOpen(panel);
    if (!panel)
        return;
    int slots = 0;
    int drawn = 0;
    int sockets = 0;
    for (int i = 1; i <= 8; ++i) {
        char empty[16];
        char back[16];
        std::snprintf(empty, sizeof empty, "empty_%02d", i);
        std::snprintf(back, sizeof back, "ID_BACK_%02d", i);
        const auto socket = panel->FindWidget(empty);
        const auto slot = panel->FindWidget(back);
        if (!socket || !slot)
            continue;
        ++slots;
        const bool has = IsOpen(slot);
        sockets += has ? 0 : 1;
        drawn += Spread((has ? slot : socket)->GetRect()) > 24 ? 1 : 0;
    }
    walk.seen["the bonus panel has its eight slots"] = slots == 8;
    walk.seen["every bonus slot is drawn"] = drawn == slots;
    walk.seen["the bonuses not got yet show as empty sockets"] = sockets > 0;
}

// The main menu at rest, its hints (new modes, a new player's welcome) read
// and closed by their OK.
void MainMenu(MenuWatcher& w)
{
    w.Then("the main menu", [&w] {
        CMenuScene& menu = w.Menu();
        if (menu.IsFlowRunning())
            return false;
        if (menu.GetState() == State::STATE_HINT) {
            w.First([&w] {
                w.Click([&w] { return w.Menu().GetHintDialog().get(); }, "ID_OK");
                w.Then("the hint closes", [&w] { return w.Menu().GetState() != State::STATE_HINT; });
            });
            return false;
        }
        return menu.GetState() == State::STATE_MAIN;
    });
}

// From the main menu's PLAY to the level in play, the intro skipped when it
// comes; the epoch selector on the way, looked at when asked (its picture
// reaches the window's edges).
void IntoLevel(MenuWatcher& w, Walk& walk, bool first_hint, bool look_at_epochs = true)
{
    w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_PLAY");
    w.Then("the epoch selector", [&w] {
        if (IsOpen(w.Game().GetCommonDialogs()->GetIntroDialog())) {
            velmo::test::PushKey(SDL_SCANCODE_ESCAPE, true);
            velmo::test::PushKey(SDL_SCANCODE_ESCAPE, false);
            return false;
        }
        return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_EPOCHS;
    });
    if (look_at_epochs)
        Look(w, walk, "epochs", 60, [&walk] { LookAtBottomEdge(walk, "epoch page"); });
    w.Click([&w] { return w.Game().GetCommonDialogs()->GetEpochSelector().get(); }, "ID_PLAY");
    w.In(SCENE_GAME);
    w.Then("the level", [&w, &walk] {
        const CGameScene& scene = w.Scene<CGameScene>();
        if (scene.GetFlow().IsRunning() || !scene.GetField())
            return false;
        const CellGrid& grid = scene.GetField()->GetModel().GetGrid();
        walk.board = {grid.width, grid.height};
        return scene.GetState() == GAME_STATE_PLAYING || ShownLevelHint(scene);
    });
    if (first_hint) {
        w.Then("the first hint", [&w] { return ShownLevelHint(w.Scene<CGameScene>()) != nullptr; });
        Look(w, walk, "level_hint");
    }
    w.CloseLevelHints();
}

// A hint the level shows in play (a new gem, a new bonus) read and closed
// by its continue button before the step goes on; false while none is up.
bool CloseShownHint(MenuWatcher& w)
{
    const auto hint = ShownLevelHint(w.Scene<CGameScene>());
    if (!hint)
        return false;
    w.First([&w, hint] {
        w.Click([hint] { return hint.get(); }, HintContinueId(*hint));
        w.Then("the hint closes", [&w] { return !ShownLevelHint(w.Scene<CGameScene>()); });
    });
    return true;
}

// The developer key PAGE DOWN takes 20 s off the clock until it runs out:
// the offer of extra time for goods comes and is declined, a life is lost
// and its notice goes at a click, and the level starts again.
void LoseTheLevel(MenuWatcher& w, Walk& walk)
{
    const auto dialog = [&w](const char* name) { return w.Scene<CGameScene>().GetModeDialog(name); };
    auto frames = std::make_shared<int>(0);
    w.Then("the clock runs out", [&w, dialog, frames] {
        if (IsOpen(dialog("AdventureBuyExtraTimeDialog"))) {
            velmo::test::PushKey(SDL_SCANCODE_PAGEDOWN, false);
            return true;
        }
        if (CloseShownHint(w))
            return false;
        const int phase = (*frames)++ % 4;
        if (phase == 0 && w.Scene<CGameScene>().GetState() == GAME_STATE_PLAYING)
            velmo::test::PushKey(SDL_SCANCODE_PAGEDOWN, true);
        else if (phase == 2)
            velmo::test::PushKey(SDL_SCANCODE_PAGEDOWN, false);
        return false;
    });
    Look(w, walk, "extra_time");
    w.Click([dialog] { return dialog("AdventureBuyExtraTimeDialog").get(); }, "ID_CANCEL");
    w.Then("the lives left", [dialog] { return IsOpen(dialog("AdventureLivesLeftDialog")); });
    Look(w, walk, "lives_left");
    w.ClickAt(60, 700);
    w.Then("the level again", [&w] {
        const CGameScene& scene = w.Scene<CGameScene>();
        return !scene.GetFlow().IsRunning() && (scene.GetState() == GAME_STATE_PLAYING || ShownLevelHint(scene));
    });
    w.CloseLevelHints();
}

// Escape in play opens the pause over the level: the board and the panels
// stay under it with the chips hidden (the clock stands still); its back
// button returns to play with the chips.
void PauseAndResume(MenuWatcher& w, Walk& walk)
{
    w.Then("play, to pause", [&w] {
        if (CloseShownHint(w))
            return false;
        const CGameScene& scene = w.Scene<CGameScene>();
        return !scene.GetFlow().IsRunning() && scene.GetState() == GAME_STATE_PLAYING;
    });
    w.Key(SDL_SCANCODE_ESCAPE);
    w.Then("the pause", [&w] {
        return w.Scene<CGameScene>().GetState() == GAME_STATE_PAUSE &&
               IsOpen(w.Game().GetCommonDialogs()->GetPauseDialog());
    });
    Look(w, walk, "pause", 30, [&w, &walk] {
        const CGameScene& scene = w.Scene<CGameScene>();
        walk.seen["the board stays under the pause"] = IsOpen(scene.GetField());
        walk.seen["its chips are hidden in the pause"] = scene.GetField()->AreChipsHidden();
        walk.seen["the panels stay under the pause"] =
            IsOpen(scene.GetTimePanel()) && IsOpen(scene.GetBonusPanel());
        // The bonus panel beside the dialog is drawn, not a plain blur.
        const velmo::core::rect2f panel = scene.GetBonusPanel()->GetWidget("frame")->GetRect();
        const int spread = Spread({panel.left, panel.top, std::min(panel.right, 260.0f), panel.bottom});
        walk.seen["the level shows beside the pause"] = spread > 60;
        walk.measured["the level shows beside the pause"] = "brightness spread " + std::to_string(spread) + " over " +
                                                            velmo::test::Text(panel);
    });
    w.Click([&w] { return w.Game().GetCommonDialogs()->GetPauseDialog().get(); }, "ID_BACK");
    w.Then("play again", [&w] {
        const CGameScene& scene = w.Scene<CGameScene>();
        return !scene.GetFlow().IsRunning() && scene.GetState() == GAME_STATE_PLAYING &&
               !scene.GetField()->AreChipsHidden();
    });
}

// The window's pixels of the 32 x 32 box around a point, as one list of
// channels.
std::vector<double> BoxChannels(const velmo::core::point2f& centre)
{
    std::vector<double> out;
    for (int y = -16; y < 16; ++y)
        for (int x = -16; x < 16; ++x) {
            const velmo::test::Rgb p = velmo::test::WindowPixel(int(centre.x) + x, int(centre.y) + y);
            out.insert(out.end(), {double(p.r), double(p.g), double(p.b)});
        }
    return out;
}

// How alike two pictures are, -1 to 1 (their correlation).
double Likeness(const std::vector<double>& a, const std::vector<double>& b)
{
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The frozen cells of the level in play: each holds a gem, and the gem
// shows through its ice: the picture inside the ice is like that of a gem
// of the same kind elsewhere on the board, free and on a plain tile (its
// colours and its shape, seen through the pale ice).
void LookAtFrozenGems(MenuWatcher& w, Walk& walk)
{
    CGameField& field = *w.Scene<CGameScene>().GetField();
    CChipsField& chips = field.GetModel().Chips();
    const CTilesField& tiles = field.GetModel().Tiles();
    const CellGrid& grid = field.GetModel().GetGrid();
    const std::string what = "the frozen gems show through their ice";
    std::string measured;
    bool shown = !chips.GetFrozenCells().empty();
    for (const std::uint64_t cell : chips.GetFrozenCells()) {
        const std::uint64_t type = chips.GetChipType(cell);
        measured += "cell " + std::to_string(cell) + ": ";
        if (type == 0) {
            measured += "no gem; ";
            shown = false;
            continue;
        }
        std::int64_t like = -1;
        for (std::uint64_t other = 0; other < chips.GetCellCount() && like < 0; ++other)
            if (chips.GetChipType(other) == type && !chips.IsCellFrozen(other) && !chips.IsChipLocked(other) &&
                tiles.GetPuzzleCount(other) == 0)
                like = std::int64_t(other);
        if (like < 0) {
            measured += "no free gem of kind " + std::to_string(type) + " to compare; ";
            continue;
        }
        const double likeness = Likeness(BoxChannels(grid.Center(std::int64_t(cell))), BoxChannels(grid.Center(like)));
        measured += "likeness " + std::to_string(likeness) + " to cell " + std::to_string(like) + "; ";
        shown = shown && likeness >= 0.6;
    }
    walk.seen[what] = shown;
    walk.measured[what] = chips.GetFrozenCells().empty() ? "no frozen cell" : measured;
}

// From the shop at rest, the first construction's plan: its puzzle is
// solved with the dialog's own button once it is offered, and the dialog
// looked at: the plan is taken with OK alone, Back is gone.  OK takes it.
void PlanAfterASolve(MenuWatcher& w, Walk& walk)
{
    const auto plan = [&w] { return w.Scene<CShopScene>().GetPlanDialog(); };
    // Stores enough for any plan of the epoch.
    w.Do("the plan's price held", [] {
        for (int r = GV_RESOURCE_1; r <= GV_RESOURCE_3; ++r)
            user_record->AddValue(r, 50000);
    });
    w.Then("the plan offered",
           [&w] { return IsOpen(w.Scene<CShopScene>().GetBottomPanel()->FindWidget("ID_GET_PLAN_0")); });
    w.Click([&w] { return w.Scene<CShopScene>().GetBottomPanel().get(); }, "ID_GET_PLAN_0");
    w.Then("the plan dialog", [&w, plan] {
        return w.Scene<CShopScene>().GetState() == CShopScene::STATE_PLAN && IsOpen(plan());
    });
    w.Then("the solve offered", [plan] { return IsOpen(plan()->FindWidget("ID_SOLVE_MINIGAME")); });
    w.Click([plan] { return plan().get(); }, "ID_SOLVE_MINIGAME");
    w.Then("the puzzle solved", [plan] { return plan()->GetPuzzle()->GetState() == PUZZLE_DONE; });
    Look(w, walk, "plan_solved", 20, [&walk, plan] {
        const std::string what = "once the plan is solved only OK takes it, Back is gone";
        const auto back = plan()->FindWidget("ID_BACK");
        walk.seen[what] = IsOpen(plan()->FindWidget("ID_OK")) && !IsOpen(back);
        walk.measured[what] = std::string("Back ") + (IsOpen(back) ? "shown" : "gone");
    });
    w.Click([plan] { return plan().get(); }, "ID_OK");
    w.Then("the plan taken", [&w, plan] {
        return !IsOpen(plan()) && w.Scene<CShopScene>().GetState() != CShopScene::STATE_PLAN;
    });
}

// The tourney from the menu, its first level chosen: the bonus chooser,
// every bonus ever had on offer and none taken yet, each offered one with
// its empty box; back to the tourney and to the menu.
void TourneyBonusChooser(MenuWatcher& w, Walk& walk)
{
    w.Do("a tourney level open, the hammer had", [] {
        user_record->_trn_max_avail_level = std::max<std::uint64_t>(user_record->_trn_max_avail_level, 1);
        user_record->_was_resource_avail_levels[GV_BONUS_HAMMER] = 1;
    });
    w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_TOURNEY");
    w.Then("the tourney", [&w] { return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_TOURNEY; });
    w.Click([&w] { return w.Menu().GetTourneyDialog().get(); }, "TOURNEY_LEVEL_0_00");
    // Open and waiting for the player's choice (the menu's flow waits with it).
    w.Then("the bonus chooser", [&w] { return IsOpen(w.Menu().GetTourneyStartDialog()); });
    w.MoveMouse(900, 120);
    Look(w, walk, "tourney_bonus", 30, [&w, &walk] {
        const auto& chooser = w.Menu().GetTourneyStartDialog();
        const std::string what = "the bonuses on offer look not taken";
        int offered = 0, boxed = 0;
        for (const char* id : {"ID_HAMMER", "ID_BOMB", "ID_FIREBALL", "ID_LIGHTNING", "ID_SUPERBOMB", "ID_MIXER", "ID_STAR"}) {
            const auto button = chooser->FindWidget(id);
            if (!button || !button->IsEnabled())
                continue;
            ++offered;
            // The box at the button's left end, dark and empty.
            const velmo::core::rect2f r = button->GetRect();
            int sum = 0, n = 0;
            for (int y = int(r.top) + 14; y < int(r.top) + 25; ++y)
                for (int x = int(r.left) + 16; x < int(r.left) + 26; ++x, ++n)
                    sum += velmo::test::Brightness(velmo::test::WindowPixel(x, y));
            boxed += sum / std::max(n, 1) < 250 ? 1 : 0;
        }
        walk.seen[what] = offered > 0 && boxed == offered && chooser->GetSelectedBonus() == 0;
        walk.measured[what] = std::to_string(boxed) + " empty boxes of " + std::to_string(offered) + " offered, chosen " +
                              std::to_string(chooser->GetSelectedBonus());
    });
    w.Click([&w] { return w.Menu().GetTourneyStartDialog().get(); }, "ID_BACK");
    w.Then("the tourney again", [&w] { return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_TOURNEY; });
    w.Click([&w] { return w.Menu().GetTourneyDialog().get(); }, "ID_BACK");
    w.Then("back in the menu", [&w] { return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_MAIN; });
}

// The trophies the player of the third epoch has earned.
const char* const earned_trophies[] = {"FIRST_MATCH", "FIRST_SPECIAL", "FIRST_BONUS", "FIRST_COMBO",
                                       "CHAIN_REACTION", "CAREFUL", "PURIST", "LEVELS_10", "LEVELS_25"};

// The mean colour of the window over the box (a sample every 4 pixels).
velmo::test::Rgb MeanColour(const velmo::core::rect2f& box)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (float y = box.top + 2.0f; y < box.bottom - 1.0f; y += 4.0f)
        for (float x = box.left + 2.0f; x < box.right - 1.0f; x += 4.0f) {
            const velmo::test::Rgb c = velmo::test::WindowPixel(static_cast<int>(x), static_cast<int>(y));
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    n = std::max(n, 1L);
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// The trophy room from the menu's top panel: the earned trophies lit, the
// others dim but each still its own metal and gem, the path and the sun
// explained; its back button returns to the menu.
void TrophyRoom(MenuWatcher& w, Walk& walk)
{
    const auto room = [&w] {
        return std::dynamic_pointer_cast<CTrophyRoomDialog>(w.Game().GetCommonDialogs()->GetTrophyRoom());
    };
    w.Click([&w] { return w.Menu().GetTopPanel().get(); }, "ID_TROPHY_ROOM");
    w.Then("the trophy room", [&w, room] {
        const auto r = room();
        if (!IsOpen(r) || w.Menu().GetState() != State::STATE_TROPHY_ROOM || w.Menu().IsFlowRunning())
            return false;
        for (const char* id : earned_trophies)
            if (const auto trophy = r->GetWidget<CGuiTrophy>(id); trophy->IsAppearing())
                return false;
        return true;
    });
    Look(w, walk, "trophy_room", 150, [&walk, room] {
        const auto r = room();
        std::vector<std::shared_ptr<CGuiTrophy>> trophies;
        for (const auto& widget : r->GetWidgets())
            if (const auto trophy = std::dynamic_pointer_cast<CGuiTrophy>(widget))
                trophies.push_back(trophy);
        int earned = 0;
        for (const auto& trophy : trophies)
            earned += trophy->IsTrophyEnabled() ? 1 : 0;
        bool lit = true;
        for (const char* id : earned_trophies)
            lit = lit && r->GetWidget<CGuiTrophy>(id)->IsTrophyEnabled();
        walk.seen["the trophies earned are lit"] = lit;
        walk.measured["the trophies earned are lit"] = std::to_string(earned) + " lit of " +
                                                       std::to_string(trophies.size());
        // Trophies not earned yet keep their own metal: two of one shape on
        // a shelf (three places apart, the next metal) differ in colour.
        int pairs = 0;
        int alike = 0;
        for (std::size_t i = 0; i + 3 < trophies.size(); ++i) {
            const auto& a = trophies[i];
            const auto& b = trophies[i + 3];
            if (a->IsTrophyEnabled() || b->IsTrophyEnabled() || a->GetRect().top != b->GetRect().top)
                continue;
            ++pairs;
            alike += velmo::test::Near(MeanColour(a->GetRect()), MeanColour(b->GetRect()), 6) ? 1 : 0;
        }
        walk.seen["the trophies not earned yet are told apart"] = pairs >= 4 && alike == 0;
        walk.measured["the trophies not earned yet are told apart"] =
            std::to_string(alike) + " alike of " + std::to_string(pairs) + " pairs";
        walk.seen["the path to the sun is explained"] =
            IsOpen(r->FindWidget("path")) && IsOpen(r->FindWidget("legend"));
    });
    w.Click([room] { return room().get(); }, "ID_BACK");
    w.Then("back in the menu",
           [&w] { return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_MAIN; });
}

// The menu's city stands above its bottom panel: its lowest construction
// (the pier on the shore) is not hidden by the panel.
void LookAtMenuCity(MenuWatcher& w, Walk& walk)
{
    const auto& panel = w.Menu().GetBottomPanel();
    const auto plate = panel ? panel->FindWidget("back") : nullptr;
    LookAtPier(w, walk, "the menu shows the pier above its bottom panel",
               plate ? plate->GetRect() : velmo::core::rect2f(0.0f, 0.0f, 0.0f, 0.0f));
}

// The same in the shop of the first epochs (the city raised no more than
// the current epoch's constructions need, whose shore it is).
void LookAtShopCity(MenuWatcher& w, Walk& walk)
{
    const auto& panel = w.Scene<CShopScene>().GetBottomPanel();
    const auto frame = panel ? panel->FindWidget("frame") : nullptr;
    LookAtPier(w, walk, "the shop shows the pier above its bottom panel",
               frame ? frame->GetRect() : velmo::core::rect2f(0.0f, 0.0f, 0.0f, 0.0f));
}

// F9 wins the level and its result comes: looked at once it has counted
// everything, else taken at once (the count hurries and the dialog closes
// by itself); on to the shop.
void WinTheLevel(MenuWatcher& w, Walk& walk, bool look_at_result)
{
    const auto result = [&w] {
        return std::static_pointer_cast<CAdventureLevelCompleteDialog>(
            w.Scene<CGameScene>().GetModeDialog("AdventureLevelCompleteDialog"));
    };
    // F9 counts in play only: pressed again while the board still plays (a
    // hint that came first took it).
    auto frames = std::make_shared<int>(0);
    w.Then("the result", [&w, result, frames, look_at_result] {
        if (CloseShownHint(w))
            return false;
        const CGameScene& scene = w.Scene<CGameScene>();
        const int phase = (*frames)++ % 10;
        if (phase == 0 && scene.GetState() == GAME_STATE_PLAYING && scene.GetField()->GetStopReason() == FIELD_PLAYING)
            velmo::test::PushKey(SDL_SCANCODE_F9, true);
        else if (phase == 2)
            velmo::test::PushKey(SDL_SCANCODE_F9, false);
        const auto dialog = result();
        return IsOpen(dialog) && (dialog->IsFinished() || !look_at_result);
    });
    if (look_at_result)
        Look(w, walk, "result", 40);
    w.Click([result] { return result().get(); }, "ID_OK");
    w.In(SCENE_SHOP);
}

// The shop at rest: its hints (they come one after another as it opens)
// read and closed, the first of them looked at when asked, until none has
// come for a second of the game's time and at least 60 frames; the mouse
// then rests on the sky, where it shows no construction's info (the click
// that left the last screen may have left it over one).
void ShopAtRest(MenuWatcher& w, Walk& walk, bool look_at_hint)
{
    auto hint_shot = std::make_shared<bool>(!look_at_hint);
    auto calm_frames = std::make_shared<int>(0);
    auto calm = std::make_shared<velmo::core::loop_timer>();
    w.Then("the shop at rest", [&w, &walk, hint_shot, calm_frames, calm] {
        CShopScene& shop = w.Scene<CShopScene>();
        if (shop.GetState() == CShopScene::STATE_HINT && IsOpen(shop.GetHintDialog())) {
            const bool look = !*hint_shot;
            *hint_shot = true;
            w.First([&w, &walk, look] {
                if (look)
                    Look(w, walk, "shop_hint");
                w.Click([&w] { return w.Scene<CShopScene>().GetHintDialog().get(); },
                        HintContinueId(*w.Scene<CShopScene>().GetHintDialog()));
                w.Then("the shop's hint closes",
                       [&w] { return w.Scene<CShopScene>().GetState() != CShopScene::STATE_HINT; });
            });
            calm->stop();
            return false;
        }
        if (shop.GetState() != CShopScene::STATE_IDLE || !shop.GetHintQueue().empty()) {
            calm->stop();
            return false;
        }
        if (!calm->is_running()) {
            calm->start();
            *calm_frames = 0;
        }
        return ++*calm_frames > 60 && calm->time() >= 1000;
    });
    w.MoveMouse(300, 100);
    w.Then("no construction's info", [&w] {
        const auto& info = w.Game().GetCommonCity()->GetInfoDialog();
        return !info || info->GetOpenState() == AWidget::CLOSED;
    });
}

// The shop at rest (its pier looked at when asked), then from its
// landscape to the city.
void ShopAndCity(MenuWatcher& w, Walk& walk, bool look_at_pier)
{
    ShopAtRest(w, walk, walk.set == "start");
    Look(w, walk, "shop", 40, [&w, &walk, look_at_pier] {
        if (look_at_pier)
            LookAtShopCity(w, walk);
    });
    w.ClickAt(300, 160);
    w.In(SCENE_CITY);
    // Its "click to continue" blinks: shot at its clearest.
    Look(w, walk, "city", 90, nullptr, [&w] {
        const auto& hint = w.Scene<CCityScene>().GetHintLabel();
        return !hint || (hint->IsVisible() && hint->GetTransparency() < 0.03f);
    });
}

// The shop celebrates the epoch just finished: the fanfares and the
// fireworks over the whole city, its panels gone; then the page that says
// the epoch is complete, taken by its OK; then the epoch page with the next
// epoch lit once its appearing has played out, left by its continue button
// for the shop.  Each picture reaches the window's bottom.
void Celebration(MenuWatcher& w, Walk& walk)
{
    w.Then("the celebration", [&w] {
        CShopScene& shop = w.Scene<CShopScene>();
        return IsOpen(shop.FindWidget("left_fanfare")) && IsOpen(shop.FindWidget("right_fanfare")) &&
               shop.GetBottomPanel()->GetOpenState() == AWidget::CLOSED &&
               !shop.GetFireworks()->GetInFlight().empty();
    });
    Look(w, walk, "celebration", 20, [&walk] { LookAtBottomEdge(walk, "celebration"); });
    w.Then("the epoch complete page", [&w] { return IsOpen(w.Scene<CShopScene>().GetEpochCompleteDialog()); });
    Look(w, walk, "epoch_complete", 20, [&walk] { LookAtBottomEdge(walk, "epoch complete page"); });
    w.Click([&w] { return w.Scene<CShopScene>().GetEpochCompleteDialog().get(); }, "ID_OK");
    const auto selector = [&w] { return w.Game().GetCommonDialogs()->GetEpochSelector(); };
    w.Then("the next epoch's page", [&w, selector] {
        const auto page = selector();
        return IsOpen(page) && page->GetMode() == CEpochSelectorDialog::MODE_COMPLETED &&
               !page->HasAppearEmitter() && page->HasFires() &&
               !w.Scene<CShopScene>().GetTransitionFader()->IsFading();
    });
    Look(w, walk, "next_epoch", 20, [&walk] { LookAtBottomEdge(walk, "next epoch's page"); });
    w.Click([selector] { return selector().get(); }, "ID_CONTINUE");
}

// The first start: a name typed, confirmed with Enter.
void NewPlayer(MenuWatcher& w, const std::string& name)
{
    w.WaitForState(State::STATE_FIRST_USER);
    w.Wait(10);
    w.Type(name);
    w.Key(SDL_SCANCODE_RETURN);
    MainMenu(w);
}

// The player starts the adventure; its intro and its first epoch's opening
// were shown long ago.
CUser& StartedAdventure()
{
    if (!epochs_depot.exists())
        CreateEpochsDepot("Settings/Scenes/Shop/epochs.xml");
    CUser& user = *user_record;
    user.SetGameMode(GAME_MODE_ADVENTURE, 0);
    user.StartAdventure();
    user._was_intro_shown = true;
    user._was_adv_first_epoch_opened = true;
    return user;
}

// The constructions of the `epoch`-th epoch (from 0) bought and decorated.
void BuildEpoch(CUser& user, std::size_t epoch)
{
    for (const auto& construction : epochs_depot->GetEpochs()[epoch].constructions) {
        user.SetHasPlan(construction.id);
        user.BuyConstruction(construction.id);
        user.SetConstructionUpgrade(construction.id, 2);
    }
}

// The player at `level` of the adventure with the gold, marble and timber
// of a while; the modes that `level` has opened (the tourney after ten
// levels, the blitz after 25) and the trophy room came to the menu long ago.
void AtLevel(CUser& user, std::uint64_t level)
{
    user._adv_level = level;
    user._adv_n_completed_levels = level - 1;
    // Enough gold for the extra time the level offers (6,500 from level 75).
    user._adv_resources[GV_RESOURCE_1] = 7000;
    user._adv_resources[GV_RESOURCE_2] = 850;
    user._adv_resources[GV_RESOURCE_3] = 620;
    user._adv_resources[GV_SCORE] = 186000;
    user._adv_cur_scene = 0;
    user._trn_is_enabled = user._was_menu_tourney_button_shown = level > 10;
    user._blz_is_enabled = user._was_menu_blitz_button_shown = level > 25;
    user._was_menu_trophy_button_shown = true;
    user.SetGameMode(GAME_MODE_NONE, 0);
}

// The levels the first two epochs take in the walks' campaign.
constexpr std::uint64_t epoch_ends[] = {15, 30};
constexpr std::uint64_t first_epoch_last_level = epoch_ends[0];

// A player in the third epoch: the constructions of the first two epochs
// built and decorated, the epochs moved on as the shop moves them, at
// `level` of the adventure, with some trophies earned.
void IntoThirdEpoch(std::uint64_t level)
{
    CUser& user = StartedAdventure();
    for (std::size_t e = 0; e < 2; ++e) {
        BuildEpoch(user, e);
        user._adv_level = epoch_ends[e];
        user._adv_n_completed_levels = epoch_ends[e] - 1;
        user.StartNextEpoch();
    }
    for (const char* id : earned_trophies)
        user.AddTrophy(id, TrophyData{10, 1330592707});
    AtLevel(user, level);
}

// A player at the first epoch's last level with its four constructions
// built and decorated: the shop has not celebrated the epoch yet (it does
// when the player next comes to it).
void IntoFirstEpochsEnd(std::uint64_t level)
{
    CUser& user = StartedAdventure();
    BuildEpoch(user, 0);
    AtLevel(user, level);
}

// A player made on a first start and left there (the game ends by its exit
// dialog, saving the profile), at a point of the campaign `make` sets.
void MakePlayer(RealGameRun& run, const std::string& name, std::function<void()> make)
{
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [name, make](MenuWatcher& w) {
        NewPlayer(w, name);
        w.Do("the campaign so far", make);
        w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_EXIT");
        w.Then("exit dialog", [&w] { return IsOpen(w.Menu().GetExitDialog()); });
        w.Click([&w] { return w.Menu().GetExitDialog().get(); }, "ID_OK");
        w.Then("the game ends", [] { return false; });
    }));
}

// The player of the third epoch, made and left at the first level of the
// largest board (`largest` says which).
void MakeThirdEpochPlayer(RealGameRun& run, BoardSize& largest)
{
    MakePlayer(run, "Ines", [&largest] {
        const auto sizes = BoardSizes();
        largest = sizes.back().first;
        IntoThirdEpoch(sizes.back().second);
    });
}

// What every walk must show and how its texts read; the screens named in
// `textless` show none (a celebration over the whole city).
void CheckWalk(const Walk& walk, const std::vector<std::string>& screens,
               const std::vector<std::string>& textless = {})
{
    std::vector<std::string> expected;
    for (const std::string& screen : screens)
        expected.push_back("look_" + walk.set + "_" + screen + ".png");
    EXPECT_EQ(walk.shots, expected);
    for (const std::string& shot : walk.shots) {
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / shot)) << shot;
        int texts = 0;
        for (const Reading& r : walk.readings)
            texts += r.shot == shot ? 1 : 0;
        const bool has_none = std::any_of(textless.begin(), textless.end(), [&](const std::string& screen) {
            return shot == "look_" + walk.set + "_" + screen + ".png";
        });
        if (!has_none) {
            EXPECT_GT(texts, 0) << shot << " shows texts to read";
        }
    }
    for (const Reading& r : walk.readings) {
        const std::string what = r.shot + ": " + r.id + " \"" + r.text + "\"";
        EXPECT_GE(r.contrast, velmo::test::body_text_contrast) << what << " stands out from its ground";
        EXPECT_GE(r.height, least_text_height) << what << " is drawn high enough to read";
        EXPECT_EQ(r.cut, "") << what << " lies whole where it is shown";
    }
}

// Each of `whats` was seen on the walk's screens.
void CheckSeen(Walk& walk, const std::vector<std::string>& whats)
{
    for (const std::string& what : whats)
        EXPECT_TRUE(walk.seen[what]) << what << ": " << walk.measured[what];
}

TEST(LookScreens, AtTheStartOfTheCampaignEveryTextReads)
{
    RealGameRun run;
    Walk walk;
    walk.set = "start";
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk](MenuWatcher& w) {
        NewPlayer(w, "Zoe");
        w.Do("sizes", [&walk] { walk.sizes = BoardSizes(); });
        Look(w, walk, "menu", 30);
        IntoLevel(w, walk, true);
        Look(w, walk, "level", 30, [&w, &walk] { LookAtBonusPanel(w, walk); });
        PauseAndResume(w, walk);
        WinTheLevel(w, walk, true);
        ShopAndCity(w, walk, true);
    }));

    ASSERT_FALSE(walk.sizes.empty());
    const BoardSize smallest = walk.sizes.front().first;
    EXPECT_EQ(walk.sizes.front().second, 1u) << "the campaign starts on the smallest board";
    EXPECT_EQ(walk.board, smallest) << "the first level is played on " << SizeName(smallest);
    CheckWalk(walk, {"menu", "epochs", "level_hint", "level", "pause", "result", "shop_hint", "shop", "city"});
    CheckSeen(walk, {"the epoch page reaches the window's bottom", "the bonus panel is open",
                     "the bonus panel has its eight slots", "every bonus slot is drawn",
                     "the bonuses not got yet show as empty sockets", "the board stays under the pause",
                     "its chips are hidden in the pause", "the panels stay under the pause",
                     "the level shows beside the pause", "the shop shows the pier above its bottom panel"});
}

// The player of the third epoch: the menu, the trophy room and the epoch
// page.
TEST(LookScreens, InTheThirdEpochTheMenuAndTheTrophiesRead)
{
    RealGameRun run;
    BoardSize largest{0, 0};
    ASSERT_NO_FATAL_FAILURE(MakeThirdEpochPlayer(run, largest));

    Walk walk;
    walk.set = "epoch3";
    std::uint64_t epoch = 0;
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk, &epoch](MenuWatcher& w) {
        MainMenu(w);
        w.Do("epoch", [&epoch] { epoch = user_record->_i_epoch; });
        Look(w, walk, "menu", 30, [&w, &walk] { LookAtMenuCity(w, walk); });
        TrophyRoom(w, walk);
        TourneyBonusChooser(w, walk);
        IntoLevel(w, walk, false);
    }));

    EXPECT_EQ(epoch, 2u) << "the player is in the third epoch";
    CheckWalk(walk, {"menu", "trophy_room", "tourney_bonus", "epochs"});
    CheckSeen(walk, {"the menu shows the pier above its bottom panel", "the trophies earned are lit",
                     "the trophies not earned yet are told apart", "the path to the sun is explained",
                     "the bonuses on offer look not taken", "the epoch page reaches the window's bottom"});
}

// The player of the third epoch plays the first level of the largest board
// and loses it once: the offer of extra time, a life lost.
TEST(LookScreens, InTheThirdEpochALostLevelReads)
{
    RealGameRun run;
    BoardSize largest{0, 0};
    ASSERT_NO_FATAL_FAILURE(MakeThirdEpochPlayer(run, largest));

    Walk walk;
    walk.set = "epoch3";
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk](MenuWatcher& w) {
        MainMenu(w);
        IntoLevel(w, walk, false, false);
        Look(w, walk, "level", 30);
        w.MoveMouse(60, 700);
        Look(w, walk, "frozen_cells", 10, [&w, &walk] { LookAtFrozenGems(w, walk); });
        LoseTheLevel(w, walk);
    }));

    EXPECT_EQ(walk.board, largest) << "the level is played on the largest board, " << SizeName(largest);
    CheckWalk(walk, {"level", "frozen_cells", "extra_time", "lives_left"});
    CheckSeen(walk, {"the frozen gems show through their ice"});
}

// The player of the third epoch wins that level: its result, the shop of
// the third epoch and the city.
TEST(LookScreens, InTheThirdEpochTheResultTheShopAndTheCityRead)
{
    RealGameRun run;
    BoardSize largest{0, 0};
    ASSERT_NO_FATAL_FAILURE(MakeThirdEpochPlayer(run, largest));

    Walk walk;
    walk.set = "epoch3";
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk](MenuWatcher& w) {
        MainMenu(w);
        IntoLevel(w, walk, false, false);
        WinTheLevel(w, walk, true);
        ShopAtRest(w, walk, false);
        PlanAfterASolve(w, walk);
        ShopAndCity(w, walk, false);
    }));

    CheckWalk(walk, {"result", "plan_solved", "shop", "city"});
    CheckSeen(walk, {"once the plan is solved only OK takes it, Back is gone"});
}

// A player whose four constructions of the first epoch all stand wins a
// level: the shop celebrates the epoch over the whole city (the panels
// gone), tells that it is complete, shows the epoch page with the second
// epoch lit, and opens again in the second epoch.  Each of those pictures
// reaches the window's bottom, and the pier still shows above the shop's
// bottom panel.
TEST(LookScreens, AtTheEndOfTheFirstEpochTheCityIsCelebrated)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(MakePlayer(run, "Noor", [] { IntoFirstEpochsEnd(first_epoch_last_level); }));

    Walk walk;
    walk.set = "epoch2";
    std::uint64_t epoch = 0;
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk, &epoch](MenuWatcher& w) {
        MainMenu(w);
        IntoLevel(w, walk, false, false);
        WinTheLevel(w, walk, false);
        Celebration(w, walk);
        w.Do("epoch", [&epoch] { epoch = user_record->_i_epoch; });
        ShopAtRest(w, walk, false);
        Look(w, walk, "shop", 40, [&w, &walk] { LookAtShopCity(w, walk); });
    }));

    EXPECT_EQ(epoch, 1u) << "the player went on to the second epoch";
    CheckWalk(walk, {"celebration", "epoch_complete", "next_epoch", "shop"}, {"celebration"});
    CheckSeen(walk, {"the celebration reaches the window's bottom",
                     "the epoch complete page reaches the window's bottom",
                     "the next epoch's page reaches the window's bottom",
                     "the shop shows the pier above its bottom panel"});
}

// The blitz menu with a run at Easy in progress (its eighth level, 7,400
// points) beside a result of 9,000 points: the menu at rest once its tables
// show their scores, then the question that comes when the run is picked up
// again, over the menu.
void BlitzMenuUnderItsQuestion(MenuWatcher& w, Walk& walk, std::vector<int>& columns)
{
    w.Do("a run at Easy in progress", [] {
        CUser& user = *user_record;
        hiscores_depot->AddBlitzResult(BLITZ_DIFFICULTY_EASY, 9, 9000);
        user.StartBlitz(false, BLITZ_DIFFICULTY_EASY);
        CUser::BlitzData& record = user._blz_records[BLITZ_DIFFICULTY_EASY];
        record.was_help_shown = true;
        record.level = 8;
        record.resources[GV_SCORE] = 7400;
        user.SetLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
        user.SetGameMode(GAME_MODE_NONE, 0);
    });
    w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_BLITZ");
    w.Then("the blitz menu's scores", [&w] {
        const auto& blitz = w.Menu().GetBlitzDialog();
        return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_BLITZ && IsOpen(blitz) &&
               blitz->GetColumnState() == CBlitzDialog::COLUMN_SCORE;
    });
    Look(w, walk, "menu", 10, [&w, &walk, &columns] {
        CBlitzDialog& blitz = *w.Menu().GetBlitzDialog();
        columns.push_back(blitz.GetColumnState());
        // Each table's scores ("9", "7.40", "27") end at one line next to
        // their thousands.
        std::string ends;
        bool aligned = true;
        for (const char* table : {"ID_RECORDS_EASY", "ID_RECORDS_NORMAL", "ID_RECORDS_HARD"}) {
            const auto page = blitz.GetWidget<velmo::CGuiPageControl>(table)->GetActivePage();
            float first = -1.0f;
            for (int row = 0; row < 8; ++row) {
                char id[16];
                std::snprintf(id, sizeof id, "ID_SCORE_%02d", row);
                const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(page->FindWidget(id));
                if (!IsOpen(label))
                    continue;
                const float right = velmo::test::BoundOf(label->GetLabel()).right;
                first = first < 0.0f ? right : first;
                aligned = aligned && std::fabs(right - first) <= 2.0f;
                ends += " " + std::to_string(static_cast<int>(right));
            }
        }
        walk.seen["the scores end at one line"] = aligned && !ends.empty();
        walk.measured["the scores end at one line"] = "right edges" + ends;
    });
    w.Click([&w] { return w.Menu().GetBlitzDialog().get(); }, "ID_PLAY_LOW");
    w.Then("the question", [&w] { return IsOpen(w.Menu().GetBlitzContinueDialog()); });
    // Longer than the tables' turn (6 s and a second's cross-fade).
    w.Wait(60 * 9);
    Look(w, walk, "question", 10, [&w, &columns] { columns.push_back(w.Menu().GetBlitzDialog()->GetColumnState()); });
    w.Click([&w] { return w.Menu().GetBlitzContinueDialog().get(); }, "ID_BACK");
    w.Then("back in the blitz menu", [&w] {
        return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_BLITZ &&
               !IsOpen(w.Menu().GetBlitzContinueDialog());
    });
}

TEST(LookScreens, TheBlitzMenuReadsUnderItsQuestion)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(MakePlayer(run, "Mara", [] { AtLevel(StartedAdventure(), 30); }));

    Walk walk;
    walk.set = "blitz";
    std::vector<int> columns;
    std::shared_ptr<LookWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunLook(run, watcher, [&walk, &columns](MenuWatcher& w) {
        MainMenu(w);
        BlitzMenuUnderItsQuestion(w, walk, columns);
    }));

    CheckWalk(walk, {"menu", "question"});
    CheckSeen(walk, {"the scores end at one line"});
    EXPECT_EQ(columns, (std::vector<int>{CBlitzDialog::COLUMN_SCORE, CBlitzDialog::COLUMN_SCORE}))
        << "the tables hold under the question";
}

} // namespace
