// The particle layer's system: the particles script, the particle files
// loaded from memory in portions, one prototype per emitter, the image
// atlases in engine textures, and the emitter instances bound by name.
#pragma once

#include "core/object_chain.h"
#include "core/singleton.h"
#include "kernel/graphics.h"
#include "objects/xml.h"
#include "systems/particles.h"
#include "systems/particles/impl/particle_effect.h"
#include "systems/particles/particles_provider.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmo::engine_impl {

class CMagicSystem;

// One emitter instance (or a prototype, which is never handed out).
class CMagicEmitterImpl final : public IMagicEmitter, public core::object_chain<CMagicEmitterImpl> {
public:
    // Bound around `effect`, or unbound (null) keeping `name` to bind later.
    CMagicEmitterImpl(CMagicSystem* system, std::unique_ptr<CParticleEffect> effect, std::size_t image_base,
                      bool owned, const std::string& name);
    ~CMagicEmitterImpl() override;

    void Finish() override { ChangeState(2); }
    void Stop() override { ChangeState(0); }
    void Play(bool restart) override;
    bool IsAlive() override { return IsBound() && state_ != 0; }
    void SetLoop(bool loop) override;
    bool IsLooped() override { return loop_mode_ == 1; }
    void SetPosition(const core::point2<float>& position, int mode) override;
    void SetDirection(int mode, float direction) override;
    void SetScale(float scale) override;
    void SetAlpha(float transparency) override { transparency_ = transparency; }
    void SetRandomMode(bool on) override;
    void Update(double seconds) override;
    void Render() override;
    const std::string& GetName() override;

    bool IsBound() const { return effect_ != nullptr; }
    bool IsOwned() const { return owned_; }
    int GetState() const { return state_; }
    const CParticleEffect* Effect() const { return effect_.get(); }
    std::size_t ImageBase() const { return image_base_; }

    // Binding after a load, and the unbinding of an unload.
    void Bind(std::unique_ptr<CParticleEffect> effect, std::size_t image_base);
    void Unbind();

private:
    void ChangeState(int state);
    void Rewind();

    CMagicSystem* system_;
    std::unique_ptr<CParticleEffect> effect_;
    std::size_t image_base_;
    bool owned_;
    std::string name_;
    int state_ = 0;
    float remainder_ = 0.0f;
    core::point2<float> position_{0.0f, 0.0f};
    int position_mode_ = 0;
    int direction_mode_ = 0;
    float direction_ = 0.0f;
    int loop_mode_ = 0;
    float scale_ = 1.0f;
    bool random_mode_ = false;
    float transparency_ = 0.0f;
};

class CMagicSystem final : public IMagic, public IMagicProvider, public core::singleton<CMagicSystem> {
public:
    // Where an image landed: its atlas (-1 when it was skipped) and its
    // texture coordinates there.
    struct Placement {
        int atlas = -1;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    explicit CMagicSystem(const Ini& ini);
    ~CMagicSystem() override;

    void Load(const char* script) override;
    unsigned ReadScript(const char* script) override;
    void LoadFiles(unsigned upto) override;
    IMagicEmitter* CreateEmitter(const char* name) override;
    IMagicEmitter* CreateEmitter(const std::string& name) override { return CreateEmitter(name.c_str()); }
    bool HasEmitter(const char* name) override;
    bool HasEmitter(const std::string& name) override { return HasEmitter(name.c_str()); }
    char GetSignature() override { return signature_; }

    VELMO_SINGLETON_LIFE(CMagicSystem)
    core::static_interface<IMagic> GetMagicSystem() override;

    // Unbinds every instance and forgets the prototypes, atlases and files.
    void Unload();

    // For the instances' drawing.
    const Placement* PlacementOf(std::size_t image) const
    {
        return image < placements_.size() ? &placements_[image] : nullptr;
    }
    const core::dynamic_interface<ITexture>& AtlasTexture(int atlas) const { return atlases_[atlas]; }
    // The one render state of every particle layer (see state_).
    unsigned long ParticleState() const { return state_; }
    QuadArray& Quads() { return quads_; }

    // What tests look at.
    const std::vector<std::unique_ptr<CMagicEmitterImpl>>& Prototypes() const { return prototypes_; }
    std::size_t AtlasCount() const { return atlases_.size(); }
    unsigned ProcessedCount() const { return processed_; }
    unsigned LoadedFileCount() const { return static_cast<unsigned>(files_.size()); }

private:
    bool OpenFile(const std::string& name);
    void BuildAtlases();
    void DrawItem(const particles::Image& image, const Placement& place, int left, int top);
    std::unique_ptr<CParticleEffect> Duplicate(const CMagicEmitterImpl& prototype) const;
    void BindWaiting();

    Ini ini_;
    char signature_ = 0;
    int atlas_width_;
    int atlas_height_;
    std::string texture_folder_;
    core::dynamic_interface<CXmlFile> script_;
    std::vector<std::string> loading_; // the script's files, until the last is loaded
    unsigned processed_ = 0;

    std::vector<std::shared_ptr<const particles::File>> files_;
    std::vector<const particles::Image*> images_; // every loaded file's images, numbered globally
    std::vector<std::unique_ptr<CMagicEmitterImpl>> prototypes_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Placement> placements_;
    std::vector<core::dynamic_interface<ITexture>> atlases_;

    // Particles never write into a render-state entry: they have their own,
    // so no other drawable's state ever changes.  The atlases hold
    // premultiplied colour and the state blends premultiplied (source times
    // one), so ordinary layers (colour with their alpha) and intense ones
    // (colour with alpha 0: added to what is below) share it, and the layers
    // of every emitter go to the driver in one draw instead of one each.
    unsigned long state_ = RS_DEFAULT;
    QuadArray quads_;
};

} // namespace velmo::engine_impl
