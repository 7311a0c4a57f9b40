// The later items of the saved game: the user events with the hint queue,
// the trophy room and the game scene's level slots (saved only while their
// level is in play), and stored lengths and counts that no damage can turn
// into a huge allocation.
#include "profiles_fixture.h"

#include "user_event_depot.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

class FakeSlot final : public ISavedLevelSlot {
public:
    void SaveLevel(SavedLevelState& state) override
    {
        ++saves;
        state = level;
    }
    void LoadLevel(SavedLevelState&& state) override
    {
        ++loads;
        level = std::move(state);
    }

    SavedLevelState level;
    int saves = 0;
    int loads = 0;
};

class FakeScene final : public ISavedGameScene {
public:
    ISavedLevelSlot* GetSavedSlot(int mode, int difficulty) override { return &slots[{mode, difficulty}]; }
    std::vector<int>& GetHintsToShow() override { return hints; }
    void OnSavedStateLoaded() override { ++loaded; }

    std::map<std::pair<int, int>, FakeSlot> slots;
    std::vector<int> hints;
    int loaded = 0;
};

class FakeRoom final : public ISavedTrophyRoom {
public:
    void SaveRoom(SavedTrophyRoomState& out) override { out = state; }
    void LoadRoom(SavedTrophyRoomState&& in) override
    {
        state = std::move(in);
        ++refreshed;
    }

    SavedTrophyRoomState state;
    int refreshed = 0;
};

class SavedState : public Profiles {
protected:
    void TearDown() override
    {
        GetSavedGame().SetGameScene(nullptr);
        GetSavedGame().SetTrophyRoom(nullptr);
        GetSavedGame().SetLoadStep({});
        user_event_depot.Destroy();
        Profiles::TearDown();
    }

    // New profiles with one profile "A", current (the game holds a new
    // player).
    CUserProfiles& Select()
    {
        user_profiles.Destroy();
        std::filesystem::remove("profiles.xml");
        CUserProfiles& p = Open();
        p.AddUser("A", false);
        p.SetCurUser("A");
        return p;
    }

    static std::string Data(CUserProfiles& p)
    {
        const std::vector<char>& data = p.GetProfileData("A");
        return std::string(data.begin(), data.end());
    }
};

TEST_F(SavedState, UserEventsAndTheHintQueueRoundTrip)
{
    auto rule = [](const std::string& id, const std::string& actions) {
        return "<UserEvent id=\"" + id + "\" mode=\"any\" available_by_default=\"1\"><If type=\"IF_TEST\"/>" +
               actions + "</UserEvent>";
    };
    const std::string rules = rule("b_hint", R"(<Then type="THEN_SHOW_HINT" id="HINT_CITY" page="2" offset="3, 4"/>)") +
                              rule("a_tutorial", R"(<Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="1"/>
                                   <Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO" page="5"/>)") +
                              rule("c_gone", "") + rule("d_untouched", "");
    WriteFile("Settings/user_events.xml", "<UserEvents>" + rules + "</UserEvents>");
    user_event_depot.Create();
    CUserProfiles& p = Select();
    CUserEventDepot& depot = *user_event_depot;
    auto event = [&depot](const char* id) -> UserEventData& {
        return depot.GetEvents()[depot.GetEventIndex().at(id)];
    };
    depot.Execute(event("a_tutorial"));
    depot.Execute(event("b_hint"));
    depot.RemoveHint(0);  // the tutorial's slot empties; the hint stays in slot 1
    event("c_gone").counter = 4;
    event("d_untouched").counter = 6;
    event("d_untouched").timestamps = {1.5f, 2.5f};
    event("d_untouched").available = false;
    ASSERT_TRUE(p.SaveCurProfile());

    // The rules change: c_gone is removed, e_new added.
    WriteFile("Settings/user_events.xml", "<UserEvents>" + rule("b_hint", R"(<Then type="THEN_SHOW_HINT" id="HINT_CITY"
        page="2" offset="3, 4"/>)") + rule("a_tutorial", R"(<Then type="THEN_PLAYER_ADD_RESOURCE" id="1" amount="1"/>
        <Then type="THEN_SHOW_TUTORIAL" id="HINT_INFO" page="5"/>)") + rule("d_untouched", "") +
                                              rule("e_new", "") + "</UserEvents>");
    user_event_depot.Create();
    CUserEventDepot& fresh = *user_event_depot;
    fresh.GetEvents()[fresh.GetEventIndex().at("e_new")].counter = 9;  // not in the profile: reset
    ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
    const UserEventData& d = *fresh.FindEvent("d_untouched");
    EXPECT_EQ(d.counter, 6);
    EXPECT_EQ(d.timestamps, (std::vector<float>{1.5f, 2.5f}));
    EXPECT_FALSE(d.available);
    EXPECT_EQ(fresh.FindEvent("e_new")->counter, 0) << "an event the profile does not name starts afresh";
    const UserEventData& a = *fresh.FindEvent("a_tutorial");
    EXPECT_TRUE(a.acquired);
    EXPECT_EQ(a.actions[0].pending, 0);
    ASSERT_EQ(fresh.GetHintSlotCount(), 2u);
    EXPECT_FALSE(fresh.HasHint(0)) << "an empty slot stays empty";
    const UserEventHint& hint = fresh.GetHint(1);
    EXPECT_EQ(hint.kind, UserEventHint::hint);
    EXPECT_EQ(hint.hint_type, HINT_CITY);
    EXPECT_EQ(hint.page, 2);
    EXPECT_EQ(hint.offset_x, 3.0f);
    EXPECT_EQ(hint.rule_id, "b_hint");
    EXPECT_EQ(hint.action, 0);

    // A hint whose rule is gone comes back with the empty hint's values.
    user_event_depot.Create();
    std::string data = Data(p);
    const std::size_t id = data.rfind("b_hint");
    ASSERT_NE(id, std::string::npos);
    data[id] = 'x';
    const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(data.begin(), data.end());
    ASSERT_TRUE(p.LoadCurProfile());
    ASSERT_TRUE(user_event_depot->HasHint(1));
    EXPECT_EQ(user_event_depot->GetHint(1).kind, UserEventHint::empty);
    EXPECT_EQ(user_event_depot->GetHint(1).action, -1);
}

