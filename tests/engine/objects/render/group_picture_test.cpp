// A group-transparent container drawn as one picture through a render target
// of the graphics service (run under Xvfb): the children land in the target
// at full opacity, and the group fades as one, so the overlap of two opaque
// children shows no darker than either alone.
#include "../../kernel/textures/read_back.h"
#include "../../kernel/window/window_test_env.h"

#include "kernel/graphics.h"
#include "objects/object_container.h"
#include "objects/sprite.h"

#include <memory>
#include <gtest/gtest.h>

#include <vector>

namespace velmo::test {
namespace {

// Opens the window and the graphics service once for the whole suite. Every test draws through
// them.
class GroupPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }

    static std::vector<std::uint32_t> ReadBack(const core::dynamic_interface<ITexture>& texture)
    {
        return ReadBackTexture(texture);
    }

    // A 64 x 32 container with two opaque red 32 x 32 squares overlapping
    // in x 16..32.
    void Build(bool group)
    {
        // A 16 x 16 texture filled with 0xFFFF0000. The tests read bits 16..23 of a pixel as its
        // red channel.
        auto texture = kernel_graphics->CreateTexture(16, 16);
        ASSERT_TRUE(texture);
        std::uint32_t* pixels = texture->Lock(false, 0, 0, 0, 0);
        ASSERT_NE(pixels, nullptr);
        std::fill(pixels, pixels + 16 * 16, 0xFFFF0000u);
        texture->Unlock();
        container_ = std::make_shared<CGfxObjectContainer>();
        container_->SetTransformChildren(true);
        container_->SetGroupTransparency(group);
        container_->SetTargetRect(core::rect2f(0.0f, 0.0f, 64.0f, 32.0f));
        for (float x : {0.0f, 16.0f})
            container_->AddObject(std::make_shared<CSprite>(texture, core::rect2f(0, 0, 16, 16), x, 0.0f, 32.0f,
                                                              32.0f));
        // Half transparency with group set puts the container in render_target mode, as the first
        // test asserts.
        container_->SetTransparency(0.5f);
        // The render mode is only chosen on Update. Without this call the mode asserts would see
        // the state from before the transparency change.
        container_->Update(0.0f);
    }

    // The container drawn into a fresh 64 x 32 target.
    std::vector<std::uint32_t> Draw()
    {
        // A fresh target cleared to zero, so the container's pixels are the only colour in it.
        auto target = kernel_graphics->CreateTarget(64, 32, false, true);
        EXPECT_TRUE(target);
        kernel_graphics->BeginScene(target);
        kernel_graphics->Clear(0, CLEAR_COLOR | CLEAR_DEPTH);
        container_->Render();
        kernel_graphics->EndScene();
        return ReadBack(target->GetTexture());
    }

    std::shared_ptr<CGfxObjectContainer> container_;
};

TEST_F(GroupPicture, ChildrenAreDrawnIntoTheTargetAndFadeAsOne)
{
    Build(true);
    ASSERT_EQ(container_->GetRenderMode(), CGfxObjectContainer::render_target);
    ASSERT_TRUE(container_->GetRenderTarget());
    // Row 8 at column 8 lies only in the first square, column 24 lies in the overlap (16..32), and
    // column 60 lies past the second square's end at 48.
    const auto inside = ReadBack(container_->GetRenderTarget()->GetTexture());
    const int width = static_cast<int>(container_->GetRenderTarget()->GetTexture()->GetWidth());
    EXPECT_EQ(inside[8 * width + 8], 0xFFFF0000u) << std::hex << inside[8 * width + 8];
    EXPECT_EQ(inside[8 * width + 24], 0xFFFF0000u) << "children are opaque inside the picture";
    EXPECT_EQ(inside[8 * width + 60] >> 24, 0u) << "the rest is clear";

    const auto drawn = Draw();
    const std::uint32_t single = drawn[8 * 64 + 8];
    const std::uint32_t overlap = drawn[8 * 64 + 24];
    // Half of 255 is about 128, with 2 allowed for rounding in blending.
    EXPECT_NEAR(static_cast<int>((single >> 16) & 0xFF), 128, 2) << std::hex << single;
    // The picture is blended once as a whole, so the overlap matches a single square.
    EXPECT_EQ(overlap, single) << "the overlap is drawn once";
    EXPECT_EQ(drawn[8 * 64 + 60] >> 16 & 0xFF, 0u);

    // Fully opaque again: after Update the container draws its children directly.
    container_->SetTransparency(0.0f);
    container_->Update(0.0f);
    EXPECT_EQ(container_->GetRenderMode(), CGfxObjectContainer::render_children);
    EXPECT_FALSE(container_->GetRenderTarget()) << "an opaque group releases its target";
}

TEST_F(GroupPicture, WithoutGroupTransparencyTheOverlapShowsThrough)
{
    Build(false);
    ASSERT_EQ(container_->GetRenderMode(), CGfxObjectContainer::render_children);
    const auto drawn = Draw();
    // Each child blends on its own. Over black the first gives 127.5, and the second over that
    // gives 255 * 0.5 + 127.5 * 0.5 = 191, well above 128 + 32.
    const int single = static_cast<int>((drawn[8 * 64 + 8] >> 16) & 0xFF);
    const int overlap = static_cast<int>((drawn[8 * 64 + 24] >> 16) & 0xFF);
    EXPECT_GT(overlap, single + 32) << "two half-transparent layers";
}

} // namespace
} // namespace velmo::test
