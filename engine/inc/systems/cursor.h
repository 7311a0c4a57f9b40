// The mouse cursor of the game: a sprite, a particle emitter or both (the
// custom cursor), plus an optional object that follows the pointer.  Inside
// the window the system cursor is blank exactly while the custom one is in
// use; outside it is the arrow.  `velmo::ICursor` (handle `engine_cursor`) is
// the game's side, `velmo::ICursorInternal` (`engine_cursor_internal`) the run
// loop's: Update once per frame after the media, Render inside the scene.
#pragma once

#include "resources/cursor_cache.h"
#include "systems/runnable.h"

#include <memory>
#include <string>

namespace velmo {

class AEmitter;
class AGfxObject;
class CSprite;

class ICursor {
public:
    // Flags of AttachObject.
    enum : int {
        attach_over = 1,     // drawn over the cursor rather than under it
        attach_replaces = 2, // the cursor's sprite and emitter are not drawn
    };

    // The cursor cache's description of the alias.
    virtual void Set(const std::string& alias) = 0;
    // Makes the description current and builds its sprite and emitter; one
    // with nothing to show is refused and the plain arrow set instead.
    virtual void Set(const CursorDesc& desc) = 0;
    virtual void StoreDefault(const std::string& alias) = 0;
    virtual void StoreDefault(const CursorDesc& desc) = 0;
    virtual void SetToDefault() = 0;
    virtual void SetDefault(const std::string& alias) = 0;
    virtual void SetDefault(const CursorDesc& desc) = 0;
    // An empty pointer detaches; a present object moves at once to the
    // cursor's position plus the offset.
    virtual void AttachObject(std::shared_ptr<AGfxObject> object, int flags, float x, float y) = 0;
    virtual void UseCustom(bool use) = 0;
    virtual bool IsCustomUsed() const = 0;
    // A counter: each Hide needs a Show; shown while it is 0 or more.
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual bool IsShown() const = 0;
    virtual const CursorDesc& GetDesc() const = 0;
    virtual const CursorDesc& GetDefaultDesc() const = 0;
    virtual std::shared_ptr<CSprite> GetSprite() const = 0;
    virtual std::shared_ptr<AEmitter> GetEmitter() const = 0;
    virtual int GetSystemCursor() const = 0;
    virtual std::shared_ptr<AGfxObject> GetAttachedObject() const = 0;
    virtual ~ICursor() = default;
};

class ICursorInternal : public IUpdatable, public IRenderable {
public:
    // Follows the pointer; always true.
    bool Update(float dt) override = 0;
    // Shows the system cursor the current state asks for.
    virtual void RefreshSystemCursor() = 0;
    ~ICursorInternal() override = default;
};

} // namespace velmo