// The chips' credits a profile holds: a profile saved now, with a credit a
// fired rule set, loads as it was saved and is written back byte for byte;
// one an earlier build saved with credits its content gave (the ruby 4, the
// emerald 3, the bonus ball 7) loads with what the content gives now and
// what the rules fired set.  Without the rules it is not known what they
// set, and the stored credits stay.
TEST_F(SavedState, TheChipsCreditWhatTheContentAndTheRulesFiredGiveThem)
{
    WriteFile("Settings/user_events.xml", R"(<UserEvents>
        <UserEvent id="richer" mode="any" available_by_default="1"><If type="IF_TEST"/>
            <Then type="THEN_GAME_CHANGE_CHIP_WEIGHT" id="1" amount="30"/></UserEvent>
        <UserEvent id="unfired" mode="any" available_by_default="1"><If type="IF_TEST"/>
            <Then type="THEN_GAME_CHANGE_CHIP_WEIGHT" id="2" amount="99"/></UserEvent>
    </UserEvents>)");
    user_event_depot.Create();
    CUserProfiles& p = Select();
    CUserEventDepot& depot = *user_event_depot;
    const auto credit = [](std::int64_t type) { return chips_depot->GetResCredit(type).amount; };
    depot.Execute(depot.GetEvents()[depot.GetEventIndex().at("richer")]);
    ASSERT_EQ(credit(1), 30);
    ASSERT_EQ(credit(2), 5);
    ASSERT_TRUE(p.SaveCurProfile());
    const std::string now = Data(p);
    chips_depot->ResetChipStates();
    ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
    EXPECT_EQ(credit(1), 30) << "what the fired rule set";
    EXPECT_EQ(credit(2), 5);
    ASSERT_TRUE(p.SaveCurProfile(CUserProfiles::SaveKind::passing));
    EXPECT_TRUE(Data(p) == now) << "a profile saved now is written back unchanged";

    // An earlier build's credits, stored as that build stored them.
    struct Case {
        const char* what;
        bool fired;
        int ruby;
    };
    for (const Case& c : {Case{"no rule fired", false, 10}, Case{"the rule fired", true, 30}}) {
        SCOPED_TRACE(c.what);
        user_event_depot.Create();
        if (c.fired)
            user_event_depot->Execute(user_event_depot->GetEvents()[user_event_depot->GetEventIndex().at("richer")]);
        chips_depot->SetCreditAmount(1, 4);
        chips_depot->SetCreditAmount(2, 3);
        chips_depot->SetCreditAmount(21, 7);
        ASSERT_TRUE(p.SaveCurProfile());
        ASSERT_TRUE(Data(p) != now);
        ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
        EXPECT_EQ(credit(1), c.ruby);
        EXPECT_EQ(credit(2), 5);
        EXPECT_EQ(credit(21), 2) << "the bonus ball's credit";
    }

    // The rules unread: the stored credits stay.
    chips_depot->SetCreditAmount(1, 4);
    ASSERT_TRUE(p.SaveCurProfile());
    user_event_depot.Destroy();
    chips_depot->ResetChipStates();
    ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
    EXPECT_EQ(credit(1), 4);
}

