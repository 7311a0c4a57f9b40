// The XML cache: documents read through the file service (loose files and
// packages), kept by normalised path when asked, and the single error line
// for a script that is not there.
#include "caches_fixture.h"

namespace velmo::test {
namespace {

// Relies on the fixture's Write, Script, UsePackage, the non-keeping cache xml_, log_ and Errors,
// and adds nothing of its own.
class XmlCache : public CachesFixture {};

TEST_F(XmlCache, KeptDocumentsAreSharedUnderEverySpellingOfThePath)
{
    Write("settings/graphics.xml", Script("<Texture alias='a' file='a.png'/>"));
    // true makes the cache keep each parsed document for later calls.
    resources_impl::CXmlCache keeping(true);
    // The path is normalised before lookup: backslashes become slashes and letters become lower
    // case. So the backslash spelling with capitals and "settings/graphics.xml" name one kept
    // document.
    const auto first = keeping.GetXml("Settings\\Graphics.XML");
    const auto second = keeping.GetXml("settings/graphics.xml");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // GetName reports the normalised path, not the spelling first asked for.
    EXPECT_EQ(first->GetName(), "settings/graphics.xml");

    // Clear forgets the kept documents, but handles already given out stay usable, as the last
    // check shows.
    keeping.Clear();
    const auto third = keeping.GetXml("settings/graphics.xml");
    ASSERT_TRUE(third);
    EXPECT_NE(third.get(), first.get()) << "Clear drops the kept document; it is parsed again";
    EXPECT_TRUE(first->SelectNode("//ResourceScript/Texture").IsValid()) << "holders keep theirs";
}

TEST_F(XmlCache, WithoutKeepEveryCallParsesAgain)
{
    Write("a.xml", Script(""));
    // xml_ keeps nothing, so two requests for one path give two separately parsed documents.
    const auto first = xml_.GetXml("a.xml");
    const auto second = xml_.GetXml("a.xml");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
}

TEST_F(XmlCache, AMissingFileIsOneErrorLineWithTheNormalisedPath)
{
    resources_impl::CXmlCache keeping(true);
    // A missing file, an empty name and a null name each return an empty handle and log exactly
    // one error line. The log is cleared per name, so each count starts at zero.
    for (const char* name : {"Settings\\Missing.XML", "", static_cast<const char*>(nullptr)}) {
        log_.Clear();
        EXPECT_FALSE(keeping.GetXml(name)) << (name ? name : "null");
        EXPECT_EQ(Errors(), 1) << log_.Dump();
    }
    log_.Clear();
    keeping.GetXml("Settings\\Missing.XML");
    // The error names the normalised path settings/missing.xml, not the spelling passed in.
    EXPECT_TRUE(log_.Contains("xml cache: file 'settings/missing.xml' has no data.")) << log_.Dump();
    Write("settings/missing.xml", Script(""));
    EXPECT_TRUE(keeping.GetXml("settings/missing.xml")) << "nothing was kept for the missing file";
}

TEST_F(XmlCache, ReadsFromThePackageBeforeLooseFiles)
{
    Write("settings/a.xml", Script("<Loose/>"));
    Write("settings/b.xml", Script("<Loose/>"));
    // The package entry is spelt "Settings/A.xml" yet serves the request "settings/a.xml", so
    // package names are matched in normalised form. Its content wins over the loose
    // settings/a.xml.
    UsePackage({{"Settings/A.xml", Script("<Packed/>")}});
    const auto packed = xml_.GetXml("settings/a.xml");
    const auto loose = xml_.GetXml("settings/b.xml");
    ASSERT_TRUE(packed && loose);
    EXPECT_TRUE(packed->SelectNode("//ResourceScript/Packed").IsValid());
    EXPECT_TRUE(loose->SelectNode("//ResourceScript/Loose").IsValid()) << "loose files serve what the package lacks";
}

} // namespace
} // namespace velmo::test
