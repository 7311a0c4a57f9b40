// The set-up of the screen tests: the engine is to start on the game's built
// resources.pak, opened beside the test program the way the game opens it,
// with the game's save-folder settings, fonts and locale, without audio and
// with alerts going to the log.  The program defines VELMO_RESOURCES_PAK.
#pragma once

#include "package_beside_program.h"
#include "start_fixture.h"

#include <filesystem>

namespace velmo::test {

class PackageScreenFixture : public StartFixture {
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        previous_ = std::filesystem::current_path();
        // The directory's password comes from the name "resources.pak", and
        // the engine starts in the program's folder.
        PlacePackageBesideProgram(VELMO_RESOURCES_PAK);
        UseGameSaveFolder(description_);
        description_.use_pack = true;
        description_.pak_name = "resources.pak";
        description_.use_audio = false;
        description_.alerts_to_log = true;
        description_.font_script = "Settings/fonts.xml";
        description_.locale_script = "Settings/locale.xml";
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        StartFixture::TearDown();
    }

    engine::ini description_;
    std::filesystem::path previous_;
};

} // namespace velmo::test
