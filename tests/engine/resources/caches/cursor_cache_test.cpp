// The cursor cache: descriptions read with their defaults, word lists,
// unknown aliases answered with the default arrow, and its debug lines in
// plain ASCII.
#include "caches_fixture.h"

#include "resources/caches/impl/cursor_cache_impl.h"

namespace velmo::test {
namespace {

using resources_impl::CCursorCache;

// Adds nothing to CachesFixture; each test builds its own CCursorCache.
class CursorCache : public CachesFixture {};

// Attributes that are left out default to empty strings, 0, the zero vector and NONE. The mode
// flags are TAILED 1, ANIMATE 2 and ANIMATEIDLE 4, so "TAILED, ANIMATE" gives 3 and
// "ANIMATE|ANIMATEIDLE" gives 6. Words may be separated by '|', ',' or spaces, and a repeated word
// counts once. Lowercase "animate" and "Hand" are not recognised and give 0 and NONE. An offset
// with a single number stays the zero vector.
TEST_F(CursorCache, ElementsBecomeDescriptions)
{
    struct Case {
        const char* attributes;
        CursorDesc expected;
    };
    auto desc = [](const char* sprite, int sprite_mode, float ani_pause, const char* emitter, int emitter_mode,
                   core::vector2f offset, int system) {
        CursorDesc d;
        d.sprite = sprite;
        d.sprite_mode = sprite_mode;
        d.ani_pause = ani_pause;
        d.emitter = emitter;
        d.emitter_mode = emitter_mode;
        d.emitter_offset = offset;
        d.system = system;
        return d;
    };
    const Case cases[] = {
        {"system='WAIT'", desc("", 0, 0, "", 0, {}, CursorDesc::WAIT)},
        {"sprite='hand' sprite_mode='ANIMATE|ANIMATEIDLE' ani_pause='2'",
         desc("hand", 6, 2.0f, "", 0, {}, CursorDesc::NONE)},
        {"sprite_mode='TAILED, ANIMATE' emitter='sparks' emitter_mode='ONTOP MOVEASWHOLE' emitter_offset='4, -2'",
         desc("", 3, 0, "sparks", 3, {4.0f, -2.0f}, CursorDesc::NONE)},
        {"sprite_mode='animate' system='Hand'", desc("", 0, 0, "", 0, {}, CursorDesc::NONE)},
        {"sprite_mode='TAILED TAILED BOUNCE' system='CROSS'", desc("", 1, 0, "", 0, {}, CursorDesc::CROSS)},
        {"system='ARROW'", desc("", 0, 0, "", 0, {}, CursorDesc::ARROW)},
        {"system='NONE'", desc("", 0, 0, "", 0, {}, CursorDesc::NONE)},
        {"system='IBEAM' emitter_offset='7'", desc("", 0, 0, "", 0, {}, CursorDesc::IBEAM)},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each case, and a fresh cache reads it in its constructor.
        Write("cursors.xml", Script(std::string("<Cursor alias='c' ") + c.attributes + "/>"));
        CCursorCache cache(Xml(), "cursors.xml", false);
        const CursorDesc& got = cache.GetDesc("c");
        EXPECT_EQ(got.sprite, c.expected.sprite) << c.attributes;
        EXPECT_EQ(got.sprite_mode, c.expected.sprite_mode) << c.attributes;
        EXPECT_FLOAT_EQ(got.ani_pause, c.expected.ani_pause) << c.attributes;
        EXPECT_EQ(got.emitter, c.expected.emitter) << c.attributes;
        EXPECT_EQ(got.emitter_mode, c.expected.emitter_mode) << c.attributes;
        EXPECT_EQ(got.emitter_offset, c.expected.emitter_offset) << c.attributes;
        EXPECT_EQ(got.system, c.expected.system) << c.attributes;
    }
}

TEST_F(CursorCache, UnknownAliasesGetTheDefaultArrow)
{
    // The second cursor has no alias, and it must not make an empty or null alias resolve to HAND.
    Write("cursors.xml", Script("<Cursor alias='busy' system='WAIT'/><Cursor system='HAND'/>"));
    CCursorCache cache(Xml(), "cursors.xml", false);
    // Aliases are matched by case, so "BUSY" misses "busy". Every miss, including null and empty,
    // returns the default arrow with no sprite or emitter, and logs nothing beyond the creation
    // line.
    for (const char* alias : {"unknown", "", static_cast<const char*>(nullptr), "BUSY"}) {
        const CursorDesc& got = cache.GetDesc(alias);
        EXPECT_EQ(got.system, CursorDesc::ARROW) << (alias ? alias : "null");
        EXPECT_TRUE(got.sprite.empty());
        EXPECT_TRUE(got.emitter.empty());
    }
    EXPECT_EQ(log_.Entries().size(), 1u) << "the creation line only:\n" << log_.Dump();
}

TEST_F(CursorCache, TheLaterScriptWinsUntilItIsUnloaded)
{
    Write("a.xml", Script("<Cursor alias='c' system='WAIT'/>"));
    Write("b.xml", Script("<Cursor alias='c' system='HAND'/>"));
    CCursorCache cache(Xml(), "a.xml", false);
    // b.xml gets id 2, and its entry for 'c' overrides a.xml's. Unloading a.xml keeps HAND, and
    // unloading id 2 leaves no entry, so the default ARROW is returned.
    EXPECT_EQ(cache.LoadScript("b.xml"), 2u);
    EXPECT_EQ(cache.GetDesc("c").system, CursorDesc::HAND);
    EXPECT_TRUE(cache.UnloadScript("a.xml"));
    EXPECT_EQ(cache.GetDesc("c").system, CursorDesc::HAND);
    EXPECT_TRUE(cache.UnloadScriptById(2));
    EXPECT_EQ(cache.GetDesc("c").system, CursorDesc::ARROW);
}

TEST_F(CursorCache, DebugLinesArePlainAscii)
{
    {
        // The debug flag makes the cache log its lifecycle. Closing the scope runs the destructor,
        // so "destroying" is recorded before the checks.
        CCursorCache cache(Xml(), "", true);
        EXPECT_TRUE(cache.Precache(nullptr));
        EXPECT_EQ(cache.PurgeUnused(), 0u);
    }
    const std::vector<std::string> expected = {
        "Cursor cache creating...",
        "CCursorCache::Precache() not implemented yet.",
        "CCursorCache::Precache() not implemented yet.",
        "CCursorCache::PurgeUnused() not implemented yet.",
        "Cursor cache destroying...",
    };
    ASSERT_EQ(log_.Entries().size(), expected.size()) << log_.Dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log_.Entries()[i].text, expected[i]);
        EXPECT_EQ(log_.Entries()[i].kind, ILog::kind_debug);
        // Every byte of each record must be below 0x80, and each record must be of kind_debug.
        for (char c : log_.Entries()[i].text)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << expected[i];
    }
}

} // namespace
} // namespace velmo::test
