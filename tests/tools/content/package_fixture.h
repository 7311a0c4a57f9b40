// A test on the game's content as the build packs it: resources.pak opened
// through the engine's file service, the way the game opens it.
#pragma once

#include "../../engine/kernel/file_system/file_system_fixture.h"

#include "libbitmapio/BitmapIO.h"

#include <string>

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

    // Decodes the package's picture `file` into `picture`.
    static ::testing::AssertionResult LoadPackedPicture(const std::string& file, CBitmapIO& picture)
    {
        core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(file.c_str());
        if (!stream)
            return ::testing::AssertionFailure() << file << " is not in the package";
        const bytes png = stream_bytes(*stream);
        if (!picture.LoadFromMemory(png.data(), static_cast<long>(png.size())))
            return ::testing::AssertionFailure() << file << " does not decode";
        return ::testing::AssertionSuccess();
    }
};

} // namespace velmo::test
