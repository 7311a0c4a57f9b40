// The sprite cache on the real graphics service: kinds declared at the top
// level and inside Texture elements, frame grids that restart rows at the
// picture's left edge, Frame elements with their own ticks, timings, bounds,
// the coordinate error lines and the pulling inside of what lies outside the
// picture, and the purge that hands textures back to the texture cache.
#include "graphics_caches_fixture.h"

#include "utils/parsers.h"

#include <cmath>

namespace velmo::core {
// Rectangles in failure messages.
void PrintTo(const rect2f& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
} // namespace velmo::core

namespace velmo::test {
namespace {

class SpriteCache : public GraphicsCachesFixture {
protected:
    // One script of `body` with `sheet.png` (width x height) beside it.
    void Declare(const std::string& body, int width = 100, int height = 64, float sprite_fps = 60.0f)
    {
        // The picture is written again each time, and the body sits inside Texture 'sheet', so
        // kinds without a texture attribute take that one. MakeCaches rebuilds all three caches
        // and clears the log, so repeated Declare calls within one test start fresh.
        WritePng("sheet.png", width, height);
        Write("graphics.xml", Script("<Texture alias='sheet' file='sheet.png'>" + body + "</Texture>"));
        MakeCaches("graphics.xml", sprite_fps);
    }

    // GetDesc attaches the texture. As later tests show, on that first attaching call it also
    // reports coordinates outside the picture and cuts the frame grid.
    const SpriteDesc& Desc(const char* alias) { return sprites_->GetDesc(alias); }

