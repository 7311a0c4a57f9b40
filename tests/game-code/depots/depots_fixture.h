// A fixture for the game-data depots: a fresh folder with the file service
// over it (level and settings files are written there as loose files), the
// player record, captured reports, and every depot holder emptied afterwards.
#pragma once

#include "../../engine/kernel/file_system/file_system_fixture.h"
#include "report_capture.h"

#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "user/user.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

class DepotsFixture : public FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        Create(nullptr);
        user_record.Create();
    }

    void TearDown() override
    {
        DestroyLevelDepot();
        DestroyGameSettingsDepots();
        user_record.Destroy();
        documents_.clear();
        FileSystemFixture::TearDown();
    }

    // The root element of a document parsed from `text`; the document lives
    // as long as the test.
    CXmlNode Root(const std::string& text)
    {
        documents_.push_back(std::make_unique<CXmlFile>(text, true));
        return documents_.back()->SelectNode("/*");
    }

    // A child element of the root of `text` ("Adventure" of "GameSettings").
    CXmlNode Element(const std::string& text, const char* child) { return Root(text).SelectNode(child); }

    // Writes a loose file below the test's folder.
    void WriteFile(const std::string& name, const std::string& text) { write_bytes(name, to_bytes(text)); }

    void SetMode(int mode, std::uint64_t level)
    {
        user_record->_game_mode = mode;
        // Blitz levels belong to a difficulty.
        if (mode == GAME_MODE_BLITZ && user_record->_blz_difficulty == BLITZ_DIFFICULTY_NONE)
            user_record->_blz_difficulty = BLITZ_DIFFICULTY_EASY;
        user_record->SetLevel(static_cast<std::int64_t>(level), mode, 0);
    }

    ReportCapture reports_;

private:
    std::vector<std::unique_ptr<CXmlFile>> documents_;
};

// Settings with the level ranges of a campaign of 100 levels and 20 extras.
inline const char* const common_settings = R"(<GameSettings>
    <Common n_total_levels="120" start_adventure_level="1" finish_adventure_level="100"
            start_tourney_level="1" finish_tourney_level="120" start_blitz_level="3" finish_blitz_level="52"
            start_extras_level="101" finish_extras_level="120" cell_w="36" cell_h="36"/>
</GameSettings>)";

} // namespace velmo::test