TEST_F(SavedState, TheLevelSlotIsSavedOnlyWhileALevelIsInPlay)
{
    FakeScene scene;
    GetSavedGame().SetGameScene(&scene);
    FakeSlot& adventure = scene.slots[{GAME_MODE_ADVENTURE, 0}];
    SavedLevelState level;
    level.game_field = "board-text-of-level-7";
    level.level_statistics.n_matches = 31;
    level.level_statistics.bonus_uses.push_back(BonusStatData{4, 12.5f});
    level.play_timer = PlayTimerState{300.0f, 120.0f, true, 180.0f};

    struct Case {
        int state;
        bool in_file;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}}) {
        CUserProfiles& p = Select();
        user_record->_adv_playing_level_state = c.state;
        adventure.level = level;
        scene.hints = {3, 1};
        adventure.saves = adventure.loads = scene.loaded = 0;
        ASSERT_TRUE(p.SaveCurProfile());
        EXPECT_EQ(adventure.saves, c.in_file ? 1 : 0) << c.state;
        EXPECT_EQ(Data(p).find("board-text-of-level-7") != std::string::npos, c.in_file) << c.state;
        const bool blitz_saved = scene.slots[{GAME_MODE_BLITZ, 2}].saves != 0;
        EXPECT_FALSE(blitz_saved) << "no blitz level in play";

        adventure.level = SavedLevelState();
        scene.hints.clear();
        ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
        EXPECT_EQ(adventure.loads, c.in_file ? 1 : 0) << c.state;
        EXPECT_EQ(scene.hints, (std::vector<int>{3, 1}));
        EXPECT_EQ(scene.loaded, 1) << "the scene is told no slot is in play";
        if (c.in_file) {
            EXPECT_EQ(adventure.level.game_field, "board-text-of-level-7");
            EXPECT_EQ(adventure.level.level_statistics.n_matches, 31);
            ASSERT_EQ(adventure.level.level_statistics.bonus_uses.size(), 1u);
            EXPECT_EQ(adventure.level.level_statistics.bonus_uses[0].time, 12.5f);
            EXPECT_EQ(adventure.level.play_timer.time_left, 120.0f);
            EXPECT_TRUE(adventure.level.play_timer.is_started);
        }
    }

    // Without a scene the slot's items are still read, and dropped.
    CUserProfiles& p = Select();
    user_record->_adv_playing_level_state = 1;
    ASSERT_TRUE(p.SaveCurProfile());
    GetSavedGame().SetGameScene(nullptr);
    EXPECT_TRUE(p.LoadCurProfile()) << log_.Dump();
    EXPECT_EQ(user_record->_adv_playing_level_state, 1);
}

TEST_F(SavedState, TheTrophyRoomRoundTripsAndRefreshes)
{
    FakeRoom room;
    GetSavedGame().SetTrophyRoom(&room);
    CUserProfiles& p = Select();
    room.state.trophies_state = {{"T1", true}, {"T2", false}};
    room.state.status = 7;
    room.state.sent_logins = {"ann", "bo"};
    room.state.glare_submit_button = true;
    ASSERT_TRUE(p.SaveCurProfile());
    const SavedTrophyRoomState saved = room.state;
    room.state = SavedTrophyRoomState{};
    room.refreshed = 0;
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_EQ(room.state.trophies_state, saved.trophies_state);
    EXPECT_EQ(room.state.status, 7u);
    EXPECT_EQ(room.state.sent_logins, saved.sent_logins);
    EXPECT_TRUE(room.state.glare_submit_button);
    EXPECT_EQ(room.refreshed, 1);
}

