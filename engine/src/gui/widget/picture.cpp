/*
 * Builds a picture widget from XML. Each "Layer" becomes a graphics container of items (sprites,
 * particle emitters or labels). Transformation and scrolling effects are attached to layers and
 * items, and any effect that finds no free slot is logged and left out. Once loaded, the widget
 * passes moves, updates, rendering and effect observers to every layer in order. The layer getters
 * read only the first layer.
 */
#include "gui/picture.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/label.h"
#include "objects/sprite.h"
#include "objects/text_effects.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "resources/sprite_cache.h"
#include "systems/particles.h"

#include <memory>

namespace velmo {

namespace {

// Every child of `node` named `name`, in document order.
template <class Visit>
void for_each_child(const CXmlNode& node, const char* name, Visit visit)
{
    const CXmlNodeList list = node.SelectNodes(name);
    for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i)
        visit(list.GetNode(i));
}

// Item index that marks an effect as belonging to the layer itself. Items are numbered from 0, so
// -1 never collides with an item.
constexpr long layer_itself = -1;

} // namespace

CPicture::CPicture(const CXmlNode& node, IEffectObserver* observer)
    : AWidget(node, KEYBOARD_NONE, MOUSE_TAKES, OPENED)
{
    // Layers load before the observer is set, because SetEffectObserver only reaches layers
    // already in layers_.
    LoadLayers(node);
    SetEffectObserver(observer);
}

CPicture::~CPicture() = default;

void CPicture::Attach(AGfxObject& object, const std::shared_ptr<AEffect>& effect, std::size_t layer,
                      long item) const
{
    // A negative AttachEffect result is treated as a full set of slots: the effect is not
    // attached, and the problem is only logged, and only when the log service exists.
    if (object.AttachEffect(effect) >= 0 || !kernel_log.is_available())
        return;
    if (item == layer_itself)
        kernel_log->Warning("Picture '%s': layer %u holds %lu effects already; one more is left out.", GetId().c_str(),
                            static_cast<unsigned>(layer), AGfxObject::effect_slots);
    else
        kernel_log->Warning("Picture '%s': item %ld of layer %u holds %lu effects already; one more is left out.",
                            GetId().c_str(), item, static_cast<unsigned>(layer), AGfxObject::effect_slots);
}

void CPicture::LoadLayers(const CXmlNode& node)
{
    layers_.clear();
    for_each_child(node, "Layer", [this](const CXmlNode& layer) {
        // The index passed is the number of layers kept so far, which equals the new layer's
        // position in layers_.
        if (auto made = LoadLayer(layer, layers_.size()))
            layers_.push_back(made);
    });
}

std::shared_ptr<CGfxObjectContainer> CPicture::LoadLayer(const CXmlNode& node, std::size_t index)
{
    auto layer = std::make_shared<CGfxObjectContainer>();
    for_each_child(node, "Transformation", [&](const CXmlNode& effect) {
        Attach(*layer, std::make_shared<CTransformEffect>(effect), index, layer_itself);
    });
    // A layer-level Scrolling element is a prototype. Each item gets its own Clone, and the
    // prototype itself is never attached.
    std::shared_ptr<CScrollEffect> scroll;
    if (const CXmlNode scrolling = node.SelectNode("Scrolling"); scrolling.IsValid())
        scroll = std::make_shared<CScrollEffect>(scrolling);
    long ordinal = 0;
    for_each_child(node, "Item", [&](const CXmlNode& element) {
        // Every Item element is counted, skipped ones too, so the item numbers in log messages
        // match document order.
        const long item_index = ordinal++;
        const std::shared_ptr<AGfxObject> item = LoadItem(element, index, item_index);
        if (!item)
            return;
        const core::vector2f scale = element.GetScale2f("scale", core::vector2f::zero);
        // A scale of (0, 0), which is also the value when the attribute is missing, keeps the
        // item's own scale. A scale such as (0, 2) is applied as given.
        if (scale.x != 0.0f || scale.y != 0.0f)
            item->SetScale(scale.x, scale.y);
        for_each_child(element, "Transformation", [&](const CXmlNode& effect) {
            Attach(*item, std::make_shared<CTransformEffect>(effect), index, item_index);
        });
        const auto play = [&](const std::shared_ptr<AEffect>& effect) {
            Attach(*item, effect, index, item_index);
            // Scroll effects are played at once, but only when they report a target.
            // Transformations are attached here without being played.
            if (effect->GetTarget() != nullptr)
                effect->Play();
        };
        if (const CXmlNode scrolling = element.SelectNode("Scrolling"); scrolling.IsValid())
            play(std::make_shared<CScrollEffect>(scrolling));
        // The item's own Scrolling is attached first, then the layer's clone, so both can run on
        // one item.
        if (scroll)
            play(scroll->Clone());
        layer->AddObject(item);
    });
    layer->SetTransformChildren(true);
    return layer;
}

