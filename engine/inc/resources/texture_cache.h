// Textures by alias or by file path.  Aliases come from `Texture` elements of
// resource scripts; a texture is loaded on first use and kept until a purge
// finds that only the cache still holds it.  The cache also keeps grey copies
// and textures made elsewhere and registered by name.  Reached through
// `velmo::rm_texture_cache`.
#pragma once

#include "core/referrable.h"
#include "kernel/graphics_resources.h"

namespace velmo {

class ITextureCache {
public:
    // Texture flag bits, as the graphics service takes them.
    enum : unsigned { flag_mipmap = 1, flag_gray = 2 };

    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual void Clear() = 0;
    // Loads the declared textures of one script (null: of every script) that
    // are not loaded yet; false only for a path that is not a loaded script.
    virtual bool Precache(const char* path) = 0;
    // Frees the loaded textures nobody else holds (grey ones never) and
    // returns how many it freed.
    virtual unsigned long PurgeUnused() = 0;
    // The texture of an alias, or of an image file when `name` holds any of
    // ':', '\', '/', '.' or is not declared.  For an alias `flags` are
    // ignored; for a file they take part in the key, so one file loaded with
    // other flags is another texture.  Empty when nothing can be loaded.
    virtual core::dynamic_interface<ITexture> GetTexture(const char* name, unsigned flags) = 0;
    // Whether the texture GetTexture would give for `name` and `flags` is
    // loaded now; loads nothing.
    virtual bool IsLoaded(const char* name, unsigned flags) = 0;
    // How many of the cache's names hold `texture` (an alias and a file's
    // path may share one): the references the cache itself has on it.
    virtual unsigned long CountNames(const ITexture* texture) = 0;
    // A grey copy, made once per named texture and kept; a grey texture is
    // its own copy.
    virtual core::dynamic_interface<ITexture> GetGrayTexture(const core::dynamic_interface<ITexture>& texture) = 0;
    // Keeps a texture made elsewhere under its name; false without one.
    virtual bool AddTexture(const core::dynamic_interface<ITexture>& texture) = 0;
    // Forgets the entry of the texture's name; false when there is none.
    virtual bool RemoveTexture(const core::dynamic_interface<ITexture>& texture) = 0;
    // Writes the loaded textures (each once, whatever names share it) and
    // their sizes to the log: order 1 by file name, any other order largest
    // first.
    virtual void LogState(int order) = 0;

    virtual ~ITextureCache() = default;
};

} // namespace velmo
