// A widget that shows a picture composed in XML: a stack of layers, each a
// drawable group of sprites, particle emitters and labels, with transform
// and scrolling effects on layers and items.  The first layer is at the
// back.  Moving the widget moves every layer; a few operations act on all
// layers at once.  It takes the mouse but no keyboard.
//
//   <Picture left="0" top="0">
//     <Layer>
//       <Transformation .../>          any number, attached to the layer
//       <Scrolling speed="10, 0" rect="0, 0, 800, 600"/>  every item gets a copy
//       <Item type="sprite" alias="sky" offset="0, 0" width="0" height="0" angle="0" scale="0">
//         <Transformation .../>        any number, attached to the item
//         <Scrolling .../>             the item's own, started at once
//       </Item>
//       <Item type="emitter" alias="smoke" loop="1"/>
//       <Item type="label" style="title" string="hello"/>
//     </Layer>
//   </Picture>
//
// An object holds at most three effects: one more is left out with a
// warning naming the picture, the layer and the item.  An item without a
// resource name or of an unknown type is skipped with a warning; an emitter
// name the particles service does not know is skipped (the service logs it).
#pragma once

#include "gui/widget.h"
#include "objects/object_container.h"

#include <memory>

#include <vector>

namespace velmo {

class CXmlNode;
class IEffectObserver;

class CPicture : public AWidget {
public:
    CPicture(const CXmlNode& node, IEffectObserver* observer);
    ~CPicture() override;

    // Drops the layers and builds one per Layer child.
    void LoadLayers(const CXmlNode& node);
    void SetEffectObserver(IEffectObserver* observer);
    // One layer and its items; an index past the end does nothing.
    void SetLayerEffectObserver(std::size_t layer, IEffectObserver* observer);
    // The operation, absolute, on every layer.
    void ForEachLayer(void (AGfxObject::*operation)(float, bool), float value);
    void ForEachLayer(void (AGfxObject::*operation)(float, float, bool), float value1, float value2);
    void SetLayersPosition(float x, float y);
    void SetLayersGroupTransparency(bool group);
    void SetLayersTargetRect(const core::rect2f& rect);
    // Of the first layer; 0, (0, 0) and (0, 0) without layers.
    float GetLayersTransparency() const;
    core::size2f GetLayersScale() const;
    core::point2f GetLayersPosition() const;

    const std::vector<std::shared_ptr<CGfxObjectContainer>>& GetLayers() const { return layers_; }

protected:
    bool DoMove(float& x, float& y) override;
    bool DoUpdate(float dt) override;
    void DoRender() override;
    virtual void DoReservedHook() {}

private:
    std::shared_ptr<CGfxObjectContainer> LoadLayer(const CXmlNode& node, std::size_t index);
    // Null, with a warning for an item that names no resource or has an
    // unknown type.
    std::shared_ptr<AGfxObject> LoadItem(const CXmlNode& node, std::size_t layer, long item) const;
    // Attaches, or warns that the object has no slot left.
    void Attach(AGfxObject& object, const std::shared_ptr<AEffect>& effect, std::size_t layer,
                long item) const;

    std::vector<std::shared_ptr<CGfxObjectContainer>> layers_;
};

} // namespace velmo
