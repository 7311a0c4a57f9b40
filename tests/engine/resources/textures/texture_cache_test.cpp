// The texture cache on the real graphics service: keys of aliases, paths and
// grey copies (a loaded texture carries its key as its name), loads on first
// use, the purge that frees only what the cache alone holds (never a grey
// copy), registered textures and the state report.  A file the file service
// cannot find logs one "fail read file" line per attempt, which is how these
// tests count loads that fail.
#include "graphics_caches_fixture.h"

namespace velmo::test {
namespace {

// Every test calls MakeCaches before Cache(). Tests write the files and scripts they need with
// WritePng and Write first. One test writes a file only after MakeCaches, which shows that loads
// read the disk at the time of the call.
class TextureCache : public GraphicsCachesFixture {
protected:
    ITextureCache& Cache() { return *textures_; }
    // A running total over the whole test, so checks compare against the count so far. One test
    // clears the log to reset it.
    int FailedLoads() const { return Errors("fail read file"); }
};

// The flags change the key. As traced in the table, flags 2 add the "(gray)" prefix and give a
// grey texture. Flags 3 and 1 add their whole value as a suffix. Flags 0 and 2 have no suffix.
TEST_F(TextureCache, PathsAreKeyedByTheirNormalFormAndFlags)
{
    WritePng("Data/Img.png", 8, 8);
    MakeCaches();
    struct Case {
        const char* name;
        unsigned flags;
        const char* key;
        bool grey;
    };
    // The same file with four flag values gives four keys. Each key loads its own texture.
    const Case cases[] = {
        {"Data/Img.png", 3, "(gray)data/img.png(3)", true},
        {"Data/Img.png", 1, "data/img.png(1)", false},
        {"Data/Img.png", 0, "data/img.png", false},
        {"Data/Img.png", 2, "(gray)data/img.png", true},
    };
    std::vector<core::dynamic_interface<ITexture>> loaded;
    for (const Case& c : cases) {
        loaded.push_back(Cache().GetTexture(c.name, c.flags));
        ASSERT_TRUE(loaded.back()) << c.key;
        EXPECT_EQ(loaded.back()->GetName(), c.key);
        EXPECT_EQ(loaded.back()->IsGrayed(), c.grey) << c.key;
    }
    // Checks every pair of the four textures, so no two flag values share a texture.
    for (std::size_t i = 0; i < loaded.size(); ++i)
        for (std::size_t j = i + 1; j < loaded.size(); ++j)
            EXPECT_NE(loaded[i].get(), loaded[j].get()) << cases[i].key << " and " << cases[j].key;
    // Another spelling of a path with the same flags is the same texture,
    // found in the cache (the disk would not know it by that spelling).
    EXPECT_EQ(Cache().GetTexture("data\\img.png", 3).get(), loaded[0].get());
    // Upper case and a doubled separator fold to the same "data/img.png" key as flags 0.
    EXPECT_EQ(Cache().GetTexture("DATA//IMG.PNG", 0).get(), loaded[2].get());
}

TEST_F(TextureCache, ADeclaredAliasIgnoresFlagsAndLoadsOnFirstUse)
{
    WritePng("pics/button.png", 16, 16);
    // Two elements declare aliases. The one with an empty alias and the one with no file are
    // skipped, so only "button" and "greyed" exist.
    Write("graphics.xml", Script("<Texture alias='button' file='pics/button.png'/>"
                                 "<Texture alias='greyed' file='pics/button.png' gray='1' mipmap='1'/>"
                                 "<Texture alias='' file='pics/button.png'/>"
                                 "<Texture alias='no_file'/>"));
    MakeCaches("graphics.xml");
    // Asked with flag_gray, but the alias key ignores flags. It gives the plain texture named by
    // the alias.
    const auto button = Cache().GetTexture("button", ITextureCache::flag_gray);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetName(), "button");
    EXPECT_FALSE(button->IsGrayed()) << "flags take no part for an alias";
    // Flags 0 reach the same entry as flag_gray, so the alias is loaded only once.
    EXPECT_EQ(Cache().GetTexture("button", 0).get(), button.get());
    const auto greyed = Cache().GetTexture("greyed", 0);
    ASSERT_TRUE(greyed);
    EXPECT_TRUE(greyed->IsGrayed()) << "the script's own flags";

