// Fuzzes the reading of resource scripts by the sprite, sound, music and
// cursor caches, then attaches every declared sprite kind to a 100 x 64
// picture (grids, frames and the pulling inside of what lies outside).  Every
// script path, included ones too, answers the same document, so includes
// always end in a cycle that must be cut.
#include "../../support/fake_resources.h"
#include "../fuzz_input.h"

#include "resources/caches/impl/cursor_cache_impl.h"
#include "resources/caches/impl/music_cache_impl.h"
#include "resources/caches/impl/sound_cache_impl.h"
#include "resources/caches/impl/sprite_cache_impl.h"

#include <cstdint>
#include <string>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    core::dynamic_interface<CXmlFile> document(new CXmlFile());
    if (!fuzz::ReadDocument(*document, data, size))
        return 0;
    test::OneDocumentXml xml(document);
    const core::static_interface<IXmlCache> xml_handle(&xml);
    test::OnePictureTextures pictures(100, 64);
    test::DefaultRenderStates states;

    resources_impl::CSoundCache sounds(xml_handle, "script.xml", false);
    resources_impl::CMusicCache music(xml_handle, "script.xml", false);
    resources_impl::CCursorCache cursors(xml_handle, "script.xml", false);
    resources_impl::CSpriteCache sprites(xml_handle, core::static_interface<IRenderStateCache>(&states),
                                         core::static_interface<ITextureCache>(&pictures), "script.xml", false, 60.0f);
    const CXmlNodeList declared = document->SelectNodes("//Sprite");
    for (unsigned i = 0; declared.IsValid() && i < declared.GetCount() && i < 64; ++i) {
        const std::string alias = declared.GetNode(i).GetString("alias", "");
        const SpriteDesc& desc = sprites.GetDesc(alias.c_str());
        for (const SpriteDesc::Frame& frame : desc.frames)
            if (!(frame.rect.left >= 0.0f && frame.rect.right <= 100.0f && frame.rect.top >= 0.0f &&
                  frame.rect.bottom <= 64.0f))
                __builtin_trap(); // a frame outside the picture
        cursors.GetDesc(alias.c_str());
    }
    sprites.PurgeUnused();
    sprites.Precache(nullptr);
    sounds.UnloadScript("script.xml");
    return 0;
}
