/*
 * Builds each construction of the city from XML as layered groups of sprites, emitters and labels
 * tied to upgrade levels, and drives how it appears, highlights and reports the mouse.
 * CConstructions reads the shared settings first (highlight times, appear transformation, appear
 * sounds, firework descriptions), then each construction, then links layers drawn after another
 * construction. SetUpgrade picks which layers show and starts the build timers; DoUpdate advances
 * the current layers and fires the salute and acquire emitters when their timers are reached.
 * While IsBusy holds, highlighting and holds wait, and DoUpdate delivers them later.
 */
#include "scenes/city/construction.h"

#include "core/handles.h"
#include "objects/effect.h"
#include "objects/emitter.h"
#include "objects/label.h"
#include "objects/object_container.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "resources/sprite_cache.h"
#include "scenes/city/mouse_in_out_effect.h"
#include "scenes/game/depots/record_readers.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "user_event_depot.h"
#include "utils/parsers.h"

#include <cmath>

// Shared by every construction; each CConstructions built sets them from its Common node, 0 when
// absent.
float CConstruction::HighlightEnterTime = 0.0f;
float CConstruction::HighlightLeaveTime = 0.0f;

namespace {

const velmo::core::vector2f no_offset(0.0f, 0.0f);

void ReadAppear(const velmo::CXmlNode& node, ConstructionAppearDesc& appear)
{
    // Each attribute defaults to what the desc already holds, so a construction's node overrides
    // only the attributes it names over the common ones.
    appear.build_sound = node.GetString("build_sound", appear.build_sound.c_str());
    appear.emitter_start_time = node.GetFloat("emitter_start_time", appear.emitter_start_time);
    appear.emitter_sound = node.GetString("emitter_sound", appear.emitter_sound.c_str());
    appear.salut_start_time = node.GetFloat("salut_start_time", appear.salut_start_time);
}

int LayerType(const std::string& name)
{
    if (name == "highlight")
        return LAYER_HIGHLIGHT;
    if (name == "temp")
        return LAYER_TEMP;
    if (name == "acquire")
        return LAYER_ACQUIRE;
    // Any other name, the empty one included, gives a normal layer.
    return LAYER_NORMAL;
}

bool HasEffects(velmo::AGfxObject& object)
{
    return object.GetEffectCount() != 0;
}

void PlayAgain(velmo::AGfxObject& object)
{
    // Plays every effect of the object again; an object without effects is left alone.
    if (HasEffects(object))
        object.ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
}

void Queue(const std::string& sound)
{
    if (velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(sound);
}

bool Reached(const velmo::core::elapse_timer<velmo::core::loop_time>& timer, std::int64_t ms)
{
    // A stopped timer never counts as reached, so each deadline fires once until its timer is
    // started again.
    return timer.is_running() && timer.time() >= ms;
}

} // namespace

CConstruction::CConstruction(const velmo::CXmlNode& node, IConstructionEvent* sink,
                             const std::shared_ptr<velmo::CTransformEffect>& layer_appear,
                             const ConstructionAppearDesc& common, const std::vector<FireworkDesc>& fireworks)
    : AWidget(node, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES, CLOSED), _appear(common), _sink(sink)
{
    // Starting position, from which DoMove measures how far the layers must follow.
    _previous = {GetLeft(), GetTop()};
    // Stopped until an animated upgrade starts them, so DoUpdate fires nothing before that.
    _salute_timer.stop();
    _emitter_timer.stop();
    const velmo::CXmlNode appear = node.SelectNode("HighlightLayerAppear");
    if (appear.IsValid())
        ReadAppear(appear, _appear);

    const velmo::CXmlNode upgrades = node.SelectNode("Upgrades");
    // Layers are read only when an Upgrades node exists; without one the construction has no
    // levels and SetUpgrade refuses every level.
    if (upgrades.IsValid()) {
        for (const velmo::CXmlNode& item : SelectPath(upgrades, "Upgrade")) {
            // Keyed by the id attribute, 0 when missing; a repeated id overwrites the earlier
            // entry, its user events cleared rather than appended.
            ConstructionUpgradeDesc& desc = _upgrades[item.GetInt("id", 0)];
            desc.desc_page = item.GetString("desc_page", "");
            desc.sound = item.GetString("sound", "");
            desc.enable_user_events.clear();
            velmo::SplitString(desc.enable_user_events, item.GetString("enable_user_events", ""), " ,");
        }
        for (const velmo::CXmlNode& layer : SelectPath(node, "Layer"))
            ReadLayer(layer, layer_appear);
    }

    for (const velmo::CXmlNode& item : SelectPath(node, "Fireworks")) {
        auto widget = std::make_shared<CFireworksWidget>(item, fireworks);
        const velmo::core::size2i size = item.GetSize2i("size", velmo::core::size2i(0, 0));
        if (size.width != 0 || size.height != 0) {
            const velmo::core::vector2f offset = item.GetVector2f("offset", no_offset);
            // Halves round to the even integer, as the layout tools place them.
            const int left = static_cast<int>(std::nearbyint(GetLeft() + offset.x));
            const int top = static_cast<int>(std::nearbyint(GetTop() + offset.y));
            // Example: left 100 plus offset 12.5 gives 112, plus 13.5 gives 114, under the default
            // rounding mode.
            widget->SetDestRect(left, top, left + size.width, top + size.height);
        }
        _fireworks.push_back(widget);
    }
}

CConstruction::~CConstruction() = default;

void CConstruction::ReadLayer(const velmo::CXmlNode& node, const std::shared_ptr<velmo::CTransformEffect>& layer_appear)
{
    ConstructionLayer layer;
    layer.container = std::make_shared<velmo::CGfxObjectContainer>();
    layer.type = LayerType(node.GetString("type", ""));
    layer.show_after = node.GetString("show_after", "");
    // The default -1 makes the layer current at every level.
    layer.upgrade = node.GetInt("upgrade", -1);

    for (const velmo::CXmlNode& item : SelectPath(node, "Item")) {
        const std::string kind = item.GetString("type", "");
        const velmo::core::vector2f offset = item.GetVector2f("offset", no_offset);
        std::shared_ptr<velmo::AGfxObject> object;
        if (kind == "sprite") {
            const std::string alias = item.GetString("alias", "");
            if (alias.empty() || !velmo::rm_sprite_cache.is_available())
                continue;
            auto sprite = std::make_shared<velmo::CSprite>(velmo::rm_sprite_cache->GetDesc(alias.c_str()), offset.x,
                                                           offset.y, item.GetFloat("width", 0.0f),
                                                           item.GetFloat("height", 0.0f), item.GetFloat("angle", 0.0f));
            if (sprite->GetAnimation() != nullptr)
                sprite->GetAnimation()->Play();
            // Only highlight layer sprites answer hit tests, each at its layer's level.
            if (layer.type == LAYER_HIGHLIGHT)
                _hit_sprites.emplace_back(layer.upgrade, sprite);
            object = sprite;
        } else if (kind == "emitter") {
            const std::string alias = item.GetString("alias", "");
            if (alias.empty() || !velmo::engine_particles.is_available())
                continue;
            // Acquire sparks wait for their build: one alive from loading
            // would keep the construction busy, and never highlighted.
            std::shared_ptr<velmo::AEmitter> emitter =
                velmo::engine_particles->CreateEmitter(alias, offset.x, offset.y, layer.type != LAYER_ACQUIRE);
            if (!emitter)
                continue;
            // Acquire emitters start hidden and fully transparent and are kept apart, so DoUpdate
            // can show and play them when the emitter timer is reached; they skip the visibility
            // set below.
            if (layer.type == LAYER_ACQUIRE) {
                emitter->SetVisible(false);
                emitter->SetTransparency(1.0f);
                _acquire_emitters.emplace_back(layer.upgrade, emitter);
                layer.container->AddObject(emitter);
                continue;
            }
            object = emitter;
        } else if (kind == "label") {
            const std::string alias = item.GetString("string", "");
            if (alias.empty() || !velmo::rm_locale_cache.is_available())
                continue;
            object = std::make_shared<velmo::CLabel>(
                alias, velmo::rm_locale_cache->GetStyle(item.GetString("style", "")), offset.x, offset.y);
        } else {
            continue;
        }
        object->SetVisible(true);
        layer.container->AddObject(object);
    }

    // Placed at the construction's position now; later moves arrive through DoMove.
    layer.container->Move(GetLeft(), GetTop());
    layer.container->SetVisible(false);
    layer.container->SetEffectObserver(this);
    // Each normal layer gets its own clone of the common appear transformation, so the layers play
    // it independently.
    if (layer.type == LAYER_NORMAL && layer_appear)
        layer.container->AttachEffect(layer_appear->Clone());
    // Highlight layers start fully transparent, where a fade in begins.
    if (layer.type == LAYER_HIGHLIGHT)
        layer.container->SetTransparency(1.0f);
    _layers.push_back(layer);
}

bool CConstruction::IsCurrent(int upgrade) const
{
    // -1 matches any level, built or not; otherwise the construction must be built at exactly that
    // level.
    return upgrade == -1 || (_upgrade != not_built && upgrade == static_cast<int>(_upgrade));
}

bool CConstruction::SetUpgrade(unsigned upgrade, int mode)
{
    const int level = static_cast<int>(upgrade);
    const auto found = _upgrades.find(level);
    // An unknown level changes nothing and returns false.
    if (found == _upgrades.end())
        return false;
    // Only the first build, from not_built, opens the widget and may animate; a built construction
    // asked for an animated upgrade changes at once instead.
    if (_upgrade == not_built && upgrade != not_built)
        Open();
    else if (mode == UPGRADE_ANIMATED)
        mode = UPGRADE_IMMEDIATE;
    _upgrade = upgrade;

    if (mode == UPGRADE_ANIMATED) {
        if (user_event_depot.exists())
            for (const std::string& id : found->second.enable_user_events)
                user_event_depot->SetEventAvailable(id, true);
        // Seconds become milliseconds: an emitter start time of 1.5 gives 1500 ms, checked against
        // the timer in each DoUpdate.
        _emitter_ms = static_cast<std::int64_t>(_appear.emitter_start_time * 1000.0f);
        _emitter_timer.stop();
        _emitter_timer.start();
        _salute_ms = static_cast<std::int64_t>(_appear.salut_start_time * 1000.0f);
        _salute_timer.stop();
        _salute_timer.start();
        Queue(_appear.build_sound);
    }

    for (ConstructionLayer& layer : _layers) {
        velmo::CGfxObjectContainer& container = *layer.container;
        if (!IsCurrent(layer.upgrade)) {
            container.SetVisible(false);
        } else if (layer.type == LAYER_HIGHLIGHT || layer.type == LAYER_ACQUIRE ||
                   (layer.type == LAYER_TEMP && mode == UPGRADE_IMMEDIATE)) {
            // Immediate mode hides highlight, acquire and temp layers, so a restored city shows no
            // build effects; otherwise they show, replaying at level 0.
            if (mode == UPGRADE_IMMEDIATE) {
                container.SetVisible(false);
            } else {
                container.SetVisible(true);
                if (level == 0)
                    PlayAgain(container);
            }
        } else {
            // Normal layers, and temp layers outside immediate mode, always show; they replay at
            // level 0 in animated or quiet mode, or in quiet mode when the layer belongs to
            // exactly this level. Example: quiet to level 2 replays a layer of upgrade 2 but only
            // shows one of -1.
            if ((level == 0 && mode != UPGRADE_IMMEDIATE) || (mode == UPGRADE_QUIET && layer.upgrade == level))
                PlayAgain(container);
            container.SetVisible(true);
        }
    }
    // Every acquire emitter is hidden here; DoUpdate shows the current ones when the emitter timer
    // is reached.
    for (const auto& [level_of, emitter] : _acquire_emitters)
        emitter->SetVisible(false);
    return true;
}

bool CConstruction::IsBusy()
{
    // Busy while a non-highlight layer plays slot 0, a build timer runs, fireworks are in flight
    // or an acquire emitter lives; highlight fades never count.
    for (ConstructionLayer& layer : _layers)
        if (layer.type != LAYER_HIGHLIGHT && layer.container->IsEffectPlaying(0))
            return true;
    if (_salute_timer.is_running())
        return true;
    for (const auto& fireworks : _fireworks)
        if (!fireworks->GetInFlight().empty())
            return true;
    if (_emitter_timer.is_running())
        return true;
    for (const auto& [level, emitter] : _acquire_emitters)
        if (emitter->IsAlive())
            return true;
    return false;
}

void CConstruction::StopEffects()
{
    for (ConstructionLayer& layer : _layers) {
        // Effects are finished rather than dropped, and every layer but the normal ones is hidden.
        if (layer.container->IsAnyPlaying())
            layer.container->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Finish);
        if (layer.type != LAYER_NORMAL)
            layer.container->SetVisible(false);
    }
    for (const auto& fireworks : _fireworks)
        fireworks->Stop();
    for (const auto& [level, emitter] : _acquire_emitters)
        emitter->SetVisible(false);
}