// The game object's step of a load comes after the trophy room and before
// the game scene, and never on a save.
TEST_F(SavedState, TheLoadStepRunsBetweenTheRoomAndTheScene)
{
    FakeRoom room;
    FakeScene scene;
    std::vector<std::string> order;
    GetSavedGame().SetTrophyRoom(&room);
    GetSavedGame().SetGameScene(&scene);
    GetSavedGame().SetLoadStep([&] { order.push_back("step: room " + std::to_string(room.refreshed) + ", scene " +
                                                     std::to_string(scene.loaded)); });
    CUserProfiles& p = Select();
    order.clear();
    room.refreshed = scene.loaded = 0;
    ASSERT_TRUE(p.SaveCurProfile());
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(p.LoadCurProfile());
    EXPECT_EQ(order, std::vector<std::string>{"step: room 1, scene 0"});
    EXPECT_EQ(scene.loaded, 1);
}

// Every 8-byte field of a profile turned into a huge length or count: the
// load fails or reads on, and never asks for the memory the value names.
TEST_F(SavedState, DamagedLengthsAndCountsAreRefusedBeforeAllocating)
{
    CUserProfiles& p = Select();
    user_record->_trophies_send_login = "login";
    user_record->_media_history.push_back(CUser::MediaHistory{1, 2, "music"});
    user_record->_adv_start_epoch_user_events.push_back(UserEventStateData{"ev", true, false, 1, false, {1.0f}, {}});
    ASSERT_TRUE(p.SaveCurProfile());
    const std::string good = Data(p);
    std::size_t refused = 0;
    for (const std::uint64_t huge : {std::uint64_t(1) << 40, ~std::uint64_t(0) >> 1}) {
        for (std::size_t at = 0; at + 8 <= good.size(); ++at) {
            std::string damaged = good;
            std::memcpy(&damaged[at], &huge, sizeof huge);
            const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(damaged.begin(), damaged.end());
            log_.Clear();
            p.LoadCurProfile();
            refused += log_.Contains("stored length exceeds the data left") ? 1 : 0;
        }
    }
    EXPECT_GT(refused, 10u) << "the strings and collections are read through the checks";

    // The login's length, found by its text.
    const std::size_t login = good.find("login");
    ASSERT_NE(login, std::string::npos);
    std::string damaged = good;
    const std::uint64_t huge = std::uint64_t(1) << 40;
    std::memcpy(&damaged[login - 8], &huge, sizeof huge);
    const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(damaged.begin(), damaged.end());
    log_.Clear();
    EXPECT_TRUE(p.LoadCurProfile()) << "the new player's state serves";
    EXPECT_TRUE(p.IsCurProfileLoadFailed());
    EXPECT_TRUE(log_.Contains("CUserProfiles: profile load failure")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("stored length exceeds the data left")) << log_.Dump();

    // A stored bool other than 0 and 1, found as the byte that tells two
    // saves apart, alone and inside a fixed array.
    for (bool* flag : {&user_record->_was_intro_shown, &user_record->_adv_resource_avails[3]}) {
        *flag = false;
        const std::string off = Snapshot();
        *flag = true;
        const std::string on = Snapshot();
        ASSERT_EQ(off.size(), on.size());
        std::size_t at = 0;
        while (at < off.size() && off[at] == on[at])
            ++at;
        ASSERT_LT(at, off.size());
        std::string bad = on;
        bad[at] = 2;
        const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(bad.begin(), bad.end());
        log_.Clear();
        p.LoadCurProfile();
        EXPECT_TRUE(p.IsCurProfileLoadFailed());
        EXPECT_TRUE(log_.Contains("stored bool neither 0 nor 1")) << log_.Dump();
    }
}

