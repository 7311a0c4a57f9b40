/*
 * Keeps a custom mouse cursor, made of a sprite, a particle emitter and an optional attached
 * object, following the mouse, and decides through the host whether the system cursor shows. Set
 * rebuilds the sprite and emitter from a CursorDesc, falling back to a default-constructed desc
 * when nothing can be drawn, and SetToDefault reapplies the stored default desc. Each Update reads
 * the mouse position from the host, moves and animates the parts and recomputes visibility; Render
 * then draws them in layer order. CreateCursorSystem builds the instance and hands it to Reset,
 * and the Get methods return interfaces of Instance().
 */
#include "cursor/impl/cursor_system_impl.h"

#include "objects/animation.h"
#include "objects/emitter.h"
#include "objects/sprite.h"

namespace velmo::engine_impl {

// Polls the input before deciding visibility so InClient is fresh, hides the system cursor at once
// when it isn't wanted, and stores the default desc before applying it.
CCursorSystem::CCursorSystem(const ICursorProvider::Ini& ini, std::unique_ptr<ICursorHost> host)
    : host_(host ? std::move(host) : MakeEngineCursorHost()), custom_(ini.use_custom)
{
    host_->Debug("Cursor system creating...");
    host_->RegisterRefresh();
    host_->PollInput();
    if (ComputeWanted())
        system_wanted_ = true;
    else {
        system_wanted_ = false;
        host_->ShowSystemCursor(false);
    }
    StoreDefault(ini.alias);
    SetToDefault();
}

// Releases the attached object, emitter and sprite in the body, while host_ is still held.
CCursorSystem::~CCursorSystem()
{
    host_->Debug("Cursor system destroying...");
    attached_.reset();
    emitter_.reset();
    sprite_.reset();
}

core::static_interface<ICursor> CCursorSystem::GetCursorSystem() { return core::interface_of<ICursor>(Instance()); }

core::static_interface<ICursorInternal> CCursorSystem::GetCursorInternalSystem()
{
    return core::interface_of<ICursorInternal>(Instance());
}

void CCursorSystem::Set(const std::string& alias) { Set(host_->GetDesc(alias)); }

// Drops and remakes both sprite and emitter at the current mouse position; a desc with nothing
// drawable and no system kind is reported and replaced by a default-constructed CursorDesc.
void CCursorSystem::Set(const CursorDesc& desc)
{
    desc_ = desc;
    sprite_.reset();
    if (!desc_.sprite.empty())
        sprite_ = host_->MakeSprite(desc_.sprite);
    if (sprite_) {
        sprite_->Move(position_.x, position_.y);
        PlayIfAnimated();
    }
    emitter_.reset();
    MakeMissingEmitter();
    if (sprite_ || emitter_ || desc_.system != CursorDesc::NONE) {
        RefreshSystemCursor();
        return;
    }
    host_->Error("Cursor set failed: no cursor data in desc, base default cursor is used instead.");
    Set(CursorDesc());
}

void CCursorSystem::MakeMissingEmitter()
{
    // Makes the emitter only if none exists and the desc names one; the host may return none, and
    // Show tries again.
    if (emitter_ || desc_.emitter.empty())
        return;
    emitter_ = host_->MakeEmitter(desc_.emitter);
    if (emitter_)
        emitter_->Offset(position_.x + desc_.emitter_offset.x, position_.y + desc_.emitter_offset.y);
}

void CCursorSystem::StoreDefault(const std::string& alias) { StoreDefault(host_->GetDesc(alias)); }
void CCursorSystem::StoreDefault(const CursorDesc& desc) { default_desc_ = desc; }
void CCursorSystem::SetToDefault() { Set(CursorDesc(default_desc_)); }

void CCursorSystem::SetDefault(const std::string& alias)
{
    StoreDefault(alias);
    SetToDefault();
}

void CCursorSystem::SetDefault(const CursorDesc& desc)
{
    StoreDefault(desc);
    SetToDefault();
}

// Replaces any attached object, and a null one detaches; attach_over in flags draws it above the
// cursor, otherwise below.
void CCursorSystem::AttachObject(std::shared_ptr<AGfxObject> object, int flags, float x, float y)
{
    attached_ = std::move(object);
    attach_flags_ = flags;
    attach_offset_ = core::vector2f(x, y);
    if (attached_)
        attached_->Move(position_.x + x, position_.y + y);
}

void CCursorSystem::PlayIfAnimated()
{
    // Needs a sprite, since sprite_ is dereferenced.
    if ((desc_.sprite_mode & (CursorDesc::ANIMATE | CursorDesc::ANIMATEIDLE)) != 0 && sprite_->GetAnimation())
        sprite_->GetAnimation()->Play();
}

void CCursorSystem::UseCustom(bool use)
{
    // The same value needs no refresh.
    if (use == custom_)
        return;
    custom_ = use;
    if (custom_ && sprite_)
        PlayIfAnimated();
    RefreshSystemCursor();
}

void CCursorSystem::Hide()
{
    // The counter isn't clamped, so each Hide needs a Show to undo it.
    --show_counter_;
    UpdateVisibility();
}

void CCursorSystem::Show()
{
    ++show_counter_;
    // A cursor set before its particle files were loaded (the game loads
    // them behind its loading screen, with the cursor hidden) gets its
    // emitter when it shows again.
    if (IsShown())
        MakeMissingEmitter();
    UpdateVisibility();
}

void CCursorSystem::RefreshSystemCursor()
{
    // With the custom cursor in use, something to draw and the mouse in the window, the system
    // cursor goes blank.
    if (custom_ && (sprite_ || emitter_) && host_->InClient()) {
        host_->ShowSystemCursor(false);
        return;
    }
    // Otherwise the desc's kind decides; kinds outside NONE and ARROW to CROSS leave the system
    // cursor as it is.
    if (desc_.system == CursorDesc::NONE)
        host_->ShowSystemCursor(false);
    else if (desc_.system >= CursorDesc::ARROW && desc_.system <= CursorDesc::CROSS)
        host_->ShowSystemCursor(true); // the arrow stands for every kind here
}

// False only with the mouse in the window and the cursor hidden or replaced.
bool CCursorSystem::ComputeWanted() { return !((!IsShown() || Replaced()) && host_->InClient()); }

void CCursorSystem::UpdateVisibility()
{
    const bool wanted = ComputeWanted();
    if (wanted != system_wanted_) {
        system_wanted_ = wanted;
        host_->ShowSystemCursor(wanted);
    }
    // What the user sees: blank inside the window exactly while the custom
    // cursor is in use.
    host_->ShowSystemCursor(!(host_->InClient() && custom_));
}

bool CCursorSystem::Update(float dt)
{
    const core::point2f previous = position_;
    position_ = host_->GetMousePos();
    if (EngineDraws()) {
        if (sprite_) {
            sprite_->Move(position_.x, position_.y);
            // moved can only be true with ANIMATEIDLE, so without it a stopped animation replays
            // after every ani_pause of time.
            const bool moved = (desc_.sprite_mode & CursorDesc::ANIMATEIDLE) != 0 &&
                               (position_.x != previous.x || position_.y != previous.y);
            AAnimation<CSprite>* animation = sprite_->GetAnimation();
            if (animation && animation->IsPlaying() && !animation->IsPaused()) {
                if (moved) {
                    pause_time_ = 0.0f;
                    animation->Break();
                }
            } else if (!moved) {
                pause_time_ += dt;
                // With ani_pause 2 and dt 0.5, four still frames restart the animation.
                if (pause_time_ >= desc_.ani_pause) {
                    pause_time_ = 0.0f;
                    if (animation)
                        animation->Play();
                }
            }
            sprite_->Update(dt);
        }
        if (emitter_) {
            const float x = position_.x + desc_.emitter_offset.x;
            const float y = position_.y + desc_.emitter_offset.y;
            // MOVEASWHOLE places the emitter through Offset, otherwise through Move.
            if ((desc_.emitter_mode & CursorDesc::MOVEASWHOLE) != 0)
                emitter_->Offset(x, y);
            else
                emitter_->Move(x, y);
            emitter_->Update(dt);
        }
    }
    // The attached object follows the mouse even when the engine doesn't draw the cursor.
    if (attached_) {
        attached_->Move(position_.x + attach_offset_.x, position_.y + attach_offset_.y);
        attached_->Update(dt);
    }
    UpdateVisibility();
    return true;
}

void CCursorSystem::Render()
{
    // Nothing is drawn while hidden or with the mouse outside the window.
    if (!IsShown() || !host_->InClient())
        return;
    // Layers from the bottom: the attached object without attach_over, the emitter unless ONTOP,
    // the sprite, an ONTOP emitter, the attached object with attach_over.
    const bool over = (attach_flags_ & attach_over) != 0;
    if (attached_ && !over)
        attached_->Render();
    if (EngineDraws() && !Replaced()) {
        const bool on_top = (desc_.emitter_mode & CursorDesc::ONTOP) != 0;
        if (emitter_ && !on_top)
            emitter_->Render();
        if (sprite_)
            sprite_->Render();
        if (emitter_ && on_top)
            emitter_->Render();
    }
    if (attached_ && over)
        attached_->Render();
}

core::static_interface<ICursorProvider> CreateCursorSystem(const ICursorProvider::Ini& ini,
                                                          std::unique_ptr<ICursorHost> host)
{
    auto* instance = new CCursorSystem(ini, std::move(host));
    // Passes the raw instance to Reset and returns its provider interface.
    CCursorSystem::Reset(instance);
    return core::interface_of<ICursorProvider>(instance);
}

} // namespace velmo::engine_impl
