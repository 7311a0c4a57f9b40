// The cursor system: the current and default cursor descriptions, the sprite
// and emitter built from the current one, an attached object, the show
// counter and the system cursor's state.
#pragma once

#include "core/singleton.h"
#include "systems/cursor.h"
#include "cursor/cursor_provider.h"

#include <memory>

namespace velmo::engine_impl {

class CCursorSystem final : public ICursor,
                            public ICursorInternal,
                            public ICursorProvider,
                            public core::singleton<CCursorSystem> {
public:
    CCursorSystem(const ICursorProvider::Ini& ini, std::unique_ptr<ICursorHost> host);
    ~CCursorSystem() override;

    void Set(const std::string& alias) override;
    void Set(const CursorDesc& desc) override;
    void StoreDefault(const std::string& alias) override;
    void StoreDefault(const CursorDesc& desc) override;
    void SetToDefault() override;
    void SetDefault(const std::string& alias) override;
    void SetDefault(const CursorDesc& desc) override;
    void AttachObject(std::shared_ptr<AGfxObject> object, int flags, float x, float y) override;
    void UseCustom(bool use) override;
    bool IsCustomUsed() const override { return custom_; }
    void Hide() override;
    void Show() override;
    bool IsShown() const override { return show_counter_ >= 0; }
    const CursorDesc& GetDesc() const override { return desc_; }
    const CursorDesc& GetDefaultDesc() const override { return default_desc_; }
    std::shared_ptr<CSprite> GetSprite() const override { return sprite_; }
    std::shared_ptr<AEmitter> GetEmitter() const override { return emitter_; }
    int GetSystemCursor() const override { return desc_.system; }
    std::shared_ptr<AGfxObject> GetAttachedObject() const override { return attached_; }

    bool Update(float dt) override;
    void Render() override;
    void RefreshSystemCursor() override;

    VELMO_SINGLETON_LIFE(CCursorSystem)
    core::static_interface<ICursor> GetCursorSystem() override;
    core::static_interface<ICursorInternal> GetCursorInternalSystem() override;

    int GetShowCounter() const { return show_counter_; }
    bool IsSystemCursorWanted() const { return system_wanted_; }

private:
    // The engine draws the cursor: the custom one is used, or the
    // description asks for no system cursor at all.
    bool EngineDraws() const { return custom_ || desc_.system == CursorDesc::NONE; }
    bool Replaced() const { return attached_ && (attach_flags_ & attach_replaces) != 0; }
    // The system cursor the hidden state and a replacing object ask for.
    bool ComputeWanted();
    void UpdateVisibility();
    void PlayIfAnimated();
    // Makes the description's emitter when it is missing: the particle
    // files may arrive after the cursor is set.
    void MakeMissingEmitter();

    std::unique_ptr<ICursorHost> host_;
    CursorDesc default_desc_;
    CursorDesc desc_;
    bool custom_ = false;
    std::shared_ptr<CSprite> sprite_;
    std::shared_ptr<AEmitter> emitter_;
    std::shared_ptr<AGfxObject> attached_;
    int attach_flags_ = 0;
    core::vector2f attach_offset_;
    int show_counter_ = 0;
    bool system_wanted_ = true;
    core::point2f position_;
    float pause_time_ = 0.0f;
};

} // namespace velmo::engine_impl