std::shared_ptr<AGfxObject> CPicture::LoadItem(const CXmlNode& node, std::size_t layer, long item) const
{
    std::string name = node.GetString("alias", "");
    // alias wins over style. With alias "a" and style "b", the resource looked up is "a".
    if (name.empty())
        name = node.GetString("style", "");
    const std::string type = node.GetString("type", "");
    const bool known = type == "sprite" || type == "emitter" || type == "label";
    if (name.empty() || !known) {
        if (kernel_log.is_available())
            kernel_log->Warning("Picture '%s': item %ld of layer %u %s; item skipped.", GetId().c_str(), item,
                                static_cast<unsigned>(layer),
                                name.empty() ? "names no resource" : ("has an unknown type '" + type + "'").c_str());
        // A null item is skipped by LoadLayer, so one bad item does not drop its layer.
        return {};
    }
    const core::point2f at = node.GetPoint2f("offset", core::point2f::zero);
    if (type == "sprite") {
        static const SpriteDesc none;
        // Without the sprite cache the sprite is built from a default SpriteDesc. An animation it
        // carries is started at once.
        const SpriteDesc& desc = rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(name.c_str()) : none;
        auto sprite = std::make_shared<CSprite>(desc, at.x, at.y, node.GetFloat("width", 0.0f),
                                                  node.GetFloat("height", 0.0f), node.GetFloat("angle", 0.0f));
        if (AAnimation<CSprite>* animation = sprite->GetAnimation())
            animation->Play();
        return sprite;
    }
    if (type == "emitter") {
        std::shared_ptr<AEmitter> emitter =
            engine_particles.is_available() ? engine_particles->CreateEmitter(name, at.x, at.y, true) : nullptr;
        // An emitter the particle service could not make is skipped without a log message.
        if (!emitter)
            return {};
        bool loop = false;
        // Looping is set only when the "loop" attribute is present and the emitter is of the magic
        // type.
        if (node.QueryBool("loop", loop, false) && emitter->GetType() == AEmitter::type_magic)
            emitter->Loop(loop);
        // The layer shares the service's emitter.
        return emitter;
    }
    // The type check above leaves only "label" here. Without the locale cache a default style is
    // used.
    static const LabelStyle default_style;
    const LabelStyle& style = rm_locale_cache.is_available() ? rm_locale_cache->GetStyle(name) : default_style;
    return std::make_shared<CLabel>(node.GetString("string", ""), style, at.x, at.y, 0.0f, 0.0f, 0.0f);
}

void CPicture::SetEffectObserver(IEffectObserver* observer)
{
    for (std::size_t i = 0; i < layers_.size(); ++i)
        SetLayerEffectObserver(i, observer);
}

void CPicture::SetLayerEffectObserver(std::size_t layer, IEffectObserver* observer)
{
    // An index past the last layer is ignored. The observer goes to the container and to each of
    // its direct children.
    if (layer >= layers_.size())
        return;
    CGfxObjectContainer& container = *layers_[layer];
    container.SetEffectObserver(observer);
    for (const auto& item : container.children)
        item->SetEffectObserver(observer);
}

void CPicture::ForEachLayer(void (AGfxObject::*operation)(float, bool), float value)
{
    for (const auto& layer : layers_)
        ((*layer).*operation)(value, false);
}

void CPicture::ForEachLayer(void (AGfxObject::*operation)(float, float, bool), float value1, float value2)
{
    for (const auto& layer : layers_)
        ((*layer).*operation)(value1, value2, false);
}

void CPicture::SetLayersPosition(float x, float y)
{
    // The layer pivot is the picture's position: GetLayersPosition reads it back from the first
    // layer.
    for (const auto& layer : layers_)
        layer->SetPivot(x, y);
}

void CPicture::SetLayersGroupTransparency(bool group)
{
    for (const auto& layer : layers_)
        layer->SetGroupTransparency(group);
}

void CPicture::SetLayersTargetRect(const core::rect2f& rect)
{
    for (const auto& layer : layers_)
        layer->SetTargetRect(rect);
}

float CPicture::GetLayersTransparency() const
{
    // All getters read the first layer only, and return zero or default values when there are no
    // layers.
    return layers_.empty() ? 0.0f : layers_.front()->GetTransparency();
}

core::size2f CPicture::GetLayersScale() const
{
    return layers_.empty() ? core::size2f() : layers_.front()->GetScale();
}

core::point2f CPicture::GetLayersPosition() const
{
    return layers_.empty() ? core::point2f() : layers_.front()->GetPivot();
}

bool CPicture::DoMove(float& x, float& y)
{
    // Every layer moves to the same point. Returning true lets AWidget::Move store x and y.
    for (const auto& layer : layers_)
        layer->Move(x, y);
    return true;
}

bool CPicture::DoUpdate(float dt)
{
    for (const auto& layer : layers_)
        layer->Update(dt);
    return true;
}

void CPicture::DoRender()
{
    for (const auto& layer : layers_)
        layer->Render();
}

} // namespace velmo
