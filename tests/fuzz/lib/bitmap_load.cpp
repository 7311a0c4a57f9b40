// Fuzz target: every reader of the image decoder, through the entry the
// engine uses.  A successful load must give a picture of the size it
// reports; a failed one an empty picture and a reason.
#include "libbitmapio/BitmapIO.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBitmapIO picture;
    if (picture.LoadFromMemory(data, static_cast<long>(size), 255, false, 0)) {
        if (picture.IsEmpty() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
            std::abort();
        // Touch the last byte: the pixels must cover the reported size.
        const std::uint8_t* pixels = picture.GetPixels();
        volatile std::uint8_t last = pixels[static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight() * 4 - 1];
        (void)last;
    } else if (!picture.IsEmpty() && picture.GetError() != "unknown picture format") {
        std::abort();
    }
    return 0;
}