    static std::vector<core::rect2f> Rects(const SpriteDesc& desc)
    {
        std::vector<core::rect2f> rects;
        for (const auto& frame : desc.frames)
            rects.push_back(frame.rect);
        return rects;
    }
};

TEST_F(SpriteCache, KindsTakeTheirTextureFromTheEnclosingTextureElement)
{
    WritePng("sheet.png", 64, 64);
    WritePng("other.png", 32, 32);
    // 'inner' takes the enclosing Texture. 'own' names a file path instead. 'top' has no texture
    // and is dropped. 'top_with' names the 'sheet' alias from the top level. The last Sprite has
    // no alias and is not stored under "".
    Write("graphics.xml", Script("<Texture alias='sheet' file='sheet.png'><Sprite alias='inner'/>"
                                 "<Sprite alias='own' texture='other.png'/></Texture>"
                                 "<Sprite alias='top'/>"
                                 "<Sprite alias='top_with' texture='sheet'/>"
                                 "<Sprite texture='sheet'/>"));
    MakeCaches("graphics.xml");
    EXPECT_TRUE(sprites_->Has("inner"));
    EXPECT_TRUE(sprites_->Has(std::string("own")));
    EXPECT_FALSE(sprites_->Has("top")) << "a top-level kind without a texture is dropped";
    EXPECT_TRUE(sprites_->Has("top_with"));
    EXPECT_FALSE(sprites_->Has(""));
    EXPECT_FALSE(sprites_->Has(static_cast<const char*>(nullptr)));

    EXPECT_EQ(Desc("inner").quad.tex->GetName(), "sheet");
    EXPECT_EQ(Desc("own").quad.tex->GetName(), "other.png");
    // The alias reached from the top level gives the very texture object used by the enclosing
    // element.
    EXPECT_EQ(Desc("top_with").quad.tex.get(), Desc("inner").quad.tex.get());
    // For these square power-of-two pictures, tex_size equals the picture size.
    EXPECT_EQ(Desc("inner").tex_size, core::size2f(64.0f, 64.0f));
    EXPECT_EQ(Desc("own").tex_size, core::size2f(32.0f, 32.0f));
}

TEST_F(SpriteCache, UndeclaredAliasesGetTheEmptyKind)
{
    // Undeclared, empty, null and wrong-case aliases all get an empty kind: no texture, no frames,
    // loops 0, the default state, white corners and z 0.5. None of them logs.
    Declare("<Sprite alias='s'/>");
    for (const char* alias : {"nothing", "", static_cast<const char*>(nullptr), "S"}) {
        const SpriteDesc& desc = Desc(alias);
        EXPECT_FALSE(desc.quad.tex) << (alias ? alias : "null");
        EXPECT_TRUE(desc.frames.empty());
        EXPECT_EQ(desc.loops, 0);
        EXPECT_EQ(desc.quad.state, RS_DEFAULT);
        EXPECT_EQ(desc.quad.v[0].color, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(desc.quad.v[0].z, 0.5f);
    }
    EXPECT_EQ(log_.Entries().size(), 0u) << log_.Dump();
}

TEST_F(SpriteCache, AttributesOfAStillKind)
{
    Declare("<Sprite alias='s' rect='10, 20, 30, 40' hot_spot='5, 6' color='0x80FF0000' zorder='0.25'"
            " h_flip='1' ani_mode='LOOP|AUTOSTART' loops='3' start_frame='2'/>"
            "<Sprite alias='plain'/>");
    const SpriteDesc& s = Desc("s");
    // rect is x, y, width, height: 10, 20, 30, 40 becomes the edges 10, 20, 40, 60.
    EXPECT_EQ(s.rect, core::rect2f(10, 20, 40, 60));
    EXPECT_EQ(s.hot_spot, core::vector2f(5, 6));
    for (const Vertex& corner : s.quad.v) {
        EXPECT_EQ(corner.color, 0x80FF0000u);
        EXPECT_FLOAT_EQ(corner.z, 0.25f);
    }
    // One colour attribute paints all four corners, so flag_single_color is set along with h_flip.
    EXPECT_EQ(s.flags, StaticSpriteDesc::flag_h_flip | StaticSpriteDesc::flag_single_color);
    EXPECT_EQ(s.ani_mode, static_cast<int>(ani_loop | ani_autostart));
    EXPECT_EQ(s.loops, 3);
    EXPECT_EQ(s.start_frame, 2);
    EXPECT_TRUE(s.frames.empty());

    const SpriteDesc& plain = Desc("plain");
    // With no attributes, the rect is zero, loops is 1, the corners are white, and
    // flag_single_color is still set.
    EXPECT_EQ(plain.rect, core::rect2f::zero);
    EXPECT_EQ(plain.flags, StaticSpriteDesc::flag_single_color);
    EXPECT_EQ(plain.quad.v[2].color, 0xFFFFFFFFu);
    EXPECT_EQ(plain.loops, 1);
    EXPECT_EQ(plain.quad.state, RS_DEFAULT);
}

TEST_F(SpriteCache, GridRowsRestartAtThePicturesLeftEdge)
{
    // 'grid' is 32-texel cells cut across the 100 x 64 picture at 10 frames per second. 'flat' has
    // cells of width 0.
    Declare("<Sprite alias='grid' rect='10, 0, 32, 32' frames='5' fps='10'/>"
            "<Sprite alias='flat' rect='0, 0, 0, 8' frames='4'/>");
    const SpriteDesc& grid = Desc("grid");
    // 10 + 32 + 32 = 74 > 100 - 32: the second row starts at x 0, not at 10.
    const std::vector<core::rect2f> expected = {{10, 0, 42, 32}, {42, 0, 74, 32}, {0, 32, 32, 64},
                                                {32, 32, 64, 64}, {64, 32, 96, 64}};
    EXPECT_EQ(Rects(grid), expected);
    // Every grid frame lasts 1 / fps = 0.1 s and has a zero offset.
    for (const auto& frame : grid.frames) {
        EXPECT_FLOAT_EQ(frame.duration, 0.1f);
        EXPECT_EQ(frame.offset, core::vector2f::zero);
    }
    EXPECT_EQ(Rects(Desc("flat")), (std::vector<core::rect2f>(4, core::rect2f(0, 0, 0, 8))))
        << "cells of width 0 stay in one row";
    EXPECT_EQ(Errors(), 0) << log_.Dump();
}

TEST_F(SpriteCache, FrameElementsOverrideTheGridAndKeepTheirOwnTicks)
{
    // When Frame elements are present, they supply the frames and the grid cut from rect/frames is
    // not used. Each Frame rect is x, y, width, height.
    Declare("<Sprite alias='s' rect='0, 0, 8, 8' frames='3' ticks_per_frame='6'>"
            "<Frame rect='0, 0, 10, 10' offset='1, 2' ticks='30'/>"
            "<Frame rect='10, 0, 10, 10'/>"
            "<Frame rect='20, 0, 10, 10' ticks='-5'/>"
            "</Sprite>");
    const SpriteDesc& s = Desc("s");
    ASSERT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(Rects(s), (std::vector<core::rect2f>{{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}}));
    EXPECT_EQ(s.frames[0].offset, core::vector2f(1, 2));
    // 30 / 60 = 0.5 s.
    EXPECT_FLOAT_EQ(s.frames[0].duration, 0.5f) << "30 ticks at 60 per second";
    // A Frame without ticks uses the kind's 6 ticks: 6 / 60 = 0.1 s.
    EXPECT_FLOAT_EQ(s.frames[1].duration, 0.1f) << "the kind's ticks_per_frame";
    EXPECT_FLOAT_EQ(s.frames[2].duration, 0.1f) << "negative ticks are not used";
}

TEST_F(SpriteCache, FrameDurations)
{
    struct Case {
        const char* attributes;
        float sprite_fps;
        float duration;
    };
    // With neither attribute, one tick at the sprite fps is used. ticks_per_frame is divided by
    // the sprite fps and beats fps, so 25 fps gives 0.1 s rather than 0.04 s. 1e-40 fps would give
    // a duration beyond float range and falls back to one tick, as the negative values do.
    const Case cases[] = {
        {"", 60.0f, 1.0f / 60.0f},
        {"fps='10'", 60.0f, 0.1f},
        {"fps='10' ticks_per_frame='6'", 60.0f, 0.1f},
        {"fps='25' ticks_per_frame='6'", 60.0f, 0.1f}, // ticks win over fps
        {"ticks_per_frame='3'", 30.0f, 0.1f},
        {"ticks_per_frame='6'", 0.0f, 0.1f}, // a sprite fps of 0 counts as 60
        {"fps='-10'", 60.0f, 1.0f / 60.0f},  // not a usable duration
        {"ticks_per_frame='-6'", 60.0f, 1.0f / 60.0f},
        {"fps='1e-40'", 60.0f, 1.0f / 60.0f},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the caches with its own sprite fps.
        Declare(std::string("<Sprite alias='s' rect='0, 0, 8, 8' frames='1' ") + c.attributes + "/>", 100, 64,
                c.sprite_fps);
        const SpriteDesc& s = Desc("s");
        ASSERT_EQ(s.frames.size(), 1u) << c.attributes;
        EXPECT_FLOAT_EQ(s.frames[0].duration, c.duration) << c.attributes << " at " << c.sprite_fps;
    }
}

TEST_F(SpriteCache, BoundingPolygons)
{
    struct Case {
        const char* bound;
        std::vector<core::point2f> points;
    };
    // The first number is the point count, followed by x, y pairs. The list may hold exactly one
    // extra number. A count that is zero or negative, a count with too few pairs, two or more
    // extra numbers, or an empty bound all give no points.
    const Case cases[] = {
        {"2, 1, 2, 3, 4", {{1, 2}, {3, 4}}},
        {"2, 1, 2, 3, 4, 9", {{1, 2}, {3, 4}}}, // one number more is allowed
        {"3, 1, 2", {}},
        {"0", {}},
        {"-1, 1, 2", {}},
        {"2, 1, 2, 3, 4, 5, 6", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Declare(std::string("<Sprite alias='s' bound='") + c.bound + "'/>");
        EXPECT_EQ(Desc("s").bound, c.points) << c.bound;
    }
}

TEST_F(SpriteCache, ARectangleOutsideThePictureIsReportedOnceAndPulledInside)
{
    // The picture is 300 x 200 in a 512 x 256 texture: its own size is the bound.
    Declare("<Sprite alias='edge' rect='0, 0, 300, 200'/>"
            "<Sprite alias='wide' rect='-5, 10, 306, 20'/>"
            "<Sprite alias='tall' rect='10, 150, 20, 60'/>",
            300, 200);
    // A rect exactly the picture's size is inside. tex_size is the padded 512 x 256 texture, but
    // bounds are checked against the 300 x 200 picture.
    EXPECT_EQ(Desc("edge").rect, core::rect2f(0, 0, 300, 200));
    EXPECT_EQ(Desc("edge").tex_size, core::size2f(512, 256));
    EXPECT_EQ(Errors(), 0) << "the picture's edges are inside\n" << log_.Dump();

    const SpriteDesc& wide = Desc("wide");
    // wide: the left edge -5 and the right edge -5 + 306 = 301 are both out, and both are
    // reported. Left is pulled to 0 and right to 300.
    EXPECT_EQ(wide.rect, core::rect2f(0, 10, 300, 30));
    const SpriteDesc& tall = Desc("tall");
    // tall: the bottom edge 150 + 60 = 210 is out and is pulled to 200. Its top and sides are
    // inside, so only the bottom is reported.
    EXPECT_EQ(tall.rect, core::rect2f(10, 150, 30, 200));
    const std::vector<std::string> expected = {
        "Sprite kind 'wide': left coordinate (-5.000000) out of texture width (300.000000).",
        "Sprite kind 'wide': right coordinate (301.000000) out of texture width (300.000000).",
        "Sprite kind 'tall': bottom coordinate (210.000000) out of texture height (200.000000).",
    };
    std::vector<std::string> lines;
    // Only error lines are compared, in the order they were logged.
    for (const auto& entry : log_.Entries())
        if (entry.kind == ILog::kind_error)
            lines.push_back(entry.text);
    EXPECT_EQ(lines, expected);

    log_.Clear();
    // The second GetDesc of an attached kind checks nothing again.
    Desc("wide");
    EXPECT_EQ(Errors(), 0) << "reported on the first GetDesc only";
}

TEST_F(SpriteCache, GridFramesBelowThePictureAreReportedAndPulledInside)
{
    // On a 100 x 32 picture, three 32-texel cells fit in a row (96 <= 100). The 4th and 5th frames
    // wrap to top 32, whose bottom 64 is pulled up to 32, leaving them zero-height.
    Declare("<Sprite alias='grid' rect='0, 0, 32, 32' frames='5'/>", 100, 32);
    const SpriteDesc& grid = Desc("grid");
    EXPECT_EQ(Rects(grid), (std::vector<core::rect2f>{{0, 0, 32, 32}, {32, 0, 64, 32}, {64, 0, 96, 32},
                                                      {0, 32, 32, 32}, {32, 32, 64, 32}}));
    // Frames are numbered from 1 in the messages.
    EXPECT_EQ(Errors("frame 4 bottom coordinate (64.000000) out of texture height (32.000000)."), 1) << log_.Dump();
    EXPECT_EQ(Errors("frame 5 bottom coordinate (64.000000) out of texture height (32.000000)."), 1);
    EXPECT_EQ(Errors(), 2) << "tops at 32 are on the edge, inside\n" << log_.Dump();
}

TEST_F(SpriteCache, PrecacheAttachesWithoutReportingButStillPullsInside)
{
    Declare("<Sprite alias='wide' rect='0, 0, 150, 10'/><Sprite alias='fine'/>");
    // Precache of a script not loaded is false. The file name matches regardless of case.
    EXPECT_FALSE(sprites_->Precache("other.xml"));
    EXPECT_TRUE(sprites_->Precache("GRAPHICS.xml"));
    // Precache attaches textures without reporting. The rect is still pulled inside, from width
    // 150 down to the picture's 100.
    EXPECT_EQ(Errors(), 0) << log_.Dump();
    const SpriteDesc& wide = Desc("wide");
    EXPECT_TRUE(wide.quad.tex) << "attached by the precache";
    EXPECT_EQ(wide.rect, core::rect2f(0, 0, 100, 10));
    EXPECT_EQ(Errors(), 0) << "already attached: nothing to report";
    EXPECT_TRUE(sprites_->PrecacheById(3));
}

TEST_F(SpriteCache, AKindWhoseTextureCannotBeHadKeepsItsFramesButCutsNoGrid)
{
    // gone.png cannot be read.
    Write("graphics.xml", Script("<Sprite alias='grid' texture='gone.png' rect='0, 0, 8, 8' frames='4'/>"
                                 "<Sprite alias='framed' texture='gone.png'><Frame rect='0, 0, 4, 4'/></Sprite>"));
    MakeCaches("graphics.xml");
    const SpriteDesc& grid = Desc("grid");
    // Without a texture, the picture size is unknown, so no grid is cut and the rect stays as
    // declared. Frame elements are kept.
    EXPECT_FALSE(grid.quad.tex);
    EXPECT_EQ(grid.tex_size, core::size2f());
    EXPECT_TRUE(grid.frames.empty());
    EXPECT_EQ(grid.rect, core::rect2f(0, 0, 8, 8));
    EXPECT_EQ(Desc("framed").frames.size(), 1u);
    // Each GetDesc of an unattached kind tries again and logs another read failure.
    const int tries = Errors("fail read file");
    Desc("grid");
    EXPECT_EQ(Errors("fail read file"), tries + 1) << "attached again on every GetDesc";
}

TEST_F(SpriteCache, AnEndlessGridIsCutShort)
{
    // Two billion frames of 1 x 1 are capped at max_grid_frames, with one error giving both
    // counts.
    Declare("<Sprite alias='huge' rect='0, 0, 1, 1' frames='2000000000'/>", 1024, 1024);
    EXPECT_EQ(Desc("huge").frames.size(), resources_impl::CSpriteCache::max_grid_frames);
    EXPECT_EQ(Errors("frame grid of 2000000000 frames cut to 16384."), 1) << log_.Dump();
}

TEST_F(SpriteCache, RenderStatesComeFromTheirAliases)
{
    WritePng("sheet.png", 8, 8);
    Write("graphics.xml", Script("<RenderState alias='add'/><Texture alias='sheet' file='sheet.png'>"
                                 "<Sprite alias='added' render_mode='add'/>"
                                 "<Sprite alias='unknown' render_mode='nope'/></Texture>"));
    MakeCaches("graphics.xml");
    // render_mode is resolved through the render-state cache. An alias it does not know gives
    // RS_DEFAULT.
    EXPECT_EQ(Desc("added").quad.state, render_states_->GetRenderState("add"));
    EXPECT_EQ(Desc("unknown").quad.state, RS_DEFAULT);
}

TEST_F(SpriteCache, PurgeHandsTexturesBackOnlyWhenNoSpriteHoldsThem)
{
    Declare("<Sprite alias='a' rect='0, 0, 8, 8' frames='2'/><Sprite alias='b'/>");
    // The copy holds its own reference to the texture, as a live sprite would.
    SpriteDesc live = Desc("a"); // a sprite's copy
    Desc("b");
    // Two kinds, the texture cache and the live copy.
    EXPECT_FALSE(sprites_->PurgeUnused());
    EXPECT_EQ(textures_->PurgeUnused(), 0u);

    live = SpriteDesc();
    // With the copy gone, the purge hands the texture back. A second purge has nothing attached
    // and returns false.
    EXPECT_TRUE(sprites_->PurgeUnused());
    EXPECT_FALSE(sprites_->PurgeUnused()) << "nothing attached any more";
    // The texture cache frees its one texture only after the sprite cache has let go.
    EXPECT_EQ(textures_->PurgeUnused(), 1u) << "the sprite purge comes first, then the texture cache frees it";

    // GetDesc attaches again and cuts the grid again.
    const SpriteDesc& again = Desc("a");
    EXPECT_TRUE(again.quad.tex) << "attached again on the next GetDesc";
    EXPECT_EQ(again.frames.size(), 2u) << "its grid cut again";
}

// A picture reached by its file's path too (a splash page) is one texture
// under two names of the texture cache: the kinds still hand it back once
// nothing else holds it, and the texture cache then frees it.
TEST_F(SpriteCache, PurgeHandsBackATextureTheTextureCacheKeepsUnderTwoNames)
{
    Declare("<Sprite alias='a'/>");
    // Fetching by file path returns the same texture the 'sheet' alias gave, which is now known
    // under two names.
    auto by_path = textures_->GetTexture("sheet.png", 0);
    ASSERT_EQ(Desc("a").quad.tex.get(), by_path.get()) << "one file, one texture";
    EXPECT_EQ(textures_->CountNames(by_path.get()), 2u);
    EXPECT_FALSE(sprites_->PurgeUnused()) << "the path's holder still draws it";

    by_path.reset();
    EXPECT_TRUE(sprites_->PurgeUnused());
    // The count returned here is 2, one for each name, and neither name stays loaded.
    EXPECT_EQ(textures_->PurgeUnused(), 2u) << "both names let it go";
    EXPECT_FALSE(textures_->IsLoaded("sheet", 0));
    EXPECT_FALSE(textures_->IsLoaded("sheet.png", 0));
}

TEST_F(SpriteCache, ARedeclarationReplacesTheKindWhole)
{
    Declare("<Sprite alias='s' rect='0, 0, 8, 8' frames='2'/>");
    Desc("s");
    // The redeclaration in more.xml replaces 's' outright: the rect 1, 1, 2, 2 becomes edges 1, 1,
    // 3, 3, and the old grid frames are dropped.
    Write("more.xml", Script("<Texture alias='sheet'><Sprite alias='s' rect='1, 1, 2, 2'/></Texture>"));
    sprites_->LoadScript("more.xml");
    const SpriteDesc& s = Desc("s");
    EXPECT_EQ(s.rect, core::rect2f(1, 1, 3, 3));
    EXPECT_TRUE(s.frames.empty());
    // After the unload by id 2, 's' is gone rather than falling back to its graphics.xml
    // declaration.
    EXPECT_TRUE(sprites_->UnloadScriptById(2));
    EXPECT_FALSE(sprites_->Has("s")) << "the first declaration does not come back";
}

} // namespace
} // namespace velmo::test
