#include "gui/gui_image.h"

#include "core/handles.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "utils/parsers.h"

#include <memory>

namespace velmo {

namespace {

// The cursor is on the control (world coordinates of this frame).
bool cursor_on(AWidget& widget)
{
    if (!kernel_mouse.is_available())
        return false;
    return widget.Contains(static_cast<float>(kernel_mouse->GetPosX()), static_cast<float>(kernel_mouse->GetPosY()));
}

} // namespace

// ---------------------------------------------------------------------------
// CGuiSpriteControl

CGuiSpriteControl::CGuiSpriteControl(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES)
{
}

void CGuiSpriteControl::TakeSprite(const std::shared_ptr<CSprite>& sprite, const char* what)
{
    sprite_ = sprite;
    if (sprite_->GetTexture() && kernel_log.is_available()) {
        if (sprite_->GetSize().width == 0.0f)
            kernel_log->Debug("Gui %s %s: zero width.", what, GetId().c_str());
        if (sprite_->GetSize().height == 0.0f)
            kernel_log->Debug("Gui %s %s: zero height.", what, GetId().c_str());
    }
    SetSize(sprite_->GetSize().width, sprite_->GetSize().height);
}

void CGuiSpriteControl::RenewNormalTexture()
{
    normal_texture_ = sprite_ ? sprite_->GetTexture() : core::dynamic_interface<ITexture>();
    grey_texture_ = {};
}

AAnimation<CSprite>* CGuiSpriteControl::Animation() const
{
    return sprite_ ? sprite_->GetAnimation() : nullptr;
}

void CGuiSpriteControl::ShowEnabled()
{
    if (!sprite_)
        return;
    sprite_->SetTexture(normal_texture_);
    // A texture made at run time (a video frame) is greyed afresh next time.
    if (!normal_texture_ || normal_texture_->GetName().empty())
        grey_texture_ = {};
    if (paused_by_disable_) {
        if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && animation->IsPlaying())
            animation->SetPaused(false);
        paused_by_disable_ = false;
    }
}

void CGuiSpriteControl::ShowDisabled()
{
    if (!sprite_)
        return;
    if (!grey_texture_ && normal_texture_ && rm_texture_cache.is_available())
        grey_texture_ = rm_texture_cache->GetGrayTexture(normal_texture_);
    sprite_->SetTexture(grey_texture_ ? grey_texture_ : normal_texture_);
    if (AAnimation<CSprite>* animation = Animation();
        animation != nullptr && animation->IsPlaying() && !animation->IsPaused()) {
        animation->SetPaused(true);
        paused_by_disable_ = true;
    }
}

void CGuiSpriteControl::SetAnimation(AAnimation<CSprite>* animation)
{
    InNormalLook([&](CSprite& sprite) {
        sprite.BindAnimation(animation);
        RenewNormalTexture();
    });
}

void CGuiSpriteControl::SetAlpha(unsigned char alpha)
{
    InNormalLook([&](CSprite& sprite) { sprite.SetAlpha(alpha); });
}

core::rect2f CGuiSpriteControl::GetRect() const
{
    return sprite_ ? sprite_->UpdateBoundRect() : CGuiControl::GetRect();
}

bool CGuiSpriteControl::DoMove(float& x, float& y)
{
    if (sprite_)
        sprite_->Move(x, y);
    return true;
}

bool CGuiSpriteControl::DoContains(float x, float y)
{
    return sprite_ && sprite_->HitTest(GetMouseTransparency(), x, y);
}

void CGuiSpriteControl::DoEnable()
{
    ShowEnabled();
}

void CGuiSpriteControl::DoDisable()
{
    ShowDisabled();
}

void CGuiSpriteControl::DoPressMainButton()
{
    if (IGuiEventReceiver* receiver = GetReceiver())
        receiver->OnControlDown(this);
}

void CGuiSpriteControl::DoReleaseMainButton()
{
    IGuiEventReceiver* receiver = GetReceiver();
    if (receiver == nullptr)
        return;
    receiver->OnControlUp(this);
    if (cursor_on(*this))
        receiver->OnControlClick(this);
}

void CGuiSpriteControl::DoPressOtherButton()
{
    if (IGuiEventReceiver* receiver = GetReceiver())
        receiver->OnControlDownAux(this, btn::OTHER);
}

