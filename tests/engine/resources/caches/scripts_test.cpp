// Resource scripts as every script-driven cache reads them, seen through the
// sound cache (which follows includes) and the cursor cache (which does not):
// includes read first, later definitions replacing earlier ones, include
// cycles logged and survived, script ids reused, unloading by path and by id,
// and scripts served from a package.  A sample's music fade tells which
// definition of an alias won.
#include "audio_caches_fixture.h"

#include "resources/caches/impl/cursor_cache_impl.h"
#include "resources/caches/impl/sound_cache_impl.h"

#include <algorithm>

namespace velmo::test {
namespace {

using resources_impl::CCursorCache;
using resources_impl::CSoundCache;

// A sample declaration whose music fade volume marks where it came from.
std::string Sample(const std::string& alias, int mark)
{
    return "<Sample alias='" + alias + "' file='" + alias + ".wav' music_fade='" + std::to_string(mark) + ", 1'/>";
}

class Scripts : public AudioCachesFixture {
protected:
    // The mark of the definition the cache holds for `alias`; -1 when the
    // alias is not declared (its music fade is not written then).
    int MarkOf(CSoundCache& cache, const std::string& alias)
    {
        MusicFade fade;
        fade.volume = -1;
        cache.GetSound(alias.c_str(), &fade);
        return fade.duration == 1000 ? fade.volume : -1;
    }
};

TEST_F(Scripts, IncludedScriptsAreReadFirstSoTheIncluderWins)
{
    Write("a.xml", Script("<Include file='B.XML'/>" + Sample("shared", 1) + Sample("only_a", 1)));
    Write("b.xml", Script(Sample("shared", 2) + "<Include file='c.xml'/>" + Sample("only_b", 2)));
    Write("c.xml", Script(Sample("shared", 3) + Sample("only_b", 3) + Sample("only_c", 3)));
    CSoundCache cache(Xml(), "", false);
    const unsigned long id = cache.LoadScript("a.xml");
    EXPECT_EQ(id, 1u);
    const std::pair<const char*, int> expected[] = {
        {"shared", 1}, {"only_a", 1}, {"only_b", 2}, {"only_c", 3}};
    for (const auto& [alias, mark] : expected)
        EXPECT_EQ(MarkOf(cache, alias), mark) << alias;

    // Everything read belongs to the loaded script: unloading it erases the
    // included definitions too.
    EXPECT_TRUE(cache.UnloadScript("a.xml"));
    for (const auto& [alias, mark] : expected)
        EXPECT_EQ(MarkOf(cache, alias), -1) << alias;
}

TEST_F(Scripts, AnIncludeCycleIsLoggedOnceAndTheRestIsRead)
{
    struct Case {
        const char* what;
        Files files;
        const char* closing;               // the include that closes the cycle
        std::vector<const char*> declared; // every file's own sample
    };
    const Case cases[] = {
        {"a script including itself",
         {{"self.xml", Script("<Include file='Self.xml'/>" + Sample("x", 1))}},
         "self.xml",
         {"x"}},
        {"a cycle through two others",
         {{"self.xml", Script("<Include file='b.xml'/>" + Sample("x", 1))},
          {"b.xml", Script("<Include file='c.xml'/>" + Sample("y", 2))},
          {"c.xml", Script("<Include file='SELF.XML'/>" + Sample("z", 3))}},
         "self.xml",
         {"x", "y", "z"}},
        {"a cycle below the loaded script",
         {{"self.xml", Script("<Include file='b.xml'/>" + Sample("x", 1))},
          {"b.xml", Script("<Include file='c.xml'/>" + Sample("y", 2))},
          {"c.xml", Script("<Include file='b.xml'/>" + Sample("z", 3))}},
         "b.xml",
         {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        for (const auto& [name, text] : c.files)
            Write(name, text);
        log_.Clear();
        CSoundCache cache(Xml(), "", false);
        EXPECT_EQ(cache.LoadScript("self.xml"), 1u) << c.what;
        EXPECT_EQ(Errors("closes a cycle"), 1) << c.what << "\n" << log_.Dump();
        EXPECT_TRUE(log_.Contains("include of '" + std::string(c.closing) + "'")) << c.what << "\n" << log_.Dump();
        for (const char* alias : c.declared)
            EXPECT_NE(MarkOf(cache, alias), -1) << c.what << ": " << alias << " was read";
    }
}

TEST_F(Scripts, ADiamondOfIncludesIsNoCycle)
{
    Write("top.xml", Script("<Include file='left.xml'/><Include file='right.xml'/>"));
    Write("left.xml", Script("<Include file='base.xml'/>"));
    Write("right.xml", Script("<Include file='base.xml'/>"));
    Write("base.xml", Script(Sample("base", 4)));
    CSoundCache cache(Xml(), "", false);
    cache.LoadScript("top.xml");
    EXPECT_EQ(Errors(), 0) << log_.Dump();
    EXPECT_EQ(MarkOf(cache, "base"), 4);
}

// Ten scripts that each include all ten would be read in every order (ten
// factorial chains); one script's reading stops at 256 documents with one
// error line, and what was read, the script itself included, is kept.
TEST_F(Scripts, ScriptsIncludingEachOtherUnderManyNamesAreReadABoundedNumberOfTimes)
{
    std::string includes;
    for (int i = 0; i < 10; ++i)
        includes += "<Include file='s" + std::to_string(i) + ".xml'/>";
    for (int i = 0; i < 10; ++i)
        Write("s" + std::to_string(i) + ".xml", Script(includes + Sample("from_s" + std::to_string(i), i + 1)));
    Write("top.xml", Script(includes + Sample("top", 20)));
    CSoundCache cache(Xml(), "top.xml", false);
    EXPECT_EQ(MarkOf(cache, "top"), 20);
    EXPECT_EQ(MarkOf(cache, "from_s9"), 10) << "read before the stop";
    const auto stops = std::count_if(log_.Entries().begin(), log_.Entries().end(), [](const auto& entry) {
        return entry.text == "Resource script 'top.xml': more than 256 documents included, the rest skipped.";
    });
    EXPECT_EQ(stops, 1) << "one line";
}

TEST_F(Scripts, AMissingIncludeLeavesTheRestOfTheScript)
{
    Write("a.xml", Script("<Include file='gone.xml'/>" + Sample("kept", 5)));
    CSoundCache cache(Xml(), "", false);
    EXPECT_EQ(cache.LoadScript("a.xml"), 1u);
    EXPECT_EQ(Errors("xml cache: file 'gone.xml' has no data."), 1) << log_.Dump();
    EXPECT_EQ(MarkOf(cache, "kept"), 5);
}

TEST_F(Scripts, AMissingScriptKeepsItsIdAndDeclaresNothing)
{
    CSoundCache cache(Xml(), "", false);
    EXPECT_EQ(cache.LoadScript("missing.xml"), 1u);
    EXPECT_EQ(Errors(), 1) << log_.Dump();
    EXPECT_TRUE(cache.UnloadScript("MISSING.xml"));
}

TEST_F(Scripts, TheLaterOfTwoScriptsWinsAndTheEarlierDoesNotComeBack)
{
    Write("first.xml", Script(Sample("s", 1)));
    Write("second.xml", Script(Sample("s", 2)));
    CSoundCache cache(Xml(), "", false);
    cache.LoadScript("first.xml");
    cache.LoadScript("second.xml");
    EXPECT_EQ(MarkOf(cache, "s"), 2);
    EXPECT_TRUE(cache.UnloadScript("first.xml"));
    EXPECT_EQ(MarkOf(cache, "s"), 2) << "unloading the earlier script leaves the later definition";
    EXPECT_TRUE(cache.UnloadScript("second.xml"));
    EXPECT_EQ(MarkOf(cache, "s"), -1) << "the earlier definition does not come back";
}

TEST_F(Scripts, AScriptLoadedTwiceHasTwoIdsAndItsEntriesTheSecond)
{
    Write("a.xml", Script(Sample("s", 1)));
    CSoundCache cache(Xml(), "", false);
    EXPECT_EQ(cache.LoadScript("a.xml"), 1u);
    EXPECT_EQ(cache.LoadScript("A.XML"), 2u);
    EXPECT_TRUE(cache.UnloadScript("a.xml")) << "frees id 1";
    EXPECT_EQ(MarkOf(cache, "s"), 1) << "its entries belong to id 2";
    EXPECT_TRUE(cache.UnloadScript("a.xml")) << "frees id 2";
    EXPECT_EQ(MarkOf(cache, "s"), -1);
    EXPECT_FALSE(cache.UnloadScript("a.xml"));
}

TEST_F(Scripts, UnloadedIdsAreReusedFromTheLowestFreeSlot)
{
    for (const char* name : {"one.xml", "two.xml", "three.xml", "four.xml"})
        Write(name, Script(""));
    CSoundCache cache(Xml(), "", false);
    EXPECT_EQ(cache.LoadScript("one.xml"), 1u);
    EXPECT_EQ(cache.LoadScript("two.xml"), 2u);
    EXPECT_EQ(cache.LoadScript("three.xml"), 3u);
    EXPECT_TRUE(cache.UnloadScriptById(2));
    EXPECT_EQ(cache.LoadScript("four.xml"), 2u);
    EXPECT_EQ(cache.LoadScript(""), 0u);
    EXPECT_EQ(cache.LoadScript(nullptr), 0u);
}

TEST_F(Scripts, UnloadingByIdRefusesWhatIsNotLoaded)
{
    Write("a.xml", Script(Sample("s", 1)));
    CSoundCache cache(Xml(), "", false);
    cache.LoadScript("a.xml");
    WriteWav("loose.wav");
    cache.GetSound("loose.wav", nullptr); // an entry made on demand: script id 0
    for (unsigned long id : {0ul, 2ul, 99ul})
        EXPECT_FALSE(cache.UnloadScriptById(id)) << id;
    EXPECT_FALSE(cache.UnloadScript(nullptr));
    EXPECT_FALSE(cache.UnloadScript(""));
    EXPECT_FALSE(cache.UnloadScript("other.xml"));
    EXPECT_EQ(MarkOf(cache, "s"), 1) << "nothing was erased";
    EXPECT_TRUE(cache.UnloadScriptById(1));
    EXPECT_FALSE(cache.UnloadScriptById(1)) << "already free";

    // The entry made on demand survives every unload and goes with Clear.
    log_.Clear();
    const auto kept = cache.GetSound("loose.wav", nullptr);
    cache.Clear();
    EXPECT_NE(cache.GetSound("loose.wav", nullptr).get(), kept.get()) << "loaded again after Clear";
}

TEST_F(Scripts, ScriptsAndTheirIncludesComeFromThePackage)
{
    Write("settings/samples.xml", Script(Sample("s", 9)));
    UsePackage({{"Settings/Samples.xml", Script("<Include file='settings/more.xml'/>" + Sample("s", 1))},
                {"Settings/More.xml", Script(Sample("s", 2) + Sample("more", 2))}});
    CSoundCache cache(Xml(), "Settings/Samples.xml", false);
    EXPECT_EQ(MarkOf(cache, "s"), 1) << "the package shadows the loose file; the includer wins";
    EXPECT_EQ(MarkOf(cache, "more"), 2);
}

TEST_F(Scripts, CachesThatDoNotFollowIncludesIgnoreThem)
{
    Write("a.xml", Script("<Include file='b.xml'/><Cursor alias='own' system='WAIT'/>"));
    Write("b.xml", Script("<Cursor alias='included' system='HAND'/>"));
    CCursorCache cache(Xml(), "a.xml", false);
    EXPECT_EQ(cache.GetDesc("own").system, CursorDesc::WAIT);
    EXPECT_EQ(cache.GetDesc("included").system, CursorDesc::ARROW) << "not read: the default description";
}

} // namespace
} // namespace velmo::test
