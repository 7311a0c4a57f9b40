// The buildings of the city view.  `CConstructions` reads them from the
// `Constructions` element of the city view's layout; each `CConstruction`
// draws nothing until the game gives it an upgrade level, then shows that
// level's layers, plays its build once (appear effects, a sound, delayed
// acquire emitters and a fireworks salute), fades its highlight in while the
// mouse rests on it and tells its event sink about holds and clicks.  The
// mouse finds a construction only on the visible texels of its highlight.
#pragma once

#include "controls/fireworks.h"
#include "core/geometry.h"
#include "core/timers.h"
#include "gui/widget.h"
#include "gui/widget_container.h"
#include "objects/gfx_object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo {
class AEmitter;
class CGfxObjectContainer;
class CSprite;
class CTransformEffect;
class CXmlNode;
} // namespace velmo

class CConstruction;

class IConstructionEvent {
public:
    virtual void OnConstructionPress(CConstruction* construction) = 0;
    virtual void OnConstructionRelease(CConstruction* construction) = 0;
    // The mouse rests on the construction and its build has ended.
    virtual void OnConstructionHold(CConstruction* construction) = 0;
    virtual void OnConstructionLeave(CConstruction* construction) = 0;
    virtual ~IConstructionEvent() = default;
};

struct ConstructionAppearDesc {
    std::string build_sound;
    float emitter_start_time = 0.0f;
    std::string emitter_sound;
    float salut_start_time = 0.0f;
};

struct ConstructionUpgradeDesc {
    std::string desc_page;
    std::string sound;
    // User events made available when this level is built with animation.
    std::vector<std::string> enable_user_events;
};

enum ConstructionLayerType : int {
    LAYER_NORMAL = 0,
    LAYER_HIGHLIGHT = 1,
    LAYER_TEMP = 2,
    LAYER_ACQUIRE = 3,
};

struct ConstructionLayer {
    int type = LAYER_NORMAL;
    // -1: the layer belongs to every level.
    int upgrade = -1;
    // Drawn right after that construction when set.
    std::string show_after;
    std::shared_ptr<velmo::CGfxObjectContainer> container;
};

class CConstruction : public velmo::AWidget, public velmo::IEffectObserver {
public:
    static constexpr unsigned not_built = ~0u;

    enum UpgradeMode : int {
        UPGRADE_ANIMATED = 0,
        UPGRADE_QUIET = 1,
        UPGRADE_IMMEDIATE = 2,
    };

    // Highlight fade times (seconds) shared by every construction; the last
    // `CConstructions` read sets them.
    static float HighlightEnterTime;
    static float HighlightLeaveTime;

    CConstruction(const velmo::CXmlNode& node, IConstructionEvent* sink,
                  const std::shared_ptr<velmo::CTransformEffect>& layer_appear, const ConstructionAppearDesc& common,
                  const std::vector<FireworkDesc>& fireworks);
    ~CConstruction() override;

    // False, changing nothing, for a level the construction does not know.
    // Only the first build animates: a later mode 0 acts as mode 2.
    bool SetUpgrade(unsigned upgrade, int mode);
    // The build still runs: appear effects, timers, fireworks or emitters.
    bool IsBusy();
    // Ends every running animation at once.
    void StopEffects();

    unsigned GetUpgrade() const { return _upgrade; }
    bool IsHighlighted() const { return _highlighted; }
    const std::vector<ConstructionLayer>& GetLayers() const { return _layers; }
    const std::map<int, ConstructionUpgradeDesc>& GetUpgrades() const { return _upgrades; }
    const ConstructionAppearDesc& GetAppear() const { return _appear; }
    const std::vector<std::shared_ptr<CFireworksWidget>>& GetFireworks() const { return _fireworks; }
    const std::vector<std::pair<int, std::shared_ptr<velmo::AEmitter>>>& GetAcquireEmitters() const
    {
        return _acquire_emitters;
    }

    // For the container: the layers of other constructions drawn after this one.
    void SetShowAfterLayers(std::vector<std::shared_ptr<velmo::AGfxObject>> layers)
    {
        _show_after_layers = std::move(layers);
    }

    void OnEffectEvent(int, const velmo::core::param&, const velmo::core::param&) override {}
    void Render() override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoEnterMouse() override;
    void DoLeaveMouse() override;
    void DoHoldMouse() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void ReadLayer(const velmo::CXmlNode& node, const std::shared_ptr<velmo::CTransformEffect>& layer_appear);
    // The layer belongs to the current level or to every level.
    bool IsCurrent(int upgrade) const;
    // Fades the current highlight layers towards opaque or invisible.
    void FadeHighlight(bool in);

    std::map<int, ConstructionUpgradeDesc> _upgrades;
    ConstructionAppearDesc _appear;
    unsigned _upgrade = not_built;
    velmo::core::point2f _previous{0.0f, 0.0f};
    std::vector<ConstructionLayer> _layers;
    std::vector<std::pair<int, std::shared_ptr<velmo::CSprite>>> _hit_sprites;
    std::vector<std::pair<int, std::shared_ptr<velmo::AEmitter>>> _acquire_emitters;
    std::vector<std::shared_ptr<velmo::AGfxObject>> _show_after_layers;
    std::vector<std::shared_ptr<CFireworksWidget>> _fireworks;
    IConstructionEvent* _sink;
    unsigned long _highlight_slot = ~0ul;
    bool _highlighted = false;
    velmo::core::elapse_timer<velmo::core::loop_time> _salute_timer;
    std::int64_t _salute_ms = 0;
    velmo::core::elapse_timer<velmo::core::loop_time> _emitter_timer;
    std::int64_t _emitter_ms = 0;
    bool _hold_pending = false;
};

class CConstructions : public velmo::AWidgetContainer {
public:
    CConstructions(const velmo::CXmlNode& node, IConstructionEvent* sink);
    ~CConstructions() override;

    // False when there is no construction with the id or it refuses the level.
    bool SetConstructionUpgrade(const std::string& id, unsigned upgrade, int mode);
    // Every construction, in file order, at the level, animated.
    void SetAllUpgrades(unsigned upgrade);
    bool IsConstructionBusy(const std::string& id);
    void StopConstructionEffects(const std::string& id);

    CConstruction* GetHoveredConstruction() const { return _hovered; }
    void SetHoveredConstruction(CConstruction* construction) { _hovered = construction; }

    const std::vector<std::string>& GetConstructionIds() const { return _ids; }
    CConstruction* FindConstruction(const std::string& id) const;

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}

private:
    std::vector<std::string> _ids;
    std::shared_ptr<velmo::CTransformEffect> _layer_appear;
    ConstructionAppearDesc _appear;
    std::vector<FireworkDesc> _fireworks;
    CConstruction* _hovered = nullptr;
};
