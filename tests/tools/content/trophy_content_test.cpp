// The trophies of tools/content/make_trophy_room.py as the build packs them:
// the trophies that share a shape and differ in metal (gold, silver,
// bronze: the shape comes back every third trophy, the metal changes every
// third) are told apart by their colour, earned or not yet (the dim ones).
#include "package_fixture.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

using TrophyContentTest = PackageFixture;

struct Cell {
    int x, y, w, h;
};

TEST_F(TrophyContentTest, TrophiesOfOneShapeDifferInTheirMetalLitOrDim)
{
    CXmlFile script;
    ASSERT_TRUE(script.Open("Settings/graphics.xml"));
    const CXmlNode texture = script.SelectNode("/ResourceScript/Texture[@alias='trophy_room_trophies']");
    ASSERT_TRUE(texture.IsValid());
    const std::string file = texture.GetString("file", "");
    CBitmapIO picture;
    ASSERT_TRUE(LoadPackedPicture(file, picture));

    // The trophies in the order the room's rules give them, each earned and dim.
    std::vector<std::string> names;
    std::vector<Cell> lit, dim;
    const auto cell_of = [&texture](const std::string& alias) {
        const CXmlNodeList sprites = texture.SelectNodes("Sprite");
        for (unsigned s = 0; s < sprites.GetCount(); ++s)
            if (sprites.GetNode(s).GetString("alias", "") == alias) {
                const core::rect2f r = sprites.GetNode(s).GetRect2f("rect", core::rect2f());
                return Cell{int(r.left), int(r.top), int(r.right) - int(r.left), int(r.bottom) - int(r.top)};
            }
        return Cell{0, 0, 0, 0};
    };
    const CXmlNodeList sprites = texture.SelectNodes("Sprite");
    for (unsigned s = 0; s < sprites.GetCount(); ++s) {
        const std::string alias = sprites.GetNode(s).GetString("alias", "");
        if (alias.rfind("trophy_room_", 0) == 0 || alias.size() < 4 || alias.compare(alias.size() - 4, 4, "_off") == 0)
            continue;
        const Cell off = cell_of(alias + "_off");
        ASSERT_GT(off.w, 0) << alias << " has no dim look";
        names.push_back(alias);
        lit.push_back(cell_of(alias));
        dim.push_back(off);
    }
    ASSERT_GE(names.size(), 9u) << "every shape in every metal";

    // The mean colour of the object's opaque texels.
    const auto mean = [&picture](const Cell& c) {
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                const unsigned char* p =
                    picture.GetPixels() + std::size_t(y) * picture.GetStride() + std::size_t(x) * 4;
                if (p[3] < 200)
                    continue;
                for (int k = 0; k < 3; ++k)
                    sum[k] += p[k];
                ++n;
            }
        for (double& v : sum)
            v /= std::max(n, 1);
        return sum;
    };
    const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const std::size_t j : {i + 3, i + 6}) {
            if (j >= names.size())
                continue;
            EXPECT_GE(distance(mean(lit[i]), mean(lit[j])), 60.0) << names[i] << " and " << names[j] << " earned";
            EXPECT_GE(distance(mean(dim[i]), mean(dim[j])), 32.0) << names[i] << " and " << names[j] << " dim";
        }
}

} // namespace
} // namespace velmo::test
