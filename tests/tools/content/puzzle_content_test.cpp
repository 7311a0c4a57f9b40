// The mini-puzzles' shared parts as the build packs them: the sheet of
// tools/content/make_puzzles.py cut by the script it writes beside it.
// Each part lies in clear texels: a sprite drawn filtered at a fraction of
// a pixel takes in the texels round its rectangle, and an opaque neighbour
// there shows as a line along its edge.  The slide puzzle's pieces, cut
// from a construction's faded picture, differ from one another: none is
// only sky or grass like another.  The circles puzzle's turning rings are
// round; a fixed band, which never turns, is drawn as a frame, square to its
// corners; each carries its gold pointer (the frame's marks home).
#include "package_fixture.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
    CBitmapIO picture;
    ASSERT_TRUE(LoadPackedPicture(file, picture));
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

// A picture read from the package.
struct Picture {
    CBitmapIO bitmap;
    const unsigned char* At(int x, int y) const
    {
        return bitmap.GetPixels() + std::size_t(y) * bitmap.GetStride() + std::size_t(x) * 4;
    }
};

TEST_F(PuzzleContentTest, TheSlidePuzzlesPiecesDifferFromOneAnother)
{
    CXmlFile epochs;
    ASSERT_TRUE(epochs.Open("Settings/Scenes/Shop/epochs.xml"));
    const std::string default_parts = epochs.SelectNode("/Epochs").GetString("def_puzzle_parts", "4, 4");
    CXmlFile script;
    ASSERT_TRUE(script.Open("Settings/Scenes/City/city_graphics.xml"));
    std::map<std::string, Picture> pictures;
    const CXmlNodeList puzzles = epochs.SelectNodes("//Puzzle[@type='move']");
    ASSERT_GT(puzzles.GetCount(), 0u);
    for (unsigned p = 0; p < puzzles.GetCount(); ++p) {
        const CXmlNode puzzle = puzzles.GetNode(p);
        const std::string alias = puzzle.GetString("sprite", "");
        SCOPED_TRACE(alias);
        CXmlNode sprite;
        std::string file;
        const CXmlNodeList textures = script.SelectNodes("//Texture");
        for (unsigned t = 0; t < textures.GetCount() && file.empty(); ++t) {
            const CXmlNodeList sprites = textures.GetNode(t).SelectNodes("Sprite");
            for (unsigned s = 0; sprites.IsValid() && s < sprites.GetCount() && file.empty(); ++s)
                if (sprites.GetNode(s).GetString("alias", "") == alias) {
                    sprite = sprites.GetNode(s);
                    file = textures.GetNode(t).GetString("file", "");
                }
        }
        ASSERT_FALSE(file.empty()) << "no sprite " << alias;
        if (!pictures.count(file)) {
            ASSERT_TRUE(LoadPackedPicture(file, pictures[file].bitmap));
        }
        const Picture& picture = pictures[file];
        const core::rect2f r = sprite.GetRect2f("rect", core::rect2f());
        int columns = 0, rows = 0;
        char comma = 0;
        std::istringstream(puzzle.GetString("parts", default_parts.c_str())) >> columns >> comma >> rows;
        ASSERT_GT(columns * rows, 1);
        const int left = int(r.left), top = int(r.top);
        const int w = (int(r.right) - left) / columns, h = (int(r.bottom) - top) / rows;
        // The mean difference of two pieces laid over each other, per channel.
        const auto difference = [&](int a, int b) {
            double sum = 0.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned char* pa = picture.At(left + (a % columns) * w + x, top + (a / columns) * h + y);
                    const unsigned char* pb = picture.At(left + (b % columns) * w + x, top + (b / columns) * h + y);
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(int(pa[c]) - int(pb[c]));
                }
            return sum / (3.0 * w * h);
        };
        for (int a = 0; a < columns * rows; ++a)
            for (int b = a + 1; b < columns * rows; ++b)
                EXPECT_GE(difference(a, b), 10.0) << "pieces " << a << " and " << b << " look alike";
    }
}

TEST_F(PuzzleContentTest, OnlyTheRingsThatTurnLookLikeRings)
{
    CXmlFile epochs;
    ASSERT_TRUE(epochs.Open("Settings/Scenes/Shop/epochs.xml"));
    CXmlFile script;
    ASSERT_TRUE(script.Open("Settings/Scenes/City/city_graphics.xml"));
    std::map<std::string, Picture> pictures;
    const CXmlNodeList puzzles = epochs.SelectNodes("//Puzzle[@type='circles']");
    ASSERT_GT(puzzles.GetCount(), 0u);
    int fixed_bands = 0;
    for (unsigned p = 0; p < puzzles.GetCount(); ++p) {
        const CXmlNodeList items = puzzles.GetNode(p).SelectNodes("Circles/Item");
        ASSERT_GT(items.GetCount(), 0u);
        for (unsigned i = 0; i < items.GetCount(); ++i) {
            const std::string alias = items.GetNode(i).GetString("sprite", "");
            const bool fixed = items.GetNode(i).GetBool("fixed", false);
            SCOPED_TRACE(alias + (fixed ? " (fixed)" : ""));
            fixed_bands += fixed ? 1 : 0;
            CXmlNode sprite;
            std::string file;
            const CXmlNodeList textures = script.SelectNodes("//Texture");
            for (unsigned t = 0; t < textures.GetCount() && file.empty(); ++t) {
                const CXmlNodeList sprites = textures.GetNode(t).SelectNodes("Sprite");
                for (unsigned s = 0; sprites.IsValid() && s < sprites.GetCount() && file.empty(); ++s)
                    if (sprites.GetNode(s).GetString("alias", "") == alias) {
                        sprite = sprites.GetNode(s);
                        file = textures.GetNode(t).GetString("file", "");
                    }
            }
            ASSERT_FALSE(file.empty()) << "no sprite " << alias;
            if (!pictures.count(file)) {
                ASSERT_TRUE(LoadPackedPicture(file, pictures[file].bitmap));
            }
            const Picture& picture = pictures[file];
            const core::rect2f r = sprite.GetRect2f("rect", core::rect2f());
            const int left = int(r.left), top = int(r.top);
            const int size = int(r.right) - left;
            ASSERT_EQ(int(r.bottom) - top, size) << "a ring lies in a square";
            // Every corner of the square: outside a ring, inside a frame.
            for (const auto& [x, y] : {std::pair{1, 1}, {size - 2, 1}, {1, size - 2}, {size - 2, size - 2}}) {
                const int alpha = picture.At(left + x, top + y)[3];
                if (fixed) {
                    EXPECT_GE(alpha, 250) << "corner " << x << ", " << y;
                } else {
                    EXPECT_LE(alpha, 8) << "corner " << x << ", " << y;
                }
            }
            // The pointer hangs from the ring's top edge, on its middle line:
            // look for its gold a few pixels below the edge.
            int top_edge = -1;
            for (int y = 0; y < size / 2 && top_edge < 0; ++y)
                if (picture.At(left + size / 2, top + y)[3] >= 128)
                    top_edge = y;
            ASSERT_GE(top_edge, 0);
            bool gold = false;
            for (int y = top_edge + 2; y < top_edge + 9; ++y) {
                const unsigned char* px = picture.At(left + size / 2, top + y);
                gold = gold || (px[0] >= 180 && px[1] >= 120 && int(px[0]) - int(px[2]) >= 60 && px[3] >= 200);
            }
            EXPECT_TRUE(gold) << "its pointer";
        }
    }
    EXPECT_GT(fixed_bands, 0) << "the catalogue has fixed bands to look at";
}

} // namespace
} // namespace velmo::test
