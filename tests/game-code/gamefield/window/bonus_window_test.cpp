// The nine bonuses on the board from the built package, in the real game's
// window: each is picked up from its button (a column at the right), the
// aimed ones are clicked onto a cell with SDL mouse events, and a shot of
// each in mid-effect is written to screenshots/bonus_<name>.png.  Each shot
// must differ from the quiet board before the bonus where the effect is
// drawn, and the board must come back to rest after every bonus.  Last, a
// held hammer is given back and flies to its button (bonus_return.png).
// Before that, every effect, sound, cursor and picture the bonuses' and the
// chips' settings name must be known to the running engine.
#include "board_watcher.h"

#include "resources/cursor_cache.h"
#include "resources/sound_cache.h"
#include "resources/sprite_cache.h"
#include "systems/particles.h"


#include <array>
#include <cstdlib>

namespace {

using namespace board_window;
using velmo::test::Near;

// Samples of the whole window, every 4 pixels, read back at once.
std::vector<Rgb> WindowSamples()
{
    constexpr int width = 1024;
    constexpr int height = 768;
    std::vector<unsigned char> rgba(std::size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Rgb> samples;
    for (int y = 2; y < height; y += 4)
        for (int x = 2; x < width; x += 4) {
            const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
            samples.push_back({p[0], p[1], p[2]});
        }
    return samples;
}

// Every value of an attribute anywhere in a packed settings file.
std::vector<std::string> Named(const char* file, const std::string& attribute)
{
    std::vector<std::string> names;
    velmo::CXmlFile xml;
    if (!xml.Open(file))
        return {std::string("(") + file + " not read)"};
    const velmo::CXmlNodeList nodes = xml.SelectNodes("//*[@" + attribute + "]");
    for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i)
        names.push_back(nodes.GetNode(i).GetString(attribute, ""));
    return names;
}

// The names the bonuses' and the chips' settings give that the running
// engine does not know: explosions (sprites or emitters), emitters,
// sounds, cursors (with their pictures) and sprites.
std::vector<std::string> UnknownNames()
{
    const char* const bonuses = "Settings/Scenes/Game/bonuses.xml";
    std::vector<std::string> unknown;
    const auto check = [&unknown](const std::vector<std::string>& names, const char* kind, auto known) {
        for (const std::string& name : names)
            if (!name.empty() && !known(name))
                unknown.push_back(std::string(kind) + " " + name);
    };
    const auto emitter = [](const std::string& name) {
        return velmo::engine_particles->CreateEmitter(name, 0.0f, 0.0f, false) != nullptr;
    };
    const auto sprite = [](const std::string& name) { return velmo::rm_sprite_cache->Has(name); };
    const auto explosion = [&](const std::string& name) { return sprite(name) || emitter(name); };
    const auto sound = [](const std::string& name) { return bool(velmo::rm_sound_cache->GetSound(name.c_str(), nullptr)); };
    const auto cursor = [&](const std::string& name) {
        const velmo::CursorDesc& desc = velmo::rm_cursor_cache->GetDesc(name.c_str());
        return !desc.sprite.empty() && sprite(desc.sprite);
    };
    for (const char* attribute : {"expl_alias", "secondary_expl_alias"})
        check(Named(bonuses, attribute), "explosion", explosion);
    for (const char* attribute : {"emitter", "finish_emitter", "finish"})
        check(Named(bonuses, attribute), "emitter", emitter);
    for (const char* side : {"left", "right", "up", "down"})
        for (const char* part : {"_tail", "_ball"})
            check(Named(bonuses, std::string(side) + part), "emitter", emitter);
    for (const char* attribute : {"sound", "move_sound", "pour_sound", "stage_sound", "bonus_unselect_sound"})
        check(Named(bonuses, attribute), "sound", sound);
    check(Named(bonuses, "cursor"), "cursor", cursor);
    check(Named(bonuses, "sprite"), "sprite", sprite);
    for (const char* file : {"Settings/Scenes/Game/field_balls.xml", "Settings/Scenes/Game/field_locks.xml",
                             "Settings/Scenes/Game/field_freezes.xml", "Settings/Scenes/Game/field_tiles.xml"}) {
        check(Named(file, "expl_alias"), "explosion", explosion);
        check(Named(file, "emitter"), "emitter", emitter);
        std::vector<std::string> sounds;
        velmo::CXmlFile xml;
        if (xml.Open(file)) {
            const velmo::CXmlNodeList nodes = xml.SelectNodes("//Sound");
            for (unsigned i = 0; nodes.IsValid() && i < nodes.GetCount(); ++i)
                sounds.push_back(nodes.GetNode(i).GetString("alias", ""));
        }
        check(sounds, "sound", sound);
    }
    return unknown;
}

int Changed(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    int changed = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        changed += Near(a[i], b[i], 24) ? 0 : 1;
    return changed;
}

struct Use {
    const char* name;
    std::uint64_t index;
    int x, y;      // the cell aimed at; -1 for a bonus used at once
    std::uint64_t shot_after_ms; // on the level clock, after the bonus starts
};

const std::array<Use, 9> uses = {{
    {"hammer", 0, 3, 3, 120},
    {"bomb", 1, 4, 4, 150},
    {"fireball", 2, 3, 4, 250},
    {"time", 3, -1, -1, 450},
    {"lightning", 4, -1, -1, 700},
    {"superbomb", 5, 4, 3, 650},
    {"mixer", 6, -1, -1, 700},
    {"star", 7, 2, 5, 880},
    {"lastchance", 8, -1, -1, 500},
}};

struct BonusPlay : MousePlay {
    std::size_t current = 0;
    int step = 0;
    std::uint64_t started_ms = 0;
    std::vector<Rgb> quiet_board;
    std::shared_ptr<CFlyingChip> returning;
    std::vector<std::string> unknown_names;
    bool names_checked = false;
    std::vector<int> changed;
    std::vector<int> resting;