// Stored progress never shrinks because the game's own content did not
// load: with the rules of the user events and of the chips unreadable, or with
// no content (no depots, no trophy room, no game scene), a profile loads
// and saves back byte for byte, and with the content back every record is
// there.
TEST_F(SavedState, StoredProgressSurvivesContentThatDidNotLoad)
{
    const std::string rules = R"(<UserEvents>
        <UserEvent id="hint" mode="any" available_by_default="1"><If type="IF_TEST"/>
            <Then type="THEN_SHOW_HINT" id="HINT_CITY" page="2"/></UserEvent>
        <UserEvent id="trophy" mode="any" available_by_default="1"><If type="IF_TEST"/></UserEvent>
    </UserEvents>)";
    auto good_content = [&] {
        for (const char* file : {"Settings/user_events.xml", "game_balls.xml"})
            std::filesystem::remove_all(file);
        WriteFile("Settings/user_events.xml", rules);
        user_event_depot.Create();
        WriteFile("game_balls.xml", game_balls);
        CreateChipsDepot("game_balls.xml");
    };
    good_content();
    FakeRoom room;
    FakeScene scene;
    GetSavedGame().SetTrophyRoom(&room);
    GetSavedGame().SetGameScene(&scene);
    CUserProfiles& p = Select();
    CUserEventDepot& depot = *user_event_depot;
    depot.Execute(depot.GetEvents()[depot.GetEventIndex().at("hint")]);
    UserEventData& trophy = depot.GetEvents()[depot.GetEventIndex().at("trophy")];
    trophy.acquired = true;
    trophy.counter = 41;
    chips_depot->GetBallsToRestore()[2].adv_use_count = 17;
    chips_depot->GetBonusBallsToRestore()[0].bt_use_count = 5;
    room.state.trophies_state = {{"T1", true}};
    room.state.status = 3;
    user_record->_adv_playing_level_state = 1;
    FakeSlot& adventure = scene.slots[{GAME_MODE_ADVENTURE, 0}];
    adventure.level.game_field = "board-of-level-4";
    scene.hints = {2};
    ASSERT_TRUE(p.SaveCurProfile());
    const std::string stored = Data(p);

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        // As a package entry that does not unpack: the file service gives
        // no stream, the depots come out empty.
        {"rules files that cannot be read",
         [] {
             for (const char* file : {"Settings/user_events.xml", "game_balls.xml"}) {
                 std::filesystem::remove(file);
                 std::filesystem::create_directory(file);
             }
             user_event_depot.Create();
             CreateChipsDepot("game_balls.xml");
             ASSERT_TRUE(user_event_depot->GetEvents().empty());
             ASSERT_TRUE(chips_depot->GetBalls().empty());
         }},
        {"no content",
         [] {
             user_event_depot.Destroy();
             chips_depot.Destroy();
             GetSavedGame().SetTrophyRoom(nullptr);
             GetSavedGame().SetGameScene(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const_cast<std::vector<char>&>(p.GetProfileData("A")).assign(stored.begin(), stored.end());
        c.damage();
        ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
        ASSERT_TRUE(p.SaveCurProfile(CUserProfiles::SaveKind::passing)) << "the exit save";
        const std::string saved = Data(p);
        EXPECT_EQ(saved.size(), stored.size());
        EXPECT_TRUE(saved == stored) << "Verify the profile is written back unchanged";

        good_content();
        GetSavedGame().SetTrophyRoom(&room);
        GetSavedGame().SetGameScene(&scene);
        room.state = SavedTrophyRoomState{};
        adventure.level = SavedLevelState();
        scene.hints.clear();
        ASSERT_TRUE(p.LoadCurProfile()) << log_.Dump();
        const UserEventData& back = *user_event_depot->FindEvent("trophy");
        EXPECT_TRUE(back.acquired);
        EXPECT_EQ(back.counter, 41);
        ASSERT_EQ(user_event_depot->GetHintSlotCount(), 1u);
        EXPECT_EQ(user_event_depot->GetHint(0).rule_id, "hint");
        EXPECT_EQ(user_event_depot->GetHint(0).kind, UserEventHint::hint);
        EXPECT_EQ(chips_depot->GetBalls()[2].adv_use_count, 17);
        EXPECT_EQ(chips_depot->GetBonusBalls()[0].bt_use_count, 5);
        EXPECT_EQ(room.state.status, 3u);
        EXPECT_EQ(room.state.trophies_state.count("T1"), 1u);
        EXPECT_EQ(adventure.level.game_field, "board-of-level-4");
        EXPECT_EQ(scene.hints, std::vector<int>{2});
    }
}

} // namespace
} // namespace velmo::test
