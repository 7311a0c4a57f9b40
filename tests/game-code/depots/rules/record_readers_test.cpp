// The record readers: type-and-amount pairs, cell offsets, resource lists,
// and path selection that stays below its element.
#include "../depots_fixture.h"

#include "scenes/game/depots/record_readers.h"

namespace velmo::test {
namespace {

using RecordReadersTest = DepotsFixture;

// Bomb has power="2", but its first Cell gives only dx; Price has one Resource without a type;
// Empty has no children at all.
const char* const shapes = R"(<Shapes>
    <Bomb power="2"><Cell dx="1"/><Cell dx="-1" dy="2" power="3"/></Bomb>
    <Price><Resource type="2" amount="150"/><Resource amount="5"/></Price>
    <Credit type="11" amount="3"/>
    <Empty/>
</Shapes>)";

TEST_F(RecordReadersTest, TypeAmountReadsBothOrZero)
{
    const CXmlNode root = Root(shapes);
    // Both fields start at 9, so each expectation below proves the field was written, including
    // being reset to zero.
    TypeAmount pair{9, 9};
    ReadTypeAmount(root.SelectNode("Credit"), pair);
    EXPECT_EQ(pair.type, 11);
    EXPECT_EQ(pair.amount, 3);
    // Nothing is selected, so both fields become 0 instead of keeping 11 and 3 from the Credit
    // read.
    ReadTypeAmount(root.SelectNode("Missing"), pair);
    EXPECT_EQ(pair.type, 0);
    EXPECT_EQ(pair.amount, 0);
}

TEST_F(RecordReadersTest, CellOffsetsReplaceTheListOrKeepItWhenNothingIsSelected)
{
    const CXmlNode root = Root(shapes);
    // The list starts with one entry, so a result of 2 entries (not 3) shows that the read
    // replaces the list rather than appending to it.
    std::vector<CellOffset> cells{{5, 5, 5}};
    ASSERT_TRUE(ReadCellOffsets(root.SelectNode("Bomb"), cells));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].dx, 1);
    EXPECT_EQ(cells[0].dy, 0);
    // The first cell has no dy or power, and they read as 0: the Bomb's own power="2" is not
    // passed down to its cells.
    EXPECT_EQ(cells[0].power, 0);
    EXPECT_EQ(cells[1].dx, -1);
    EXPECT_EQ(cells[1].dy, 2);
    EXPECT_EQ(cells[1].power, 3);

    // A missing element: the selection fails and the list stays.
    EXPECT_FALSE(ReadCellOffsets(root.SelectNode("Missing"), cells));
    EXPECT_EQ(cells.size(), 2u);
    // An element without cells: the selection succeeds with nothing.
    EXPECT_TRUE(ReadCellOffsets(root.SelectNode("Empty"), cells));
    EXPECT_TRUE(cells.empty());
}

TEST_F(RecordReadersTest, ResourceListIsEmptiedFirst)
{
    const CXmlNode root = Root(shapes);
    // One entry is already present, so a size of 2 shows the list was emptied before the two Price
    // resources were added.
    std::vector<ResourceEntry> resources{{1, 1}};
    ASSERT_TRUE(ReadResourceList(root.SelectNode("Price"), resources));
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].type, 2);
    EXPECT_EQ(resources[0].amount, 150);
    // The second Resource has no type attribute, so its type reads as 0.
    EXPECT_EQ(resources[1].type, 0);
    EXPECT_EQ(resources[1].amount, 5);

    // Unlike the cell offsets, a failed selection still leaves the resource list empty.
    EXPECT_FALSE(ReadResourceList(root.SelectNode("Missing"), resources));
    EXPECT_TRUE(resources.empty());
}

TEST_F(RecordReadersTest, PathsStayBelowTheirElement)
{
    // Two modes with tables of the same shape: each reads only its own.
    const CXmlNode root = Root(R"(<GameSettings>
        <Adventure><Score><Match><Line size="3"/><Line size="4"/></Match></Score></Adventure>
        <Blitz><Score><Match><Line size="5"/></Match><Match><Line size="6"/></Match></Score></Blitz>
    </GameSettings>)");
    struct Case {
        const char* mode;
        std::vector<int> sizes;
    };
    // Blitz has two Match elements with one Line each, so the path must reach the lines under
    // every Match to give {5, 6}; Tourney is absent, and selecting from a missing node yields no
    // lines at all.
    const Case cases[] = {{"Adventure", {3, 4}}, {"Blitz", {5, 6}}, {"Tourney", {}}};
    for (const Case& c : cases) {
        std::vector<int> sizes;
        for (const CXmlNode& line : SelectPath(root.SelectNode(c.mode), "Score/Match/Line"))
            sizes.push_back(line.GetInt("size", 0));
        EXPECT_EQ(sizes, c.sizes) << c.mode;
    }
}

} // namespace
} // namespace velmo::test