bool CConstruction::DoMove(float& x, float& y)
{
    // The layers follow by the difference from the last position, since they were placed
    // absolutely at load.
    for (ConstructionLayer& layer : _layers)
        layer.container->MoveBy(x - _previous.x, y - _previous.y);
    _previous = {x, y};
    return true;
}

bool CConstruction::DoContains(float x, float y)
{
    if (_upgrade == not_built)
        return false;
    // Only the hit sprites of the current level count.
    for (const auto& [level, sprite] : _hit_sprites)
        if (IsCurrent(level) && sprite->HitTest(2, x, y))
            return true;
    return false;
}

void CConstruction::FadeHighlight(bool in)
{
    for (ConstructionLayer& layer : _layers) {
        if (layer.type != LAYER_HIGHLIGHT || !IsCurrent(layer.upgrade))
            continue;
        velmo::CGfxObjectContainer& container = *layer.container;
        if (in)
            container.SetVisible(true);
        // A fade in starts fully transparent, a fade out fully opaque.
        float start = in ? 1.0f : 0.0f;
        // A fade still playing is replaced, and the new one starts from its current transparency,
        // so reversing halfway does not jump. ~0ul marks no slot; one slot is kept for all
        // highlight layers, that of the last one attached.
        if (_highlight_slot != ~0ul && container.IsEffectPlaying(_highlight_slot)) {
            static_cast<velmo::AGfxObject&>(container).DetachEffect(_highlight_slot);
            start = container.GetTransparency();
        }
        const long slot = container.AttachEffect(std::make_shared<CMouseInOutEffect>(
            in ? HighlightEnterTime : HighlightLeaveTime, start, in));
        _highlight_slot = static_cast<unsigned long>(slot);
    }
}

