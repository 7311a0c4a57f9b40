// Fuzzes the readers of the control looks and the GUI cache's reading of a
// script.  Every element of the document is read by every look reader, then
// the document is read as a GUI script (every included path answers the
// same document, so includes always end in a cycle that must be cut) and
// every kind it names is looked up.  A look that lacks a part the game's
// content must have is a crash report of the readers (a thrown
// crush_exception): that ends the reading; any other report is a finding.
#include "../../support/fake_resources.h"
#include "../fuzz_input.h"
#include "../silent_log.h"

#include "core/assert.h"
#include "core/handles.h"
#include "resources/caches/impl/gui_cache_impl.h"
#include "resources/gui_descs.h"
#include "resources/gui_parsers.h"
#include "utils/parsers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace velmo;

namespace {

// Runs `read`; a crash report of the look readers is the expected end of a
// look without a required part, anything else stops the fuzzer.
void Reading(const std::function<void()>& read)
{
    try {
        read();
    } catch (const core::crush_exception& report) {
        if (report.file().find("gui_parsers") == std::string::npos)
            std::abort();
    }
}

void ReadEveryLook(const CXmlNode& node)
{
    const std::function<void()> readers[] = {
        [&] { GuiPanelDesc d; ParseGuiPanelDesc(node, d); },
        [&] { GuiGlyphDesc d; ParseGuiGlyphDesc(node, d); },
        [&] { GuiPlacedGlyph d; ParseGuiGlyphDescWithOffset(node, d); },
        [&] { GuiButtonDesc d; ParseGuiButtonDesc(node, d); },
        [&] { GuiCheckBoxDesc d; ParseGuiCheckBoxDesc(node, d); },
        [&] { GuiTrackBarDesc d; ParseGuiTrackBarDesc(node, d); },
        [&] { GuiProgressBarDesc d; ParseGuiProgressBarDesc(node, d); },
        [&] { GuiIndicatorStates d; ParseGuiIndicatorStates(node, d); },
        [&] { GuiLabelDesc d; ParseGuiLabelDesc(node, d); },
        [&] { GuiPanelDesc::Corner d; ParseGuiPanelCorner(node, d); },
    };
    for (const auto& read : readers)
        Reading(read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::SilentLog log;
    kernel_log = core::static_interface<ILog>(&log);
    core::dynamic_interface<CXmlFile> document(new CXmlFile());
    if (!fuzz::ReadDocument(*document, data, size))
        return 0;
    const CXmlNodeList all = document->SelectNodes("//*");
    for (unsigned i = 0; all.IsValid() && i < all.GetCount() && i < 64; ++i)
        ReadEveryLook(all.GetNode(i));

    test::OneDocumentXml xml(document);
    test::OnePictureTextures textures(16, 16);
    Reading([&] {
        resources_impl::CGuiCache cache(core::static_interface<IXmlCache>(&xml),
                                        core::static_interface<ITextureCache>(&textures), "controls.xml", false);
        const CXmlNodeList named = document->SelectNodes("//*[@kind]");
        for (unsigned i = 0; named.IsValid() && i <= named.GetCount() && i < 64; ++i) {
            const std::string kind = i < named.GetCount() ? named.GetNode(i).GetString("kind", "") : "0";
            const char* name = kind.c_str();
            cache.GetPanelDesc(name);
            cache.GetGlyphDesc(name);
            cache.GetButtonDesc(name);
            cache.GetTrackBarDesc(name);
            cache.GetProgressBarDesc(name);
            cache.GetCheckBoxDesc(name);
            cache.GetIndicatorDesc(name);
        }
        cache.LoadScript("again.xml");
        cache.UnloadScript("controls.xml");
        cache.Clear();
    });
    return 0;
}
