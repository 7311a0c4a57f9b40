// A test on the game's content as the build packs it: resources.pak opened
// through the engine's file service, the way the game opens it.
#pragma once

#include "../../engine/kernel/file_system/file_system_fixture.h"

namespace velmo::test {

class PackageFixture : public FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        // The directory's password comes from the name the package is opened
        // by: the game opens "resources.pak" from its own folder.
        std::filesystem::copy_file(VELMO_RESOURCES_PAK, "resources.pak");
        Create("resources.pak");
        ASSERT_TRUE(kernel_file_system->IsUsePack());
    }
};

} // namespace velmo::test
