// A fixture for the player record and the user-event rules: the depots'
// fixture with the values and observers services installed, the mode
// settings of a 100-level campaign, and a log of the observer events heard.
#pragma once

#include "../depots/depots_fixture.h"
#include "frame_loop.h"

#include "core/param.h"
#include "systems/observers.h"
#include "systems/observers/observers_provider.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "user/progress_links.h"
#include "user_event_depot.h"

#include <string>
#include <vector>

namespace velmo::test {

// The Common node gives a 120-level campaign with adventure on 1 to 100, blitz on 3 to 52, tourney
// on all 120 and extras on 101 to 120. The Adventure and Blitz nodes go to their own depots in
// SetUp.
inline const char* const mode_settings = R"(<GameSettings>
    <Common n_total_levels="120" start_adventure_level="1" finish_adventure_level="100"
            start_tourney_level="1" finish_tourney_level="120" start_blitz_level="3" finish_blitz_level="52"
            start_extras_level="101" finish_extras_level="120" start_lives="3"/>
    <Adventure>
        <LevelComplete time_multiplier="2" level_multiplier="1"/>
        <Lives score_per_life="10000"/>
    </Adventure>
    <Blitz>
        <Cups>
            <Cup id="BRONZE" n_wins="2" ready_bonuses="2" start_level="3"/>
            <Cup id="SILVER" n_wins="4" ready_bonuses="3" start_level="5"/>
        </Cups>
    </Blitz>
</GameSettings>)";

// The fixture is also the observer, so every event raised during a test lands in events_ through
// OnEvent.
class UserFixture : public DepotsFixture, public IObserver {
protected:
    void SetUp() override
    {
        // The values and observers systems and the loop are installed before the base fixture and
        // the depots are set up. TearDown takes them down in reverse order, after the depots.
        values_ = engine_impl::CreateValuesSystem();
        engine_values = values_->GetValuesSystem();
        observers_ = engine_impl::CreateObserversSystem();
        engine_observers = observers_->GetObserversSystem();
        engine_loop = core::static_interface<ILoop>(&loop_);
        // TearDown removes the observer with the same pointer and 0.
        engine_observers->AddObserver(this, 0);
        DepotsFixture::SetUp();
        const CXmlNode root = Root(mode_settings);
        CreateCommonDepot(root.SelectNode("Common"));
        CreateAdventureDepot(root.SelectNode("Adventure"));
        CreateBlitzDepot(root.SelectNode("Blitz"));
        // user_record is created only after the Common, Adventure and Blitz depots exist.
        user_record.Create();
    }

    void TearDown() override
    {
        // The observer is removed before its system is destroyed, and each global is reset before
        // the system behind it is destroyed.
        user_event_depot.Destroy();
        progress_links = {};
        DepotsFixture::TearDown();
        engine_observers->RemoveObserver(this, 0);
        engine_loop = {};
        engine_observers = {};
        observers_->Destroy();
        engine_values = {};
        values_->Destroy();
    }

    void OnEvent(int event, const core::param& first, const core::param&) override
    {
        // Only the first parameter is kept; the second is dropped.
        events_.push_back({event, first});
    }

    // The rules of a user_events.xml text.
    CUserEventDepot& LoadRules(const std::string& rules)
    {
        // The file is written before the depot is created. An empty string gives an empty
        // UserEvents element.
        WriteFile("Settings/user_events.xml", "<UserEvents>" + rules + "</UserEvents>");
        user_event_depot.Create();
        return *user_event_depot;
    }

    // The observer events heard with the given id.
    std::vector<core::param> Heard(int event) const
    {
        // Events keep the order they were heard in, and an id raised twice appears twice.
        std::vector<core::param> out;
        for (const auto& [id, first] : events_)
            if (id == event)
                out.push_back(first);
        return out;
    }

    // Reads a named value in a new frame.
    CGameValue& Value(const char* name)
    {
        // The frame counter goes up on every call, so two calls in a row read in two different
        // frames.
        ++loop_.frame;
        CGameValue* value = engine_values->Get(name);
        value->Get();
        return *value;
    }

    // Each pair is an event id and its first parameter. The fixture never clears this list during
    // a test.
    std::vector<std::pair<int, core::param>> events_;
    FrameLoop loop_;

private:
    // Held so that TearDown can destroy both systems after the globals pointing into them are
    // reset.
    core::static_interface<engine_impl::IValuesProvider> values_;
    core::static_interface<engine_impl::IObserversProvider> observers_;
};

} // namespace velmo::test
