// The list of loaded scripts: ids from 1, the lowest free slot taken first,
// paths kept and found in their normalised form.
#include "resources/caches/impl/script_list.h"

#include <gtest/gtest.h>

namespace velmo::resources_impl {
namespace {

// Slot 0 is reserved, so the first id handed out is 1.
TEST(ScriptList, IdsStartAtOneAndReuseTheLowestFreeSlot)
{
    CScriptList list;
    EXPECT_EQ(list.Add("a.xml"), 1u);
    EXPECT_EQ(list.Add("b.xml"), 2u);
    EXPECT_EQ(list.Add("c.xml"), 3u);
    // Freeing 2 and then 1 leaves both slots open. The next two adds take 1 and then 2, lowest
    // first, and the third gets 4 because 3 is still taken.
    EXPECT_TRUE(list.Remove(2));
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(list.Add("d.xml"), 1u) << "the lowest free slot";
    EXPECT_EQ(list.Add("e.xml"), 2u);
    EXPECT_EQ(list.Add("f.xml"), 4u) << "no free slot: a new one at the end";
    // Reusing lower slots leaves id 3 untouched.
    EXPECT_EQ(list.Get(3), "c.xml");
}

TEST(ScriptList, PathsAreNormalisedAndFoundInAnySpelling)
{
    CScriptList list;
    // The literal holds two backslashes. Normalising gives lower case and collapses the separators
    // to one forward slash.
    const unsigned long id = list.Add("Settings\\\\Graphics.XML");
    EXPECT_EQ(list.Get(id), "settings/graphics.xml");
    EXPECT_EQ(list.Find("settings/graphics.xml"), id);
    // A query is normalised the same way, so upper case and doubled slashes still find the entry.
    EXPECT_EQ(list.Find("SETTINGS//graphics.xml"), id);
    EXPECT_EQ(list.Find("settings/other.xml"), 0u);
}

TEST(ScriptList, TheSamePathTwiceGetsTwoIdsAndIsFoundByTheLowest)
{
    CScriptList list;
    EXPECT_EQ(list.Add("a.xml"), 1u);
    EXPECT_EQ(list.Add("A.xml"), 2u);
    // Both ids hold "a.xml"; Find returns the lower one.
    EXPECT_EQ(list.Find("a.xml"), 1u);
    // Remove by path frees the lowest matching id and returns it. It returns 0 once no entry
    // matches.
    EXPECT_EQ(list.Remove("a.xml"), 1u);
    EXPECT_EQ(list.Find("a.xml"), 2u);
    EXPECT_EQ(list.Remove("a.xml"), 2u);
    EXPECT_EQ(list.Remove("a.xml"), 0u);
}

TEST(ScriptList, WhatIsRefused)
{
    CScriptList list;
    list.Add("a.xml");
    list.Add("b.xml");
    list.Remove(2);
    struct Case {
        const char* what;
        bool result;
    };
    // Every call runs while the array is built, in this order. Each refusal returns 0, false or an
    // empty path.
    const Case cases[] = {
        {"add null", list.Add(nullptr) == 0},
        {"add empty", list.Add("") == 0},
        {"find null", list.Find(nullptr) == 0},
        {"find empty", list.Find("") == 0},
        {"remove reserved id 0", !list.Remove(0ul)},
        {"remove free slot", !list.Remove(2ul)},
        {"remove beyond the list", !list.Remove(7ul)},
        {"remove unknown path", list.Remove("c.xml") == 0},
        {"get beyond the list", list.Get(99).empty()},
        {"get reserved slot", list.Get(0).empty()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.result) << c.what;
    // Id 1 still holds a.xml after every refused call.
    EXPECT_EQ(list.Get(1), "a.xml") << "refusals changed nothing";
}

TEST(ScriptList, ClearKeepsOnlyTheReservedSlot)
{
    CScriptList list;
    list.Add("a.xml");
    list.Add("b.xml");
    // After Clear no path is found, and the next Add gets id 1 again.
    list.Clear();
    EXPECT_EQ(list.Find("a.xml"), 0u);
    EXPECT_EQ(list.IndexOf(""), 1u) << "the list holds only slot 0";
    EXPECT_EQ(list.Add("c.xml"), 1u);
}

} // namespace
} // namespace velmo::resources_impl