void CConstruction::DoEnterMouse()
{
    // Refused while busy; DoUpdate retries once the construction is idle and the mouse is still
    // over it.
    if (_highlighted || IsBusy())
        return;
    _highlighted = true;
    FadeHighlight(true);
}

void CConstruction::DoLeaveMouse()
{
    // The sink hears every leave, highlighted or not, and a hold waiting for the construction to
    // go idle is dropped.
    if (_sink != nullptr)
        _sink->OnConstructionLeave(this);
    _hold_pending = false;
    if (!_highlighted)
        return;
    FadeHighlight(false);
    _highlighted = false;
}

void CConstruction::DoHoldMouse()
{
    // A hold during a build is kept and delivered by DoUpdate once nothing plays.
    if (IsBusy())
        _hold_pending = true;
    else if (_sink != nullptr)
        _sink->OnConstructionHold(this);
}

void CConstruction::DoPressMainButton()
{
    if (_sink != nullptr)
        _sink->OnConstructionPress(this);
}

void CConstruction::DoReleaseMainButton()
{
    if (_sink != nullptr)
        _sink->OnConstructionRelease(this);
}

bool CConstruction::DoUpdate(float dt)
{
    // Nothing runs for an unbuilt construction, its timers included.
    if (_upgrade == not_built)
        return true;
    for (ConstructionLayer& layer : _layers) {
        if (!IsCurrent(layer.upgrade))
            continue;
        layer.container->Update(dt);
        // A temp layer hides itself once its effects end.
        if (layer.type == LAYER_TEMP && layer.container->IsVisible() && !layer.container->IsAnyPlaying())
            layer.container->SetVisible(false);
    }
    if (Reached(_salute_timer, _salute_ms)) {
        for (const auto& fireworks : _fireworks) {
            // The salute plays one burst: the fireworks restart and then stop refilling.
            fireworks->Restart();
            fireworks->StopRefill();
        }
        _salute_timer.stop();
    }
    if (Reached(_emitter_timer, _emitter_ms)) {
        Queue(_appear.emitter_sound);
        // Only the acquire emitters of the current level are shown and played.
        for (const auto& [level, emitter] : _acquire_emitters) {
            if (!IsCurrent(level))
                continue;
            emitter->SetVisible(true);
            emitter->Play(true);
        }
        _emitter_timer.stop();
    }
    // Catches a mouse that entered while the construction was busy.
    if (!_highlighted && IsMouseOver() && !IsBusy())
        DoEnterMouse();
    if (_hold_pending && !IsBusy()) {
        _hold_pending = false;
        if (_sink != nullptr)
            _sink->OnConstructionHold(this);
    }
    return true;
}

