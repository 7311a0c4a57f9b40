// Cursor descriptions by alias, for the cursor system.  A description is only
// a definition: the cursor system builds the sprite and the emitter when the
// cursor is set.  Reached through `velmo::rm_cursor_cache`.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <string>

namespace velmo {

struct CursorDesc {
    // sprite_mode flags.
    enum : std::int32_t {
        TAILED = 1,
        ANIMATE = 2,     // start the sprite's animation when the cursor is set
        ANIMATEIDLE = 4, // animate only while the mouse rests
    };
    // emitter_mode flags.
    enum : std::int32_t {
        ONTOP = 1,       // drawn over the sprite
        MOVEASWHOLE = 2, // emitted particles move with the cursor
    };
    // System cursor kinds.
    enum : std::int32_t { NONE = 0, ARROW = 1, HELP = 2, IBEAM = 3, WAIT = 4, HAND = 5, CROSS = 6 };

    std::string sprite; // sprite kind alias; empty: no sprite
    std::int32_t sprite_mode = 0;
    float ani_pause = 0.0f; // seconds between the end of the animation and its next start
    std::string emitter;    // particle emitter name; empty: no emitter
    std::int32_t emitter_mode = 0;
    core::vector2f emitter_offset; // relative to the cursor
    std::int32_t system = ARROW;
};

class ICursorCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual void Clear() = 0;
    // Nothing to load for a description: each writes a debug line (true, 0).
    virtual bool Precache(const char* path) = 0;
    virtual unsigned long PurgeUnused() = 0;
    // The description of an alias; a default description (an arrow, nothing
    // else) for a null, empty or undeclared alias.
    virtual const CursorDesc& GetDesc(const char* alias) = 0;

    virtual ~ICursorCache() = default;
};

} // namespace velmo
