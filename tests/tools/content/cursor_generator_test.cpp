// The cursor pictures: the same bytes on every run and in the build, and the
// shipped scripts fit them: every sprite cut from the cursor texture lies on
// it with its hot spot inside, and every cursor names a sprite kind that
// exists.
#include "generator_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace velmo::test {
namespace {

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& png)
{
    // Reads a big-endian 32-bit value starting at byte `at`; each byte is cast to unsigned char
    // first so that a byte above 127 is not sign-extended before the shift.
    auto be32 = [&png](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // Width and height sit at bytes 16 and 20, inside the header chunk that follows the 8-byte
    // signature; a string shorter than 24 bytes or lacking "PNG" at bytes 1..3 gives 0 by 0, which
    // fails the width check below.
    return png.size() >= 24 && png.compare(1, 3, "PNG") == 0 ? std::make_pair(be32(16), be32(20))
                                                             : std::make_pair(0, 0);
}

// Splits a list such as "0,0,32,32" into floats by turning commas into spaces; reading stops at
// the first piece that is not a number, so "4,x,5" gives only {4}.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    std::stringstream parts(std::regex_replace(text, std::regex(","), " "));
    for (float v; parts >> v;)
        out.push_back(v);
    return out;
}

TEST(CursorGenerator, SameBytesEveryRunAndTheScriptsFitThePicture)
{
    const auto tree = SameBytesEveryRun("make_cursors.py", "cursors");

    const std::string texture = "Textures/Cursor/cursors.png";
    ASSERT_TRUE(tree.count(texture));
    const auto [width, height] = png_size(tree.at(texture));
    ASSERT_GT(width, 0);

    const std::string graphics = ReadWholeFile(VELMO_CONTENT_DIR "/Settings/graphics.xml");
    // The lazy group stops at the first closing tag, so it captures only this texture's sprites;
    // alias and file must appear in exactly this order and spacing.
    const std::regex block("<Texture alias=\"cursors\" file=\"" + texture + "\">([\\s\\S]*?)</Texture>");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(graphics, found, block));
    const std::string sprites = found[1];
    // Attributes must come in this order; frames is optional and counts as 1 when absent.
    const std::regex sprite(R"re(<Sprite alias="([^"]+)" rect="([^"]+)" hot_spot="([^"]+)"(?: frames="(\d+)")?)re");
    std::set<std::string> kinds;
    for (auto it = std::sregex_iterator(sprites.begin(), sprites.end(), sprite); it != std::sregex_iterator(); ++it) {
        const std::string alias = (*it)[1];
        kinds.insert(alias);
        const std::vector<float> rect = numbers((*it)[2]), hot = numbers((*it)[3]);
        ASSERT_EQ(rect.size(), 4u) << alias;
        ASSERT_EQ(hot.size(), 2u) << alias;
        const int frames = (*it)[4].matched ? std::stoi((*it)[4]) : 1;
        // Frames lie side by side along x, so a strip of 3 frames 16 wide starting at x 8 ends at
        // 8 + 16 * 3 = 56.
        EXPECT_LE(rect[0] + rect[2] * frames, width) << alias << ": frames run off the picture";
        EXPECT_LE(rect[1] + rect[3], height) << alias;
        // The hot spot is measured from the sprite's own corner and must lie strictly inside one
        // frame.
        EXPECT_TRUE(hot[0] >= 0 && hot[0] < rect[2] && hot[1] >= 0 && hot[1] < rect[3]) << alias;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"cursor_arrow", "cursor_hand"}));

    // A held bonus's cursor shows the bonus's own picture, cut from the
    // bonuses' texture.
    std::set<std::string> named_kinds = kinds;
    const std::regex bonus_block("<Texture alias=\"bonuses\" file=\"Textures/Game/bonuses.png\">([\\s\\S]*?)</Texture>");
    std::smatch bonus_found;
    ASSERT_TRUE(std::regex_search(graphics, bonus_found, bonus_block));
    const std::string bonus_sprites = bonus_found[1];
    for (auto it = std::sregex_iterator(bonus_sprites.begin(), bonus_sprites.end(), sprite); it != std::sregex_iterator();
         ++it)
        named_kinds.insert((*it)[1]);

    const std::string cursors = ReadWholeFile(VELMO_CONTENT_DIR "/Settings/cursors.xml");
    const std::regex named(R"re(sprite="([^"]+)")re");
    int named_count = 0;
    for (auto it = std::sregex_iterator(cursors.begin(), cursors.end(), named); it != std::sregex_iterator(); ++it) {
        ++named_count;
        EXPECT_TRUE(named_kinds.count((*it)[1])) << (*it)[1] << " is not a sprite kind";
    }
    // Without this, a cursors file the pattern never matches would pass with nothing checked.
    EXPECT_GT(named_count, 0);
}

} // namespace
} // namespace velmo::test