void CConstruction::DoRender()
{
    if (_upgrade == not_built)
        return;
    // Layers with show_after are drawn by the construction they name, in its Render, not here.
    for (ConstructionLayer& layer : _layers)
        if (layer.show_after.empty())
            layer.container->Render();
}

void CConstruction::Render()
{
    // Layers of other constructions that name this one are drawn right after it.
    AWidget::Render();
    for (const auto& layer : _show_after_layers)
        layer->Render();
}

CConstructions::CConstructions(const velmo::CXmlNode& node, IConstructionEvent* sink)
    : AWidgetContainer(node, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES, OPENED)
{
    const velmo::CXmlNode common = node.SelectNode("Common");
    // Without a Common node the invalid node itself is read, so the times default to 0 and no
    // appear transformation or fireworks exist.
    const velmo::CXmlNode highlight = common.IsValid() ? common.SelectNode("HighlightTime") : common;
    CConstruction::HighlightEnterTime = highlight.GetFloat("enter", 0.0f);
    CConstruction::HighlightLeaveTime = highlight.GetFloat("leave", 0.0f);
    const velmo::CXmlNode transform = common.IsValid() ? common.SelectNode("LayerAppearTransformation") : common;
    if (transform.IsValid())
        _layer_appear = std::make_shared<velmo::CTransformEffect>(transform);
    const velmo::CXmlNode appear = common.IsValid() ? common.SelectNode("HighlightLayerAppear") : common;
    if (appear.IsValid())
        ReadAppear(appear, _appear);
    _fireworks.clear();
    const velmo::CXmlNode fireworks = common.IsValid() ? common.SelectNode("Fireworks") : common;
    if (fireworks.IsValid())
        LoadFireworkDescs(fireworks.SelectNodes("Firework"), _fireworks);

    std::vector<std::shared_ptr<CConstruction>> constructions;
    // Constructions join in document order, which _ids keeps for SetAllUpgrades.
    for (const velmo::CXmlNode& item : SelectPath(node, "Construction")) {
        auto construction = std::make_shared<CConstruction>(item, sink, _layer_appear, _appear, _fireworks);
        _ids.push_back(construction->GetId());
        AddWidget(construction);
        constructions.push_back(construction);
    }

    // Every layer of every construction is checked against each construction; a show_after that
    // names no construction is never drawn.
    for (const auto& a : constructions) {
        std::vector<std::shared_ptr<velmo::AGfxObject>> after;
        for (const auto& b : constructions)
            for (const ConstructionLayer& layer : b->GetLayers())
                if (layer.show_after == a->GetId())
                    after.push_back(layer.container);
        a->SetShowAfterLayers(std::move(after));
        // Firework widgets are added after all constructions, so they come later in the
        // container's order.
        for (const auto& widget : a->GetFireworks())
            AddWidget(widget);
    }

    // show_immediately builds every construction at level 0, animated.
    if (node.GetBool("show_immediately", false))
        SetAllUpgrades(0);
}

CConstructions::~CConstructions() = default;

CConstruction* CConstructions::FindConstruction(const std::string& id) const
{
    // Null when no widget has the id, or when the widget found is not a construction.
    return dynamic_cast<CConstruction*>(FindWidget(id).get());
}

bool CConstructions::SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode)
{
    CConstruction* construction = FindConstruction(id);
    return construction != nullptr && construction->SetUpgrade(upgrade, mode);
}

void CConstructions::SetAllUpgrades(unsigned upgrade)
{
    // Constructions without the level are skipped silently; built ones change at once, since
    // SetUpgrade drops the animation for them.
    for (const std::string& id : _ids) {
        const std::shared_ptr<CConstruction> construction = GetWidget<CConstruction>(id);
        if (construction)
            construction->SetUpgrade(upgrade, CConstruction::UPGRADE_ANIMATED);
    }
}

bool CConstructions::IsConstructionBusy(const std::string& id)
{
    CConstruction* construction = FindConstruction(id);
    return construction != nullptr && construction->IsBusy();
}

void CConstructions::StopConstructionEffects(const std::string& id)
{
    if (CConstruction* construction = FindConstruction(id))
        construction->StopEffects();
}