    void operator()(BoardWatcher& w)
    {
        CGameField& f = *w.field;
        if (!Ready())
            return;
        const bool quiet = f.GetOpenState() == AWidget::OPENED && f.IsIdle() && w.owner.flying->IsEmpty();
        const Use& use = uses[current];
        switch (step) {
        case 0: // at rest: the look of the board before the bonus
            if (!quiet)
                return;
            // Each bonus is taken while the level is played: the plates
            // must not all break before the last one.
            if (!f.IsInPlay()) {
                ADD_FAILURE() << "the level ended before " << use.name << " (plates broken: "
                              << f.GetStatistics().n_puzzles_broke << " of " << f.GetStatistics().n_puzzles << ")";
                w.finished = true;
                return;
            }
            if (!names_checked) {
                names_checked = true;
                unknown_names = UnknownNames();
            }
            SDL_WarpMouseInWindow(GameWindow(), 10, 10);
            w.probe = [this] { quiet_board = WindowSamples(); };
            wait = 2;
            step = 1;
            return;
        case 1: {
            const velmo::core::point2f button = w.owner.GetValueTargetPos(int(use.index) + GV_BONUS_HAMMER);
            if (!f.SelectBonus(use.index, button)) {
                ADD_FAILURE() << use.name << " was not taken";
                w.finished = true;
                return;
            }
            started_ms = w.owner.time_ms;
            if (use.x < 0) {
                step = 4;
                return;
            }
            SDL_WarpMouseInWindow(GameWindow(), int(Centre(f, f.GetModel().GetGrid().Index(use.x, use.y)).x),
                                  int(Centre(f, f.GetModel().GetGrid().Index(use.x, use.y)).y));
            wait = 8;
            step = 2;
            return;
        }
        case 2: {
            const velmo::core::point2f at = Centre(f, f.GetModel().GetGrid().Index(use.x, use.y));
            Click(at, 2);
            step = 3;
            return;
        }
        case 3:
            if (f.GetBonusManager().GetHeld())
                return;
            started_ms = w.owner.time_ms;
            step = 4;
            return;
        case 4: // mid-effect
            if (w.owner.time_ms - started_ms < use.shot_after_ms)
                return;
            w.shot_name = std::string("bonus_") + use.name + ".png";
            w.probe = [this] { changed.push_back(Changed(quiet_board, WindowSamples())); };
            step = 5;
            return;
        case 5:
            if (!quiet)
                return;
            resting.push_back(int(current));
            step = ++current == uses.size() ? 6 : 0;
            return;
        case 6: // a held hammer given back flies to its button
            f.SelectBonus(0, w.owner.GetValueTargetPos(GV_BONUS_HAMMER));
            SDL_WarpMouseInWindow(GameWindow(), 400, 400);
            started_ms = w.owner.time_ms;
            step = 7;
            return;
        case 7:
            if (w.owner.time_ms - started_ms < 300)
                return;
            f.UnselectBonus(true);
            if (!w.owner.flying->IsEmpty())
                returning = w.owner.flying->GetChips().front();
            started_ms = w.owner.time_ms;
            step = 8;
            return;
        case 8:
            if (w.owner.time_ms - started_ms < 200)
                return;
            w.shot_name = "bonus_return.png";
            step = 9;
            return;
        case 9:
            if (!w.owner.flying->IsEmpty())
                return;
            w.finished = true;
            return;
        }
    }
};

TEST(BonusWindow, EveryBonusPlaysOnTheBoardAndIsShot)
{
    std::shared_ptr<ScriptedWatcher> watcher;
    auto play = std::make_shared<BonusPlay>();
    // Two plates on each plated cell: how many the nine bonuses and their
    // cascades break depends on the frames' timing (about 20 of 21 single
    // plates on a loaded machine, sometimes all, which ends the level), so
    // the level keeps enough plates to be played to the last bonus.
    ASSERT_NO_FATAL_FAILURE(PlayBoard(watcher, play, 2));

    EXPECT_TRUE(play->names_checked);
    for (const std::string& name : play->unknown_names)
        ADD_FAILURE() << "the settings name an unknown " << name;
    ASSERT_EQ(play->resting.size(), uses.size()) << "the board came back to rest after every bonus";
    ASSERT_EQ(play->changed.size(), uses.size());
    for (std::size_t i = 0; i < uses.size(); ++i)
        EXPECT_GT(play->changed[i], 40) << uses[i].name << ": the effect shows in its shot";
    ASSERT_TRUE(play->returning) << "the given-back hammer flies";
    EXPECT_EQ(play->returning->GetValueIndex(), std::uint64_t(BONUS_HAMMER));
    ASSERT_TRUE(play->returning->GetSprite());
    const velmo::core::point2f landed = play->returning->GetSprite()->GetPosition();
    EXPECT_NEAR(landed.x, 960.0f, 2.0f) << "it lands on its button";
    EXPECT_NEAR(landed.y, 60.0f, 2.0f);
    EXPECT_EQ(watcher->shots.size(), uses.size() + 1);
    for (const auto& shot : watcher->shots)
        EXPECT_GT(shot.lit_cells, side * side / 2) << shot.name << ": the board stays drawn";
}

} // namespace
