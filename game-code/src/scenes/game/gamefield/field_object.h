// What the board draws in a cell: the tile under it, the chip, the lock over
// the chip and the freeze over the cell.  A field object has a type and a
// state and shows, for that pair, the first two sprites and the emitter the
// kind's field-object file describes.  A type or state the file does not
// describe, and a sprite alias the sprite cache does not know, show nothing;
// nothing here ever fails on content.
#pragma once

#include "objects/gfx_object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {
class AEmitter;
class CSprite;
} // namespace velmo

struct FieldObjectStateDesc;

class AFieldObject : public velmo::AGfxObject {
public:
    AFieldObject();
    AFieldObject(std::int64_t type, float x, float y, float angle);
    ~AFieldObject() override;

    // Shows a state of the current type; false for type -1, for the state
    // already shown and for a state the type does not describe (the object
    // then shows nothing, in state -1).  -1 clears the pictures.
    bool SetState(int state);
    // Takes the type (dropping the pictures when it changes), then SetState.
    bool SetTypeAndState(std::int64_t type, int state);
    // Drops the sprites and the emitter and finishes the effects that play
    // on the object; state -1.
    void ClearPictures();
    // A shown sprite runs its frame animation.
    bool IsAnimating() const;
    void CollectSprites(std::vector<std::shared_ptr<velmo::CSprite>>& out) const;

    std::int64_t GetType() const { return type_; }
    int GetState() const { return state_; }
    bool IsShowing() const { return showing_; }
    const std::shared_ptr<velmo::CSprite>& GetSprite(std::size_t index) const { return sprites_[index]; }
    const std::shared_ptr<velmo::AEmitter>& GetEmitter() const { return emitter_; }

    // Field objects are never cloned: an empty pointer.
    std::shared_ptr<velmo::AGfxObject> Clone() override;

    // The description of a state of a type in this kind's file; a shared
    // empty one when the file has none.
    virtual const FieldObjectStateDesc& GetStateDesc(std::int64_t type, int state) const = 0;

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoTransparent() override;
    void DoScale() override;
    void DoRotate() override;
    bool DoIsAnyPlaying() override;
    void DoUpdate(float dt) override;
    void DoRender() override;

private:
    std::shared_ptr<velmo::CSprite> MakeSprite(const std::string& alias, const FieldObjectStateDesc& desc) const;

    std::int64_t type_ = -1;
    int state_ = -1;
    bool showing_ = false;
    std::shared_ptr<velmo::CSprite> sprites_[2];
    std::shared_ptr<velmo::AEmitter> emitter_;
};

// The tile of a cell: "field_tiles.xml".
class CTileFieldObject final : public AFieldObject {
public:
    using AFieldObject::AFieldObject;
    ~CTileFieldObject() override;
    const FieldObjectStateDesc& GetStateDesc(std::int64_t type, int state) const override;
};

// A chip: "field_balls.xml".
class CChipFieldObject final : public AFieldObject {
public:
    using AFieldObject::AFieldObject;
    ~CChipFieldObject() override;
    const FieldObjectStateDesc& GetStateDesc(std::int64_t type, int state) const override;
};

// The lock over a chip, its type the lock level: "field_locks.xml".
class CLockFieldObject final : public AFieldObject {
public:
    using AFieldObject::AFieldObject;
    ~CLockFieldObject() override;
    const FieldObjectStateDesc& GetStateDesc(std::int64_t type, int state) const override;
};

// The freeze over a cell, its type the freeze level (0 the closed cell):
// "field_freezes.xml".
class CFreezeFieldObject final : public AFieldObject {
public:
    using AFieldObject::AFieldObject;
    ~CFreezeFieldObject() override;
    const FieldObjectStateDesc& GetStateDesc(std::int64_t type, int state) const override;
};
