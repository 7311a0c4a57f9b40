// The set-up of the control screen tests: the engine to start on the game's
// resources.pak with the game's textures, sprites and control kinds.
#pragma once

#include "../../kernel/start/package_screen_fixture.h"

namespace velmo::test {

class ControlsScreenFixture : public PackageScreenFixture {
protected:
    void SetUp() override
    {
        PackageScreenFixture::SetUp();
        description_.texture_script = "Settings/graphics.xml";
        description_.sprite_script = "Settings/graphics.xml";
        description_.gui_script = "Settings/controls.xml";
    }
};

} // namespace velmo::test
