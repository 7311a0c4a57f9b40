// Fuzzes a saved board inside a profile along the path the game scene takes
// when the player resumes a level: the input is the board's saved text, kept
// in a profile's adventure slot with the level in play, written to the
// profiles file and read back by a fresh reader; then the scene's check of
// the saved board, the level depot built from the checked text, the board
// resumed from it (the two must agree on the board), a little play, the
// board saved into the profile again and read back once more.  A damaged
// board must be dropped by the check; anything the check lets through must
// build, play and round-trip without a report.
#include "board_play.h"
#include "user_files.h"

#include "game_types.h"
#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/gamefield/level_file.h"
#include "user/saved_game.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The game scene's part of the saved state: one adventure slot.
class SceneSlot final : public ISavedGameScene, public ISavedLevelSlot {
public:
    ISavedLevelSlot* GetSavedSlot(int mode, int) override { return mode == GAME_MODE_ADVENTURE ? this : nullptr; }
    std::vector<int>& GetHintsToShow() override { return hints; }
    void OnSavedStateLoaded() override {}
    void SaveLevel(SavedLevelState& out) override { out = state; }
    void LoadLevel(SavedLevelState&& in) override { state = std::move(in); }

    SavedLevelState state;
    std::vector<int> hints;
};

void Prepare()
{
    if (user_record.exists())
        return;
    user_record.Create();
    velmo::CXmlFile balls(R"(<Balls><Ball type="1" available="1"/><Ball type="2" available="1"/>
        <Ball type="3" available="1"/><BonusBall type="21" available="1"/></Balls>)",
                          true);
    chips_depot.Create(balls.SelectNode("/*"));
    velmo::CXmlFile common(R"(<Common n_total_levels="5" cell_w="36" cell_h="36"/>)", true);
    CreateCommonDepot(common.SelectNode("/*"));
}

// Writes the profiles with the board in the adventure slot, then reads them
// back with a fresh reader: the board must come back as it went in.
std::string ThroughTheProfile(const std::string& path, SceneSlot& scene, const std::string& board)
{
    std::remove(path.c_str());
    {
        CUserProfiles writer(CUserProfiles::archive_binary, path, {}, {}, velmo::fuzz::WritePlainly);
        InstallSavedGame(writer);
        writer.AddUser("p", false);
        writer.SetCurUser("p");
        user_record->_game_mode = GAME_MODE_ADVENTURE;
        user_record->SetLevel(1, GAME_MODE_ADVENTURE, 0);
        user_record->SetLevelPlaying(GAME_MODE_ADVENTURE, 0);
        scene.state = SavedLevelState();
        scene.state.game_field = board;
        if (!writer.SaveCurProfile())
            std::abort();
    }
    scene.state = SavedLevelState();
    CUserProfiles reader(CUserProfiles::archive_binary, path, {}, {}, velmo::fuzz::WritePlainly);
    InstallSavedGame(reader);
    if (!reader.LoadCurProfile() || reader.IsCurProfileLoadFailed() ||
        !user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0) || scene.state.game_field != board)
        std::abort();
    return scene.state.game_field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velmo::fuzz::PrepareFolder() + "profiles.xml";
    Prepare();
    static SceneSlot scene;
    GetSavedGame().SetGameScene(&scene);
    const std::string saved = ThroughTheProfile(path, scene, std::string(reinterpret_cast<const char*>(data), size));

    // The scene's check, before anything uses the board.
    std::string error;
    const std::string checked = CheckSavedBoard(saved, error);
    if (checked.empty())
        return 0;
    if (!CreateLevelDepotFromText(checked, "levels/adventure_001.xml"))
        std::abort();
    CBoardModel& model = velmo::fuzz::BoardModel();
    LevelDesc fresh;
    fresh.width = 3;
    fresh.height = 3;
    if (!model.ResumeLevel(checked, fresh, {}))
        std::abort();
    const CellGrid& grid = model.GetGrid();
    if (level_depot->GetWidth() != grid.width || level_depot->GetHeight() != grid.height ||
        level_depot->GetCellCount() != grid.CellCount())
        std::abort();

    velmo::fuzz::PlayBoard(model);
    const std::string played = model.SaveLevel();
    LevelDesc again;
    if (!ReadLevelText(played, again, error) || WriteLevelText(again) != played)
        std::abort();
    if (ThroughTheProfile(path, scene, played) != played)
        std::abort();
    return 0;
}
