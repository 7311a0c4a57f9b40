// The mode panels and result dialogs on layouts written in the tests, with
// the engine's controls and values, a locale whose strings show the label
// parameters, recorded media, timed particles, the player record, a profile,
// the game rules and high scores written as loose files, and a loop clock
// the test moves one fixed frame at a time.
#pragma once

#include "../../../engine/objects/text/text_fakes.h"
#include "../../game_dialogs_fixture.h"

#include "controls/gui_area.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_dialog.h"
#include "gui/gui_emitter.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "gui/widget_container.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/level_clock.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace result_dialogs_test {

using velmo::AWidget;

constexpr float frame_seconds = velmo::test::SixtiethLoop::frame_seconds;

// Rules: 120 level files, extras on files 91 to 120 (the first ten are
// adventure levels too); blitz max times easy
// 60 s and hard 120 s; cups at 2 and 5 wins; tourney level 1 with gold
// under 45 s, silver under 75 s and bronze under 115 s.
inline const char* const game_settings = R"(<GameSettings>
    <Common n_total_levels="120" start_adventure_level="1" finish_adventure_level="100"
            start_tourney_level="1" finish_tourney_level="120" start_blitz_level="1" finish_blitz_level="100"
            start_extras_level="91" finish_extras_level="120" cell_w="40" cell_h="40"/>
    <Blitz>
        <Difficulty>
            <Easy start_time="50" max_time="60"/>
            <Normal start_time="70" max_time="90"/>
            <Hard start_time="100" max_time="120"/>
        </Difficulty>
        <Cups>
            <Cup id="BRONZE" n_wins="2" ready_bonuses="1" start_level="3"/>
            <Cup id="GOLD" n_wins="5" ready_bonuses="2" start_level="6"/>
        </Cups>
    </Blitz>
    <Tourney>
        <Levels>
            <Level button_id="T_1" level="1" gold_time="45" silver_time="75" bronze_time="115"/>
        </Levels>
    </Tourney>
</GameSettings>)";

class ResultDialogs : public velmo::test::GameDialogsFixture {
protected:
    static constexpr const char* player = "Ann";