    // Skipped elements declare nothing: the alias is tried as a file name.
    EXPECT_FALSE(Cache().GetTexture("no_file", 0));
    // Exactly one failed read, from "no_file". The two declared aliases found their file. The
    // empty-alias element triggered no load.
    EXPECT_EQ(FailedLoads(), 1) << log_.Dump();
}

TEST_F(TextureCache, AnUndeclaredNameIsTriedAsAFileEveryTimeUntilItLoads)
{
    MakeCaches();
    EXPECT_FALSE(Cache().GetTexture("missing", 0));
    EXPECT_FALSE(Cache().GetTexture("missing", 0));
    // A failed load stores no entry, so the second call reads the disk again and logs a second
    // failure.
    EXPECT_EQ(FailedLoads(), 2) << "nothing is stored for a failed load\n" << log_.Dump();
    // The file appears after MakeCaches and is found on the next call.
    WritePng("missing", 4, 4);
    const auto found = Cache().GetTexture("missing", 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetName(), "missing");
    // An empty name and a null name return nothing without asking the file service. The count
    // stays at 2.
    EXPECT_FALSE(Cache().GetTexture("", 0));
    EXPECT_FALSE(Cache().GetTexture(nullptr, 0));
    EXPECT_EQ(FailedLoads(), 2);
}

// The alias survives its failed load. Once late.png exists, the same alias loads it, under the
// name "late".
TEST_F(TextureCache, ADeclaredAliasWhoseFileFailsIsTriedAgain)
{
    Write("graphics.xml", Script("<Texture alias='late' file='late.png'/>"));
    MakeCaches("graphics.xml");
    EXPECT_FALSE(Cache().GetTexture("late", 0));
    WritePng("late.png", 4, 4);
    const auto late = Cache().GetTexture("late", 0);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->GetName(), "late");
}

TEST_F(TextureCache, PicturesKeepTheirOwnSizeAndGreyCopiesTheirKey)
{
    // The picture is 300 x 200. The texture below is padded to the next powers of two, 512 x 256,
    // while GetImgWidth and GetImgHeight keep the picture's own size.
    WritePng("wide.png", 300, 200);
    Write("graphics.xml", Script("<Texture alias='wide' file='wide.png'/>"));
    MakeCaches("graphics.xml");
    const auto wide = Cache().GetTexture("wide", 0);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetImgWidth(), 300u);
    EXPECT_EQ(wide->GetImgHeight(), 200u);
    EXPECT_EQ(wide->GetWidth(), 512u);
    EXPECT_EQ(wide->GetHeight(), 256u);
    const auto grey = Cache().GetGrayTexture(wide);
    ASSERT_TRUE(grey);
    // A grey copy made from a texture prefixes the name with "(GRAY)", in capitals. A grey path
    // load uses "(gray)".
    EXPECT_EQ(grey->GetName(), "(GRAY)wide");
    EXPECT_TRUE(grey->IsGrayed());
    // The grey copy keeps the padded 512 x 256 size of its source.
    EXPECT_EQ(grey->GetWidth(), 512u);
    EXPECT_EQ(grey->GetHeight(), 256u);
}

TEST_F(TextureCache, GreyCopiesAreMadeOncePerNamedTexture)
{
    WritePng("a.png", 4, 4);
    MakeCaches();
    const auto a = Cache().GetTexture("a.png", 0);
    const auto grey = Cache().GetGrayTexture(a);
    // The second request for the same named texture returns the stored copy.
    EXPECT_EQ(Cache().GetGrayTexture(a).get(), grey.get());
    EXPECT_EQ(Cache().GetGrayTexture(grey).get(), grey.get()) << "a grey texture is its own copy";
    // An empty handle gives no copy.
    EXPECT_FALSE(Cache().GetGrayTexture({}));

    // A texture made directly has no name, so its grey copy cannot be stored under a key. Each
    // request makes a new one.
    const auto unnamed = kernel_graphics->CreateTexture(4, 4);
    const auto first = Cache().GetGrayTexture(unnamed);
    const auto second = Cache().GetGrayTexture(unnamed);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get()) << "nothing to keep an unnamed texture's copy under";
}