void CGuiSpriteControl::DoReleaseOtherButton()
{
    IGuiEventReceiver* receiver = GetReceiver();
    if (receiver == nullptr)
        return;
    receiver->OnControlUpAux(this, btn::OTHER);
    if (cursor_on(*this))
        receiver->OnControlClickAux(this, btn::OTHER);
}

void CGuiSpriteControl::DoRender()
{
    if (sprite_)
        sprite_->Render();
}

// ---------------------------------------------------------------------------
// CGuiImage

CGuiImage::CGuiImage(const CXmlNode& node, IGuiEventReceiver* receiver) : CGuiSpriteControl(node, receiver)
{
    Load(node);
}

void CGuiImage::Load(const CXmlNode& node)
{
    const std::string video = node.GetString("video", "");
    const float angle = node.GetFloat("angle", 0.0f);
    if (video.empty()) {
        static const SpriteDesc none;
        const std::string alias = node.GetString("sprite", "");
        const SpriteDesc& desc = rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(alias.c_str()) : none;
        TakeSprite(std::make_shared<CSprite>(desc, GetLeft(), GetTop(), GetWidth(), GetHeight(), angle), "image");
    } else {
        TakeSprite(std::make_shared<CSprite>(core::dynamic_interface<ITexture>(),
                                               new CSpriteVideoAnimation(video, 0), GetLeft(), GetTop(), GetWidth(),
                                               GetHeight(), angle),
                   "image");
    }
    const std::string mode = node.GetString("mode", "");
    if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && !mode.empty()) {
        animation->SetMode(static_cast<int>(ParseAniMode(mode)));
        if (animation->GetMode() & ani_fixed_start)
            animation->SetStartFrame(static_cast<unsigned long>(node.GetInt("start_frame", 0)));
    }
    RenewNormalTexture();
    const CXmlNode transformation = node.SelectNode("Transformation");
    if (transformation.IsValid()) {
        sprite_->AttachEffect(std::make_shared<CTransformEffect>(transformation));
        sprite_->ForEachEffect(AGfxObject::all_slots, &AEffect::Play);
    }
    if (!IsEnabled())
        ShowDisabled();
}

void CGuiImage::PlayAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Play(); });
}

void CGuiImage::BreakAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Break(); });
}

void CGuiImage::StopAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Freeze(); });
}

void CGuiImage::RewindAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Rewind(); });
}

void CGuiImage::FinishAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.RequestBreak();
    });
}

void CGuiImage::PauseAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(true);
    });
}

void CGuiImage::ResumeAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(false);
    });
}

void CGuiImage::SetTexture(const core::dynamic_interface<ITexture>& texture, const core::rect2f& texture_rect)
{
    InNormalLook([&](CSprite& sprite) {
        sprite.SetTexture(texture);
        sprite.SetTextureRect(texture_rect);
        RenewNormalTexture();
    });
}

void CGuiImage::SetSprite(const SpriteDesc& desc)
{
    InNormalLook([&](CSprite& sprite) {
        sprite.SetDesc(desc);
        RenewNormalTexture();
    });
}

void CGuiImage::SetTransparency(float transparency)
{
    InNormalLook([&](CSprite& sprite) { sprite.SetTransparency(transparency); });
}

long CGuiImage::AttachEffect(const std::shared_ptr<AEffect>& effect)
{
    long slot = -1;
    InNormalLook([&](CSprite& sprite) { slot = sprite.AttachEffect(effect); });
    return slot;
}

bool CGuiImage::IsAnyPlaying()
{
    return sprite_ && sprite_->IsAnyPlaying();
}

bool CGuiImage::DoUpdate(float dt)
{
    if (!sprite_)
        return false;
    sprite_->Update(dt);
    return true;
}

// ---------------------------------------------------------------------------
// CGuiVideo

CGuiVideo::CGuiVideo(const CXmlNode& node, IGuiEventReceiver* receiver) : CGuiSpriteControl(node, receiver)
{
    Load(node);
}

CGuiVideo::~CGuiVideo() = default;