    void SetUp() override
    {
        GameDialogsFixture::SetUp();
        velmo::engine_values->Create("GV_LEVEL_TIME_LEFT", velmo::core::param(100.0f));
        velmo::engine_values->Create("GV_LEVEL_TIME", velmo::core::param(0.0f));
        velmo::GuiProgressBarDesc bar;
        bar.fill_speed = 50.0f;
        kinds_.progress_bars["bar"] = bar;
        locale_.AddString("clock", "%d:%02d");
        locale_.AddString("number", "%d");
        locale_.AddString("text", "%s");
        locale_.AddString("result_no_record", "None");
        locale_.AddString("easy", "Easy");
        locale_.AddString("normal", "Normal");
        locale_.AddString("hard", "Hard");
        particles_.lives = {{"burst", 0.5f}, {"glow", 100.0f}};

        user_record.Create();
        user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook());
        user_profiles->AddUser(player, false);
        user_profiles->SetCurUser(player); // no game to load: the name alone
        const velmo::CXmlNode rules = Node(game_settings);
        CreateCommonDepot(rules.SelectNode("Common"));
        CreateBlitzDepot(rules.SelectNode("Blitz"));
        CreateTourneyDepot(rules.SelectNode("Tourney"));
    }

    void TearDown() override
    {
        hiscores_depot.Destroy();
        DestroyLevelDepot();
        DestroyGameSettingsDepots();
        user_profiles.Destroy();
        user_record.Destroy();
        GameDialogsFixture::TearDown();
    }

    template <class Dialog>
    std::shared_ptr<Dialog> Make(const std::string& xml)
    {
        return std::make_shared<Dialog>(Node(xml));
    }

    // The high scores from `rows` (the inside of a "Hiscores" element); the
    // player's own rows carry the player record's uuid.
    void MakeHiscores(const std::string& rows)
    {
        velmo::test::write_bytes("Settings/hiscores.xml",
                    velmo::test::to_bytes("<?xml version=\"1.0\"?><Hiscores>" + rows + "</Hiscores>"));
        // A table written by the last high scores would take the defaults' place.
        hiscores_depot.Destroy();
        std::filesystem::remove("hiscores.xml");
        hiscores_depot.Create(DataHook(), DataHook(), CHiscores::NameLookup(), "hiscores.xml");
    }
    // A row of a time table; `own` rows are the player's.
    std::string TimeRow(const char* element, const std::string& name, float time, bool own = false) const
    {
        return std::string("<") + element + " name=\"" + name + "\" time=\"" + std::to_string(time) +
               "\" uuid=\"" + (own ? OwnUuid() : std::string("22222222-2222-2222-2222-222222222222")) + "\"/>";
    }
    // The adventure table with one record, of `level` (rows go by position).
    static std::string AdventureRecord(int level, const std::string& name, float time)
    {
        std::string rows = "<Adventure>";
        for (int i = 1; i < level; ++i)
            rows += R"(<Level name="" time="-1" uuid="00000000-0000-0000-0000-000000000000"/>)";
        return rows + "<Level name=\"" + name + "\" time=\"" + std::to_string(time) +
               "\" uuid=\"22222222-2222-2222-2222-222222222222\"/></Adventure>";
    }
    std::string OwnUuid() const { return boost::uuids::to_string(user_record->_uuid); }

    // The current level of a mode: the player plays it.
    void Play(int mode, std::int64_t level, int difficulty = BLITZ_DIFFICULTY_NONE)
    {
        user_record->SetGameMode(mode, difficulty);
        if (difficulty != BLITZ_DIFFICULTY_NONE)
            user_record->SetBlitzDifficulty(difficulty);
        user_record->SetLevel(level, mode, 0);
    }
    void MakeLevel(float play_time)
    {
        CreateLevelDepot(Node("<Level><Settings play_time=\"" + std::to_string(play_time) +
                              "\"/><Field width=\"3\" height=\"3\"/></Level>"));
    }

    // One frame of `seconds` on the loop clock, then the widget's update.
    static void Step(AWidget& widget, float seconds = frame_seconds)
    {
        velmo::core::loop_time::advance(static_cast<std::uint64_t>(seconds * 1000.0f + 0.5f));
        widget.Update(seconds);
    }
    // The text a label of the dialog (or of its active page `pages`) shows.
    template <class Label = velmo::CGuiLabel>
    static std::string Text(velmo::AWidgetContainer& container, const char* id)
    {
        return container.template GetWidget<Label>(id)->GetLabel().GetText();
    }
    static std::shared_ptr<velmo::CGuiDialog> Page(velmo::AWidgetContainer& container, const char* pages)
    {
        return container.GetWidget<velmo::CGuiPageControl>(pages)->GetActivePage();
    }
    static unsigned long PageIndex(velmo::AWidgetContainer& container, const char* pages)
    {
        return container.GetWidget<velmo::CGuiPageControl>(pages)->GetActiveIndex();
    }
    static bool IsOpen(velmo::AWidgetContainer& container, const char* id)
    {
        return container.GetWidget(id)->GetOpenState() == AWidget::OPENED;
    }
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> aliases;
        for (const auto& call : media_.sounds)
            aliases.push_back(call.alias);
        return aliases;
    }
    long Count(const std::string& alias) const
    {
        const auto sounds = Sounds();
        return std::count(sounds.begin(), sounds.end(), alias);
    }
    // An emitter control plays (its emitters live long in these tests).
    static bool Plays(velmo::AWidgetContainer& container, const char* id)
    {
        return container.GetWidget<velmo::CGuiEmitter>(id)->IsAlive();
    }

    velmo::test::FakeLocale locale_;
};

} // namespace result_dialogs_test