TEST_F(TextureCache, PurgeFreesWhatOnlyTheCacheHoldsButNeverGrey)
{
    WritePng("a.png", 4, 4);
    WritePng("b.png", 4, 4);
    WritePng("g.png", 4, 4);
    Write("graphics.xml", Script("<Texture alias='g' file='g.png' gray='1'/>"));
    MakeCaches("graphics.xml");
    // Only the name is kept. The texture itself is dropped at once, so the cache alone holds
    // a.png.
    const std::string a_name = Cache().GetTexture("a.png", 0)->GetName();
    auto held = Cache().GetTexture("b.png", 0);
    // Both raw pointers hold no reference. The grey copy of b.png and the script's grey alias are
    // held by the cache alone, yet purging keeps them.
    const ITexture* grey_copy = Cache().GetGrayTexture(held).get();
    const ITexture* script_grey = Cache().GetTexture("g", 0).get();

    // Grey textures are never purged, so a.png is the only one freed.
    EXPECT_EQ(Cache().PurgeUnused(), 1u) << "a.png only: b.png is held, grey textures stay";
    EXPECT_EQ(Cache().GetGrayTexture(held).get(), grey_copy);
    EXPECT_EQ(Cache().GetTexture("g", 0).get(), script_grey);
    EXPECT_EQ(Cache().GetTexture("b.png", 0).get(), held.get());
    // a.png was freed, so this reads the file again and gets a new texture under the same key.
    const auto a_again = Cache().GetTexture("a.png", 0);
    ASSERT_TRUE(a_again) << "loaded again from the same file";
    EXPECT_EQ(a_again->GetName(), a_name);

    held.reset();
    // With the handle gone, b.png is held only by the cache and is freed. a.png is held by
    // a_again.
    EXPECT_EQ(Cache().PurgeUnused(), 1u) << "b.png now; a.png is held by a_again";
    // Nothing left is held by the cache alone except grey textures, which are never freed.
    EXPECT_EQ(Cache().PurgeUnused(), 0u);
}

// One file is one texture whatever name reaches it: a picture declared under
// an alias and also asked for by its path (a splash page names its picture by
// path, the sprites by alias) is loaded once, either way round; other flags
// make another texture.  The purge frees it once no one but the cache's
// names holds it.
TEST_F(TextureCache, OneFileIsOneTextureWhicheverNameReachesIt)
{
    WritePng("Textures/title.png", 8, 8);
    WritePng("Textures/menu.png", 8, 8);
    Write("graphics.xml", Script("<Texture alias='title' file='Textures/title.png'/>"
                                 "<Texture alias='menu' file='Textures/menu.png'/>"));
    MakeCaches("graphics.xml");
    struct Case {
        const char* first;
        const char* second;
        const char* path;
    };
    const Case cases[] = {{"title", "Textures/title.png", "Textures/title.png"},
                          {"Textures/menu.png", "menu", "Textures/menu.png"}};
    // The first case loads by alias and then asks by path. The second case does it the other way
    // round. Either way the second name finds the texture loaded by the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto first = Cache().GetTexture(c.first, 0);
        ASSERT_TRUE(first);
        EXPECT_EQ(Cache().GetTexture(c.second, 0).get(), first.get());
        // flag_gray makes a different key. This grey load reads the file again into a separate
        // texture.
        const auto grey = Cache().GetTexture(c.path, ITextureCache::flag_gray);
        ASSERT_TRUE(grey);
        EXPECT_NE(grey.get(), first.get()) << "a grey load is a texture of its own";
        // The last outside reference to the shared texture is dropped here. The grey one goes out
        // of scope at the end of the iteration.
        first.reset();
    }
    // The count is of names removed, not textures: two shared textures with two names each give 4.
    // The grey loads are never purged, so they add nothing.
    EXPECT_EQ(Cache().PurgeUnused(), 4u) << "both shared textures (two names each) are unused";
    // Every file was found on its first attempt, including the second load made for the grey key.
    EXPECT_EQ(FailedLoads(), 0) << log_.Dump();
}

