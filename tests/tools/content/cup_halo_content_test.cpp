// The glow behind the cup of a blitz run in progress, as the build packs it:
// the menu lights the current difficulty's cup with it, and that cup may be
// a large one or the small plinth of none, so the glow is round and soft,
// never the outline of a cup of its own that would stand as a ghost beside
// the small one.
#include "package_fixture.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace velmo::test {
namespace {

using CupHaloContentTest = PackageFixture;

TEST_F(CupHaloContentTest, TheBlitzMenuLightsItsCupWithARoundGlow)
{
    CXmlFile layout;
    ASSERT_TRUE(layout.Open("Settings/Scenes/Menu/menu_blitz_gui.xml"));
    std::set<std::string> aliases;
    for (const char* id : {"ID_HIGHLIGHT_LOW", "ID_HIGHLIGHT_MEDIUM", "ID_HIGHLIGHT_HIGH"}) {
        const CXmlNode image = layout.SelectNode(std::string("//BlitzDialog/Control[@id='") + id + "']");
        ASSERT_TRUE(image.IsValid()) << id;
        aliases.insert(image.GetString("sprite", ""));
    }
    ASSERT_EQ(aliases.size(), 1u) << "one glow for the three cups";
    const std::string alias = *aliases.begin();

    CXmlFile script;
    ASSERT_TRUE(script.Open("Settings/graphics.xml"));
    CXmlNode sprite;
    std::string file;
    const CXmlNodeList textures = script.SelectNodes("//Texture");
    for (unsigned t = 0; t < textures.GetCount() && file.empty(); ++t) {
        const CXmlNode found = textures.GetNode(t).SelectNode("Sprite[@alias='" + alias + "']");
        if (found.IsValid()) {
            sprite = found;
            file = textures.GetNode(t).GetString("file", "");
        }
    }
    ASSERT_FALSE(file.empty()) << "no sprite " << alias;
    CBitmapIO picture;
    ASSERT_TRUE(LoadPackedPicture(file, picture));
    const core::rect2f r = sprite.GetRect2f("rect", core::rect2f());
    const int left = int(r.left), top = int(r.top);
    const int size = int(r.right) - left;
    ASSERT_EQ(int(r.bottom) - top, size);
    const auto alpha = [&](double x, double y) {
        const int px = std::clamp(int(std::lround(x)), 0, size - 1);
        const int py = std::clamp(int(std::lround(y)), 0, size - 1);
        return int(picture.GetPixels()[std::size_t(top + py) * picture.GetStride() + std::size_t(left + px) * 4 + 3]);
    };
    // On every circle round the middle the glow is the same all round.
    const double middle = (size - 1) / 2.0;
    int most = 0;
    for (double radius = 4.0; radius < size / 2.0 - 2.0; radius += 3.0) {
        int low = 255, high = 0;
        for (int step = 0; step < 72; ++step) {
            const double angle = step * 2.0 * 3.14159265358979 / 72.0;
            const int a = alpha(middle + radius * std::cos(angle), middle + radius * std::sin(angle));
            low = std::min(low, a);
            high = std::max(high, a);
        }
        EXPECT_LE(high - low, 24) << alias << ": at " << radius << " px from the middle its alpha runs from " << low
                                  << " to " << high;
        most = std::max(most, high);
    }
    EXPECT_GE(most, 96) << alias << " shows";
}

} // namespace
} // namespace velmo::test
