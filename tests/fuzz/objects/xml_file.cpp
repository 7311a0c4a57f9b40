// Fuzzes XML parsing through CXmlFile (the non-stopping form used for files
// written on the player's machine), then selections and getters on whatever
// parsed.
#include "../fuzz_input.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velmo::CXmlFile file;
    if (!velmo::fuzz::ReadDocument(file, data, size))
        return 0;
    const velmo::CXmlNodeList all = file.SelectNodes("//*");
    for (unsigned i = 0; i < all.GetCount() && i < 64; ++i) {
        const velmo::CXmlNode node = all.GetNode(i);
        std::string text;
        node.QueryText(text);
        node.GetRect2f("rect", {});
        node.GetScale2f("scale", {});
        node.GetHex("color", 0);
        node.GetBool("visible", false);
        node.SelectNodes("Item");
        node.SelectNode("A/B");
    }
    return 0;
}
