/*
 * Packs the given name-to-content pairs with the pak tool's writer into "test.pak", then rebuilds
 * the file service over that package.
 */
#include "caches_fixture.h"

#include "pak_writer.h"

namespace velmo::test {

void CachesFixture::UsePackage(const Files& files)
{
    pak_tool::package_writer writer;
    for (const auto& [name, content] : files)
        EXPECT_TRUE(writer.add(name, std::vector<std::uint8_t>(content.begin(), content.end()), true)) << name;
    const std::string path = folder_ / "test.pak";
    ASSERT_TRUE(writer.write(path, path));
    CloseFiles();
    OpenFiles(path.c_str());
    // The log is cleared after reopening, so records from the reopen do not count against the
    // test.
    log_.Clear();
}

} // namespace velmo::test
