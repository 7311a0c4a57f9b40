// The panel: where its glass, border tiles and corners go (tiled and
// stretched glass with margins, whole border tiles, truncated starts on
// three edges), the expand animation counted in updates, the open sound on
// every later open, moves, and the inline kind of an element.
#include "controls_fakes.h"

#include "gui/gui_panel.h"
#include "objects/sprite.h"
#include "resources/gui_parsers.h"

#include <memory>

namespace velmo::test {
namespace {

// Holds one sprite's position and size. The comparison is exact, which the expected values below
// allow since each is a whole number or a half. The stream operator lets gtest print a mismatch.
struct Placed {
    float x, y, w, h;
    friend bool operator==(const Placed& a, const Placed& b)
    {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }
    friend std::ostream& operator<<(std::ostream& out, const Placed& p)
    {
        return out << "(" << p.x << ", " << p.y << " " << p.w << "x" << p.h << ")";
    }
};

// Returns the pictures in the panel's own order, which the expected lists follow: glass, top,
// bottom, left, right, then the corners.
std::vector<Placed> Places(const CGuiPanel& panel)
{
    std::vector<Placed> places;
    for (const auto& sprite : panel.GetPictures())
        places.push_back({sprite->GetPosition().x, sprite->GetPosition().y, sprite->GetSize().width,
                          sprite->GetSize().height});
    return places;
}

class Panels : public ControlsFixture {
protected:
    // Corners 20 x 20 (the top-left one 0.5 wider), borders of 30-long tiles
    // 10 thick, glass of 32 x 32 tiles with 10 margins.
    static GuiPanelDesc NineSlice(bool tiled)
    {
        // Parse hands the root <Panel> element to ParseGuiPanelDesc. Only the glass's tiled flag
        // differs between the two kinds.
        return Parse<GuiPanelDesc>(
            std::string("<Panel texture='skin'><Glass tex_rect='0, 0, 32, 32' margins='10, 10, 10, 10' tiled='") +
                (tiled ? "1" : "0") +
                "'/><Borders><Top tex_rect='0, 40, 30, 10'/><Bottom tex_rect='0, 40, 30, 10' v_flip='1'/>"
                "<Left tex_rect='40, 0, 10, 30'/><Right tex_rect='40, 0, 10, 30' h_flip='1'/></Borders>"
                "<Corners><TopLeft tex_rect='60, 0, 20, 20' width='20.5'/><TopRight tex_rect='60, 0, 20, 20'/>"
                "<BottomLeft tex_rect='60, 0, 20, 20'/><BottomRight tex_rect='60, 0, 20, 20' offset='2, 3'/>"
                "</Corners><Sound open='whoosh'/></Panel>",
            ParseGuiPanelDesc);
    }
};

TEST_F(Panels, NineSliceGeometry)
{
    const GuiPanelDesc kind = NineSlice(true);
    // Only whole border tiles are placed. The top run between corners is 180 - 120.5 = 59.5, which
    // fits one 30-long tile. The bottom run is 62 because the bottom-right corner is offset by (2,
    // 3), which fits two. The left run is 60 and the right run 63, which fit two each.
    CGuiPanel panel(&kind, 100.0f, 50.0f, 100.0f, 100.0f);
    const std::vector<Placed> places = Places(panel);
    const std::vector<Placed> expected = {
        // glass: trunc(80 / 32) = 2 columns and rows from (110, 60)
        {110, 60, 32, 32}, {142, 60, 32, 32}, {110, 92, 32, 32}, {142, 92, 32, 32},
        // top: from 120.5 to 180, one whole tile; bottom: from 120 to 182
        {120.5f, 50, 30, 10},
        {120, 140, 30, 10}, {150, 140, 30, 10},
        // left: from 70 to 130, two tiles; right: from 70 to 133
        {100, 70, 10, 30}, {100, 100, 10, 30},
        {190, 70, 10, 30}, {190, 100, 10, 30},
        // corners
        {100, 50, 20.5f, 20}, {180, 50, 20, 20}, {100, 130, 20, 20}, {182, 133, 20, 20},
    };
    EXPECT_EQ(places, expected);
    // Index 5 is the first bottom tile (four glass tiles and one top tile come before it), and
    // index 9 is the first right tile. Flip 2 stands for v_flip and 1 for h_flip.
    EXPECT_EQ(panel.GetPictures()[5]->GetFlip(), 2u) << "the bottom border is flipped vertically";
    EXPECT_EQ(panel.GetPictures()[9]->GetFlip(), 1u) << "the right border horizontally";
    EXPECT_EQ(panel.GetPictures()[0]->GetTexture(), textures_.texture) << "the kind's texture is fetched";

    const GuiPanelDesc stretched = NineSlice(false);
    // Untiled glass is a single sprite.
    CGuiPanel plain(&stretched, 100.0f, 50.0f, 100.0f, 100.0f);
    EXPECT_EQ(Places(plain).front(), (Placed{110, 60, 100, 100})) << "the margins are added to all four edges";
}

TEST_F(Panels, ExpandGrowsFromTheMiddleOneStepPerUpdate)
{
    kinds_.panels["skin"] = NineSlice(false);
    // Expand gives seven frames growing by 10 from height 40 to 100. The first one's top is 30, so
    // each frame is centred on the panel's middle at 50.
    Build("<Control type='PANEL' id='p' kind='skin' expand='1' left='0' top='0' width='100' height='100'/>");
    auto panel = Get<CGuiPanel>("p");
    std::vector<float> heights;
    for (const core::rect2f& frame : panel->GetFrames())
        heights.push_back(frame.height());
    EXPECT_EQ(heights, (std::vector<float>{40, 50, 60, 70, 80, 90, 100}));
    EXPECT_FLOAT_EQ(panel->GetFrames().front().top, 30.0f);
    EXPECT_EQ(panel->GetCurrentFrame(), 0u);
    // Each Update advances one frame whatever its step, here 1 s, and stops at the last index, 6,
    // from the sixth update on.
    for (int update = 1; update <= 8; ++update) {
        panel->Update(1.0f);
        EXPECT_EQ(panel->GetCurrentFrame(), static_cast<std::size_t>(std::min(update, 6)));
    }
    EXPECT_TRUE(media_.played.empty()) << "construction plays no sound";
    // The open sound is not played on construction. Each later Close and Open plays "whoosh" and
    // rewinds the expansion to frame 0.
    panel->Close();
    panel->Open();
    EXPECT_EQ(panel->GetCurrentFrame(), 0u);
    panel->Close();
    panel->Open();
    EXPECT_EQ(media_.played, (std::vector<std::string>{"whoosh", "whoosh"}));
}

TEST_F(Panels, WithoutExpandThereIsOneFrame)
{
    // The element carries its own texture and Glass, so it serves as its own kind. Its glass has
    // no margins and is not tiled, so one sprite covers all 64 x 40.
    Build("<Control type='PANEL' id='p' texture='skin' left='10' top='20' width='64' height='40'>"
          "<Glass tex_rect='0, 0, 8, 8'/></Control>");
    auto panel = Get<CGuiPanel>("p");
    ASSERT_EQ(panel->GetFrames().size(), 1u);
    EXPECT_EQ(Places(*panel), (std::vector<Placed>{{10, 20, 64, 40}})) << "the element is its own kind";
    panel->Move(30, 25);
    EXPECT_EQ(Places(*panel), (std::vector<Placed>{{30, 25, 64, 40}}));
    EXPECT_TRUE(panel->Contains(40, 30)) << "the widget's rectangle";
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);

    // A panel with a null kind logs an error naming an empty id and builds no pictures at all.
    CGuiPanel none(nullptr, 0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_TRUE(log_.Contains("Panel '': kind not set. Control ignored."));
    EXPECT_TRUE(none.GetPictures().empty());
}

} // namespace
} // namespace velmo::test
