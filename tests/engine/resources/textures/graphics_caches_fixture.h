// The cache fixture with a window and the graphics service (run under Xvfb),
// the render-state, texture and sprite caches wired as the provider wires
// them, and PNG pictures written as loose files.
#pragma once

#include "../../../lib/bitmapio/picture_fixtures.h"
#include "../../kernel/window/window_test_env.h"
#include "../caches/caches_fixture.h"

#include "kernel/graphics.h"
#include "resources/caches/impl/render_state_cache_impl.h"
#include "resources/caches/impl/sprite_cache_impl.h"
#include "resources/caches/impl/texture_cache_impl.h"

#include <memory>

namespace velmo::test {

class GraphicsCachesFixture : public CachesFixture {
protected:
    static void SetUpTestSuite()
    {
        WindowEnv::OpenWindow();
        WindowEnv::OpenGraphics();
    }
    static void TearDownTestSuite() { WindowEnv::CloseWindow(); }

    void TearDown() override
    {
        sprites_.reset();
        textures_.reset();
        render_states_.reset();
        CachesFixture::TearDown();
    }

    // A width x height opaque picture.
    void WritePng(const std::string& name, int width, int height)
    {
        fixtures::PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.rows.assign(static_cast<std::size_t>(width) * height * 3, 0x80);
        const fixtures::Bytes png = fixtures::EncodePng(spec);
        Write(name, std::string(png.begin(), png.end()));
    }

    // The caches over `script` (texture and sprite caches both read it).
    void MakeCaches(const std::string& script = "", float sprite_fps = 60.0f)
    {
        render_states_ = std::make_unique<resources_impl::CRenderStateCache>(Xml(), script, false);
        textures_ = std::make_unique<resources_impl::CTextureCache>(Xml(), script, false);
        sprites_ = std::make_unique<resources_impl::CSpriteCache>(
            Xml(), core::static_interface<IRenderStateCache>(render_states_.get()),
            core::static_interface<ITextureCache>(textures_.get()), script, false, sprite_fps);
        log_.Clear();
    }

    std::unique_ptr<resources_impl::CRenderStateCache> render_states_;
    std::unique_ptr<resources_impl::CTextureCache> textures_;
    std::unique_ptr<resources_impl::CSpriteCache> sprites_;
};

} // namespace velmo::test