// Whether a texture is loaded, asked by any of its names, loads nothing.
TEST_F(TextureCache, IsLoadedAnswersForEveryNameOfAFileWithoutLoading)
{
    WritePng("Textures/title.png", 8, 8);
    Write("graphics.xml", Script("<Texture alias='title' file='Textures/title.png'/>"));
    MakeCaches("graphics.xml");
    struct Case {
        const char* name;
        unsigned flags;
        bool loaded; // once the alias has loaded the file
    };
    // The loaded column holds once the alias has loaded the file. A different spelling of the path
    // counts as loaded. The grey key, a missing file, an undeclared name and an empty name do not.
    const Case cases[] = {{"title", 0, true},
                          {"Textures/title.png", 0, true},
                          {"textures\\TITLE.png", 0, true},
                          {"Textures/title.png", ITextureCache::flag_gray, false},
                          {"missing.png", 0, false},
                          {"undeclared", 0, false},
                          {"", 0, false}};
    // Before any GetTexture, every name answers false.
    for (const Case& c : cases)
        EXPECT_FALSE(Cache().IsLoaded(c.name, c.flags)) << "Verify nothing is loaded before use: " << c.name;
    EXPECT_FALSE(Cache().IsLoaded(nullptr, 0));
    EXPECT_EQ(FailedLoads(), 0) << "asking loads nothing";

    auto title = Cache().GetTexture("title", 0);
    ASSERT_TRUE(title);
    // Only the alias has an entry so far. The loop below still answers true for the path
    // spellings, so IsLoaded finds the file behind a path without an entry for that path.
    EXPECT_EQ(Cache().CountNames(title.get()), 1u);
    for (const Case& c : cases)
        EXPECT_EQ(Cache().IsLoaded(c.name, c.flags), c.loaded) << c.name;
    EXPECT_EQ(Cache().GetTexture("Textures/title.png", 0).get(), title.get());
    // Asking by path adds a second name for the same texture, not a second load.
    EXPECT_EQ(Cache().CountNames(title.get()), 2u) << "the alias and the path";
    EXPECT_EQ(Cache().CountNames(nullptr), 0u);

    title.reset();
    // Both names of the now unheld texture are removed. Afterwards neither name answers true.
    EXPECT_EQ(Cache().PurgeUnused(), 2u);
    EXPECT_FALSE(Cache().IsLoaded("title", 0)) << "purged";
    EXPECT_FALSE(Cache().IsLoaded("Textures/title.png", 0)) << "purged";
}

TEST_F(TextureCache, RegisteredTexturesAreFoundByNameUntilRemoved)
{
    MakeCaches();
    const auto made = kernel_graphics->CreateTexture(8, 8);
    // AddTexture refuses a texture without a name, and an empty handle.
    EXPECT_FALSE(Cache().AddTexture(made)) << "no name";
    EXPECT_FALSE(Cache().AddTexture({}));
    ASSERT_TRUE(kernel_graphics->SetTextureName(made, "made"));
    // The texture is stored under the name it was given. GetTexture then returns it without any
    // file.
    EXPECT_TRUE(Cache().AddTexture(made));
    EXPECT_EQ(Cache().GetTexture("made", 0).get(), made.get());
    EXPECT_TRUE(Cache().RemoveTexture(made));
    // The entry is gone, so a second removal finds nothing.
    EXPECT_FALSE(Cache().RemoveTexture(made)) << "its name has no entry any more";
    EXPECT_FALSE(Cache().RemoveTexture({}));
    EXPECT_FALSE(Cache().GetTexture("made", 0)) << "tried as a file, which does not exist";
}

