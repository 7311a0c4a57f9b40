// Fuzzes the high-score file of the save folder: reading it (with the
// scramble's load hook when the input's first byte is odd), every lookup
// and booking over the tables, and writing them back.
#include "user_files.h"

#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input becomes the high-score file in the save folder.
    const std::string path = velmo::fuzz::WriteInput("hiscores.xml", data, size);
    // The first input also builds the user record and the common and tourney depots from fixed
    // settings with two tourney levels.
    if (!user_record.exists()) {
        user_record.Create();
        velmo::CXmlFile settings(R"(<GameSettings>
            <Common n_total_levels="20" start_tourney_level="1" finish_tourney_level="20"/>
            <Tourney><Levels>
                <Level button_id="T1" level="1" gold_time="60" silver_time="90" bronze_time="120"/>
                <Level button_id="T2" level="2" gold_time="30" silver_time="45" bronze_time="60"/>
            </Levels><AutoHiscores results_per_level="5"/></Tourney></GameSettings>)",
                                 true);
        CreateCommonDepot(settings.SelectNode("//Common"));
        CreateTourneyDepot(settings.SelectNode("//Tourney"));
    }
    // An empty input always gets the default hook.
    const DataHook hook = size != 0 && (data[0] & 1) != 0 ? MakeScrambleHook(ScrambleKey()) : DataHook();
    {
        CHiscores hiscores(hook, hook, {}, path, velmo::fuzz::WritePlainly);
        std::vector<TourneyStandingData> standings;
        hiscores.GetTourneyStandings(standings);
        // Levels 0 and 3 lie outside the two tourney levels set up.
        for (std::int64_t level : {0, 1, 2, 3})
            hiscores.FindCurUserInTourney(hiscores.GetTourneyTable(level));
        hiscores.SetTourneyTime(1, 10.0f);
        hiscores.SetAdventureTime(20, 5.0f);
        for (unsigned difficulty = 0; difficulty <= 4; ++difficulty) {
            hiscores.GetBlitzPlace(difficulty, 3, 100);
            hiscores.AddBlitzResult(difficulty, 3, 100);
            CHiscores::BlitzTable copy = hiscores.GetBlitzTable(difficulty);
            hiscores.AddBlitzRecord(copy, 0, 0);
            hiscores.FindCurUserInBlitz(copy);
        }
        // Writing the tables and reading them back checks a round trip over whatever was loaded.
        hiscores.Save();
        hiscores.Load();
    }
    // Removes a file the reader set aside, so the next input starts without it.
    std::remove((path + ".damaged").c_str());
    return 0;
}