void CGuiVideo::Load(const CXmlNode& node)
{
    audio_ = node.GetString("audio", "");
    TakeSprite(std::make_shared<CSprite>(core::dynamic_interface<ITexture>(),
                                           new CSpriteVideoAnimation(node.GetString("video", ""), 0), GetLeft(),
                                           GetTop(), GetWidth(), GetHeight(), node.GetFloat("angle", 0.0f)),
               "video");
    const std::string mode = node.GetString("mode", "");
    if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && !mode.empty()) {
        AnimationFlags flags = ParseAniMode(mode);
        // A video with sound plays only forwards.
        if (!audio_.empty())
            flags &= ~(ani_backward | ani_pingpong);
        animation->SetMode(static_cast<int>(flags));
    }
    RenewNormalTexture();
    if (!IsEnabled())
        ShowDisabled();
}

bool CGuiVideo::HasChannel() const
{
    return static_cast<bool>(channel_);
}

void CGuiVideo::DropChannel()
{
    if (channel_)
        channel_->Stop();
    channel_ = {};
}

bool CGuiVideo::DoUpdate(float dt)
{
    if (!sprite_)
        return false;
    // A fade that ended lets its channel go.
    for (auto it = fading_.begin(); it != fading_.end();) {
        if ((*it)->IsSliding() && (*it)->IsActive()) {
            ++it;
            continue;
        }
        (*it)->Stop();
        it = fading_.erase(it);
    }
    float step = dt;
    AAnimation<CSprite>* animation = Animation();
    if (animation != nullptr && animation->IsPlaying() && !animation->IsPaused() && animation->GetFrame() == 0 &&
        !channel_ && !audio_.empty() && engine_media.is_available()) {
        channel_ = engine_media->PlaySound(audio_, -200, false, -201, -202.0f, nullptr, false);
        last_audio_position_ = 0.0f;
        step = 0.0f;
    }
    if (channel_) {
        // A paused track holds its place: the picture waits with it.
        if (channel_->IsActive()) {
            const float position = channel_->GetPosition();
            step = position - last_audio_position_;
            last_audio_position_ = position;
        } else {
            channel_ = {};
            step = dt;
        }
    }
    sprite_->Update(step);
    return true;
}

void CGuiVideo::Play()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Play();
        DropChannel();
    });
}

void CGuiVideo::Break()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Break();
        DropChannel();
    });
}

void CGuiVideo::Rewind()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Rewind();
        DropChannel();
    });
}

void CGuiVideo::Stop()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Freeze();
        if (!channel_)
            return;
        // The track fades to silence; it is kept until the fade has run.
        channel_->Slide(0, -101, stop_fade, -1.0f);
        fading_.push_back(channel_);
        channel_ = {};
    });
}

void CGuiVideo::Finish()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.RequestBreak();
    });
}

void CGuiVideo::Pause()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(true);
        if (channel_)
            channel_->Pause();
    });
}

void CGuiVideo::Resume()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(false);
        if (channel_)
            channel_->Resume();
    });
}

// ---------------------------------------------------------------------------
// CGuiEmitter

CGuiEmitter::CGuiEmitter(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES)
{
    Load(node);
}

CGuiEmitter::~CGuiEmitter() = default;

void CGuiEmitter::Load(const CXmlNode& node)
{
    const std::string name = node.GetString("emitter", "");
    if (engine_particles.is_available())
        emitter_ = engine_particles->CreateEmitter(name, GetLeft(), GetTop(), true);
    if (!emitter_)
        return;
    const bool loop = node.GetBool("loop", false);
    if (emitter_->GetType() == AEmitter::type_magic)
        emitter_->Loop(loop);
    else if (loop && kernel_log.is_available())
        kernel_log->Error(__LINE__, __FILE__, "emitter \"%s\". loops skipped. you can loop only MP emitter. ",
                          name.c_str());
}

bool CGuiEmitter::IsAlive()
{
    return emitter_ && emitter_->IsAlive();
}

void CGuiEmitter::Play(bool restart)
{
    if (emitter_)
        emitter_->Play(restart);
}

void CGuiEmitter::Stop()
{
    if (emitter_)
        emitter_->Stop();
}

core::rect2f CGuiEmitter::GetRect() const
{
    return {GetLeft(), GetTop(), GetLeft() + 20.0f, GetTop() + 20.0f};
}

bool CGuiEmitter::DoMove(float& x, float& y)
{
    if (emitter_)
        emitter_->Offset(x, y);
    return true;
}

bool CGuiEmitter::DoUpdate(float dt)
{
    if (emitter_)
        emitter_->Update(dt);
    return true;
}

void CGuiEmitter::DoRender()
{
    if (emitter_)
        emitter_->Render();
}

} // namespace velmo