TEST_F(TextureCache, PrecacheLoadsTheTexturesOfOneScriptOrOfAll)
{
    WritePng("a.png", 4, 4);
    Write("one.xml", Script("<Texture alias='one' file='one_missing.png'/>"));
    // two.xml includes three.xml. All three declared files are missing, so each precache attempt
    // logs one failure per texture.
    Write("two.xml", Script("<Include file='three.xml'/><Texture alias='two' file='two_missing.png'/>"));
    Write("three.xml", Script("<Texture alias='three' file='three_missing.png'/>"));
    MakeCaches();
    // True even when no script and no texture has been loaded yet.
    EXPECT_TRUE(Cache().Precache(nullptr)) << "an empty cache";
    Cache().LoadScript("one.xml");
    Cache().LoadScript("two.xml");
    // four.xml was never loaded, so Precache fails and reads no file.
    EXPECT_FALSE(Cache().Precache("four.xml"));
    EXPECT_EQ(FailedLoads(), 0);
    // Script names match case-insensitively. Precaching two.xml also covers the textures of the
    // three.xml it includes.
    EXPECT_TRUE(Cache().Precache("Two.XML"));
    EXPECT_EQ(FailedLoads(), 2) << "two and the included three\n" << log_.Dump();
    EXPECT_TRUE(Cache().Precache(nullptr));
    // The two failures of the last call stored nothing, so "two" and "three" are tried again
    // together with "one": three more.
    EXPECT_EQ(FailedLoads(), 5) << "every declared texture not loaded yet\n" << log_.Dump();
}

TEST_F(TextureCache, UnloadingAScriptLeavesTexturesMadeOutsideScripts)
{
    WritePng("pic.png", 4, 4);
    Write("graphics.xml", Script("<Texture alias='pic' file='pic.png'/>"));
    MakeCaches("graphics.xml");
    // Loading by path first gives the texture an entry outside any script. The alias then shares
    // that texture.
    const ITexture* by_path = Cache().GetTexture("pic.png", 0).get();
    ASSERT_TRUE(Cache().GetTexture("pic", 0));
    // Unloading the script removes only the entries it declared.
    EXPECT_TRUE(Cache().UnloadScript("graphics.xml"));
    EXPECT_EQ(Cache().GetTexture("pic.png", 0).get(), by_path) << "script id 0 survives";
    EXPECT_FALSE(Cache().GetTexture("pic", 0)) << "the alias is gone and no file of that name exists";
    Cache().Clear();
    // Clear empties the cache. Clearing the log resets the failure count, which counts the failed
    // alias lookup above.
    log_.Clear();
    const auto reloaded = Cache().GetTexture("pic.png", 0);
    ASSERT_TRUE(reloaded);
}

TEST_F(TextureCache, StateReportListsFilesBySizeOrName)
{
    WritePng("b_small.png", 16, 16);
    // This file gets a 512 x 256 texture, for 512K. b_small.png and its grey copy give 1K each,
    // for 514K in all.
    WritePng("a_large.png", 300, 200);
    Write("graphics.xml", Script("<Texture alias='small' file='b_small.png'/>"));
    MakeCaches("graphics.xml");
    const auto small = Cache().GetTexture("b_small.png", 0);
    const auto large = Cache().GetTexture("a_large.png", 0);
    const auto grey = Cache().GetGrayTexture(small);
    // A second name of the small picture: still one texture, listed once.
    ASSERT_EQ(Cache().GetTexture("small", 0).get(), small.get());

    // Returns the lines LogState writes for one order. The log is cleared first, and every line
    // must be black.
    auto report = [&](int order) {
        log_.Clear();
        Cache().LogState(order);
        std::vector<std::string> lines;
        for (const auto& entry : log_.Entries()) {
            EXPECT_EQ(entry.color, ILog::color_black);
            lines.push_back(entry.text);
        }
        return lines;
    };
    // 512 x 256 x 4 bytes is 512K; 16 x 16 x 4 is 1K, shown as 1K.
    EXPECT_EQ(report(1), (std::vector<std::string>{"Texture cache state. Full size of loaded textures 514K",
                                                   "1K\t: ", "512K\t: a_large.png", "1K\t: b_small.png"}));
    // Order 0 lists the largest texture first.
    EXPECT_EQ(report(0), (std::vector<std::string>{"Texture cache state. Full size of loaded textures 514K",
                                                   "512K\t: a_large.png", "1K\t: ", "1K\t: b_small.png"}));
    // After report(0), the first line, the header, is bold.
    EXPECT_TRUE(log_.Entries().front().bold);
}

} // namespace
} // namespace velmo::test
