// The game's shipped content packed as the game packs it: content/ with the
// generated levels and city into a resource package, opened through the file
// system, and the game settings' depots read from it as the game's
// initialisation reads them.
#pragma once

#include "../depots_fixture.h"
#include "../stored_profile.h"

#include "kernel/file_system.h"
#include "pak_writer.h"
#include "scenes/game/game_scene/field_rules.h"
#include "scenes/game/gamefield/level_file.h"

#include <cctype>
#include <memory>
#include <string>

namespace velmo::test {

inline const std::string settings_folder = "Settings/Scenes/Game/";

// A text in lower case, as the checks of the shipped words compare it.
inline std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ShippedSettingsTest : public DepotsFixture {
protected:
    void SetUp() override
    {
        DepotsFixture::SetUp();
        Destroy();
        pak_tool::package_writer writer;
        std::string error;
        ASSERT_TRUE(pak_tool::add_folder(writer, VELMO_CONTENT_DIR, error)) << error;
        ASSERT_TRUE(pak_tool::add_folder(writer, VELMO_CONTENT_GEN_DIR "/levels", error)) << error;
        ASSERT_TRUE(pak_tool::add_folder(writer, VELMO_CONTENT_GEN_DIR "/city", error)) << error;
        ASSERT_TRUE(writer.write("resources.pak", "resources.pak"));
        IFileSystem& files = Create("resources.pak");
        ASSERT_TRUE(files.IsUsePack());
        log_.Clear();

        // As the game's initialisation does: the settings, then (with the
        // player record in place) the chips.
        settings_ = std::make_unique<CXmlFile>(settings_folder + "game_settings.xml", false);
        CreateGameSettingsDepots();
        CreateChipsDepot(settings_folder + "game_balls.xml");
    }

    // The shipped file of a level, as the board reads it.
    LevelDesc ReadLevel(std::int64_t level)
    {
        const std::string name = common_depot->GetLevelFileName(static_cast<std::uint64_t>(level), GAME_MODE_TOURNEY);
        LevelDesc desc;
        core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(name.c_str());
        EXPECT_TRUE(stream) << name;
        if (!stream)
            return desc;
        const bytes text = stream_bytes(*stream);
        std::string error;
        EXPECT_TRUE(ReadLevelText(std::string(text.begin(), text.end()), desc, error)) << name << ": " << error;
        return desc;
    }

    std::unique_ptr<CXmlFile> settings_;
};

} // namespace velmo::test
