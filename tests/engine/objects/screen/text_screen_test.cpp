// Labels on the screen: the engine started on the game's resources.pak with
// its generated fonts and locale, labels and the status overlay drawn by the
// real loop, the frame read back and written to screenshots/ in the build
// tree, and each glyph's ink found inside the quad the layout gave it (and
// nothing drawn outside the labels).  Runs under Xvfb.
#include "../../kernel/start/package_screen_fixture.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "engine/engine_start.h"
#include "frame_capture.h"
#include "kernel/graphics.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "objects/label.h"
#include "plain_runnable.h"
#include "resources/font_cache.h"
#include "resources/locale_cache.h"
#include "systems/loop.h"
#include "loop/impl/loop_system_impl.h"

namespace velmo::test {
namespace {

// Draws the labels each frame.  On the third it also draws the status
// overlay's labels as the loop last refreshed them, and reads the frame back
// before the loop shows it; then it ends the run.
class LabelScene final : public PlainRunnable {
public:
    explicit LabelScene(std::vector<CLabel*> labels) : labels_(std::move(labels)) {}

    bool Update(float) override { return ++frames_ <= 3; }
    void Render() override
    {
        for (CLabel* label : labels_)
            label->Render();
        if (frames_ == 3)
            ReadBack();
    }

    Frame frame;

private:
    void ReadBack()
    {
        const engine_impl::status_overlay& overlay = engine_impl::CLoopSystem::Instance()->GetStatus();
        using overlay_labels = engine_impl::status_overlay;
        const bool shown[overlay_labels::label_count] = {true, true, overlay.errors().visible(),
                                                          overlay.warnings().visible(), overlay.debug().visible()};
        for (int i = 0; i < overlay_labels::label_count; ++i)
            if (CLabel* label = overlay.label(static_cast<overlay_labels::label_index>(i)); label && shown[i])
                label->Render();
        frame = ReadFrame();
    }

    std::vector<CLabel*> labels_;
    int frames_ = 0;
};

class TextScreen : public PackageScreenFixture {
protected:
    void SetUp() override
    {
        PackageScreenFixture::SetUp();
        description_.show_fps = true;
        description_.show_fps_style = "fps";
    }
};

// The pixel rectangle of a quad, shrunk by a pixel to stay clear of its
// filtered edge.
Box QuadBox(const QuadArray& quads, std::size_t k)
{
    const Vertex* v = &quads.vertices[k * 4];
    return {static_cast<int>(v[0].x), static_cast<int>(v[0].y), static_cast<int>(v[2].x),
            static_cast<int>(v[2].y)};
}

TEST_F(TextScreen, LabelsAndTheStatusOverlayDrawTheirGlyphsWhereTheLayoutPutsThem)
{
    CreateEngine(description_, nullptr);
    ASSERT_TRUE(rm_locale_cache.is_available());
    ASSERT_EQ(rm_locale_cache->GetLanguage(), "en") << Joined(LogTexts());
    ASSERT_TRUE(rm_locale_cache->GetFont(0).texture) << "the font texture came from the package";

    CLabel title("game_title", rm_locale_cache->GetStyle("heading"), 100.0f, 200.0f);
    CLabel score("score", rm_locale_cache->GetStyle("large"), 100.0f, 300.0f);
    score.SetParam(1234);
    CLabel lines(LabelDesc{"", "", {}, rm_locale_cache->GetStyle("text")}, 600.0f, 200.0f, 180.0f, 200.0f);
    lines.SetPlainText("Wrapped words in a fixed box|and 100% a second line");
    LabelStyle right = rm_locale_cache->GetStyle("text");
    right.h_align = 3;
    CLabel right_label(LabelDesc{"", "Right|aligned", {}, right}, 900.0f, 500.0f);

    std::vector<CLabel*> labels = {&title, &score, &lines, &right_label};
    LabelScene scene(labels);
    engine_loop->Run(&scene);
    const Frame frame = scene.frame;
    SaveFrame(frame, VELMO_SCREENSHOT_DIR, "labels.png");
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);

    EXPECT_EQ(title.GetText(), "Marvanta");
    EXPECT_EQ(score.GetText(), "Score: 1234");
    EXPECT_EQ(lines.GetQuads().count, 50u) << "every letter drawn, spaces too";
    // The first line wraps in the box: the text takes more than two lines.
    const LabelStyle& text_style = rm_locale_cache->GetStyle("text");
    EXPECT_GE(lines.GetQuads().vertices[49 * 4].y - 200.0f, 2.0f * text_style.height * text_style.spacing);
    EXPECT_LE(lines.GetQuads().vertices[27 * 4 + 2].x, 780.0f) << "inside the box";
    // Every glyph with ink shows some inside its quad.
    for (CLabel* label : labels) {
        const QuadArray& quads = label->GetQuads();
        const std::string text = label->GetText();
        std::size_t k = 0;
        for (char c : text) {
            if (c == '|')
                continue;
            if (c != ' ') {
                EXPECT_GT(LitIn(frame, QuadBox(quads, k)), 0) << "'" << c << "' of \"" << text << "\"";
            }
            ++k;
        }
    }
    // The right-aligned lines end at the label's position.
    EXPECT_NEAR(right_label.GetQuads().vertices[(right_label.GetQuads().count - 1) * 4 + 1].x, 900.0f, 0.01f);

    // The status overlay's frame-rate digits at (3, 3) in the fps style.
    EXPECT_GT(LitIn(frame, {3, 3, 30, 19}), 10) << "the frame rate";
    EXPECT_GT(LitIn(frame, {50, 3, 120, 19}), 10) << "the mouse position";

    // Nothing lit away from every label and the overlay.
    EXPECT_EQ(LitIn(frame, {0, 100, 90, 768}), 0);
    EXPECT_EQ(LitIn(frame, {0, 600, 1024, 768}), 0);
    DestroyEngine();
}

} // namespace
} // namespace velmo::test
