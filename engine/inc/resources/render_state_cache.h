// Render states by alias.  Sprite kinds, label styles and GUI kinds name
// their render state by an alias declared in a resource script; this cache
// turns it into the graphics service's render-state index.  Reached through
// `velmo::rm_render_state_cache`.
#pragma once

namespace velmo {

class IRenderStateCache {
public:
    // The id the script got (0 for a null or empty path).  Loading one path
    // twice gives two ids.
    virtual unsigned long LoadScript(const char* path) = 0;
    // False when the path is not a loaded script.
    virtual bool UnloadScript(const char* path) = 0;
    // Erases every alias the script declared; false for 0 or a free id.
    virtual bool UnloadScriptById(unsigned long id) = 0;
    virtual void Clear() = 0;
    // Nothing to load ahead: both do nothing and return true.
    virtual bool Precache(const char* path) = 0;
    virtual bool PurgeUnused() = 0;
    // The index to draw with; 1 (the default state) for a null, empty or
    // undeclared alias.  A declared alias is registered on first use.
    virtual unsigned long GetRenderState(const char* alias) = 0;

    virtual ~IRenderStateCache() = default;
};

} // namespace velmo
