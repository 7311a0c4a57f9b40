// A fixture for the files the player's machine keeps (high scores,
// profiles): the depots fixture with a campaign of 5 levels, three tourney
// levels, a captured log and the profiles holder emptied afterwards.
#pragma once

#include "../depots/depots_fixture.h"
#include "capture_log.h"

#include "os/services/os_services.h"
#include "user/hiscores.h"
#include "user/saved_game.h"
#include "user/user_profiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velmo::test {

class UserFilesFixture : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        // The saved game is the process's: nothing an earlier test loaded
        // into it may be written by this one.
        GetSavedGame().ForgetKept();
        // The OS services move to the program's folder; the files of a test
        // stay in its own.
        const std::filesystem::path folder = std::filesystem::current_path();
        velmo::os_impl::CreateOsServices();
        std::filesystem::current_path(folder);
        CreateCommonDepot(Element(R"(<GameSettings><Common n_total_levels="5" start_tourney_level="1" finish_tourney_level="5"/></GameSettings>)", "Common"));
        CreateTourneyDepot(Element(R"(<GameSettings><Tourney><Levels>
            <Level button_id="T1" level="1" gold_time="60" silver_time="90" bronze_time="120"/>
            <Level button_id="T2" level="2" gold_time="30" silver_time="45" bronze_time="60"/>
            <Level button_id="T3" level="3" gold_time="100" silver_time="150" bronze_time="200"/>
        </Levels><AutoHiscores results_per_level="3"/></Tourney></GameSettings>)",
                                   "Tourney"));
    }

    void TearDown() override
    {
        hiscores_depot.Destroy();
        user_profiles.Destroy();
        velmo::os_impl::DestroyOsServices();
        DepotsFixture::TearDown();
    }

    // Makes `name` the current player: a profile of that name, current, and
    // the player record's uuid set to `uuid_byte` repeated.
    void BePlayer(const std::string& name, unsigned char uuid_byte)
    {
        if (!user_profiles.exists())
            user_profiles.Create(0u, "profiles.xml", DataHook(), DataHook());
        user_profiles->AddUser(name, false);
        user_profiles->SetCurUser(name);
        for (auto& b : user_record->_uuid)
            b = uuid_byte;
    }

    static std::string ReadText(const std::string& path)
    {
        const bytes data = read_file(path);
        return std::string(data.begin(), data.end());
    }

    static bytes read_file(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    CaptureLog log_;
};

} // namespace velmo::test
