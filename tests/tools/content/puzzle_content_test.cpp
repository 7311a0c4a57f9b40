// The mini-puzzles' shared parts as the build packs them: the sheet of
// tools/content/make_puzzles.py cut by the script it writes beside it.
// Each part lies in clear texels: a sprite drawn filtered at a fraction of
// a pixel takes in the texels round its rectangle, and an opaque neighbour
// there shows as a line along its edge.
#include "package_fixture.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <algorithm>
#include <string>

namespace velmo::test {
namespace {

using PuzzleContentTest = PackageFixture;

TEST_F(PuzzleContentTest, EveryPartLiesInClearTexels)
{
    CXmlFile script;
    ASSERT_TRUE(script.Open("Settings/Scenes/Shop/puzzle_graphics.xml"));
    const CXmlNode texture = script.SelectNode("/ResourceScript/Texture");
    ASSERT_TRUE(texture.IsValid());
    const std::string file = texture.GetString("file", "");
    core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(file.c_str());
    ASSERT_TRUE(stream) << file;
    const bytes png = stream_bytes(*stream);
    CBitmapIO picture;
    ASSERT_TRUE(picture.LoadFromMemory(png.data(), static_cast<long>(png.size()))) << file;
    const auto alpha = [&picture](int x, int y) {
        return picture.GetPixels()[std::size_t(y) * picture.GetStride() + std::size_t(x) * 4 + 3];
    };

    const CXmlNodeList sprites = texture.SelectNodes("Sprite");
    ASSERT_GT(sprites.GetCount(), 0u);
    for (unsigned s = 0; s < sprites.GetCount(); ++s) {
        const CXmlNode sprite = sprites.GetNode(s);
        const std::string alias = sprite.GetString("alias", "");
        SCOPED_TRACE(alias);
        const core::rect2f r = sprite.GetRect2f("rect", core::rect2f());
        const int left = int(r.left), top = int(r.top), width = int(r.right) - left;
        // An animation's frames follow its first one to the right.
        const int frames = std::max(1, sprite.GetInt("frames", 1));
        const int right = left + width * frames;
        const int bottom = int(r.bottom);
        ASSERT_LE(right, picture.GetWidth());
        ASSERT_LE(bottom, picture.GetHeight());
        int most = 0;
        for (int x = left; x < right; ++x) {
            if (top > 0)
                most = std::max<int>(most, alpha(x, top - 1));
            if (bottom < picture.GetHeight())
                most = std::max<int>(most, alpha(x, bottom));
        }
        for (int y = top; y < bottom; ++y) {
            if (left > 0)
                most = std::max<int>(most, alpha(left - 1, y));
            if (right < picture.GetWidth())
                most = std::max<int>(most, alpha(right, y));
        }
        // The faint rim of a card's rounded edge may touch the next row.
        EXPECT_LE(most, 24) << "an opaque neighbour along the edge of " << alias;
    }
}

} // namespace
} // namespace velmo::test
