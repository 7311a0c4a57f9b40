// The set-up of the game's screen tests: the engine to start on the game's
// built resources.pak with its textures, sprites, control kinds, particles
// and sounds (the program defines VELMO_RESOURCES_PAK).
#pragma once

#include "../engine/gui/screen/controls_screen_fixture.h"

namespace velmo::test {

class GameScreenFixture : public ControlsScreenFixture {
protected:
    void SetUp() override
    {
        ControlsScreenFixture::SetUp();
        description_.magic_script = "Settings/particles.xml";
        description_.sound_script = "Settings/samples.xml";
    }
};

} // namespace velmo::test
