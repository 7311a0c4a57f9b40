#include "scenes/splash/splash_dialogs.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "game_init.h"
#include "gui/gui_image.h"
#include "gui/gui_progress_bar.h"
#include "kernel/file_system.h"
#include "kernel/graphics.h"
#include "objects/animation.h"
#include "systems/media.h"

namespace {

constexpr int fader_order = 100;
constexpr int full_volume = 100;
// How long a sound swells or dies away when its dialog does not fade.
constexpr float quick_slide = 0.1f;
constexpr int keep_pan = -101;
constexpr float keep_pitch = -1.0f;

std::shared_ptr<CScreenFader> attach_fader(velmo::AWidgetContainer& dialog)
{
    auto fader = std::make_shared<CScreenFader>(fader_order, 255, 0);
    dialog.AddWidget(fader);
    return fader;
}

// A dialog that opens animated fades in from black over `fade_time`; one
// opened at once (or without a fade time) shows at once.
void fade_in(CScreenFader& fader, bool opening, float fade_time)
{
    if (opening && fade_time != 0.0f) {
        fader.SetSpeed(255.0f / fade_time);
        fader.FadeIn(255, 0);
    } else {
        fader.SetAlpha(0);
    }
}

// The closing half of both dialogs: an animated close fades to black and
// lets the sound die away over the fade time; a close at once, or one
// without a fade time, silences the sound quickly.
void fade_out(CScreenFader& fader, bool closing, float fade_time,
              velmo::core::dynamic_interface<velmo::IChannel>& channel)
{
    const bool fades = closing && fade_time != 0.0f;
    if (fades) {
        fader.SetSpeed(255.0f / fade_time);
        fader.FadeOut(0, 255);
    }
    if (channel)
        channel->Slide(0, keep_pan, fades ? fade_time : quick_slide, keep_pitch);
}

// Opening and closing end when the fader is idle.
void follow_fader(velmo::AWidget& dialog, const CScreenFader& fader)
{
    if (fader.IsFading())
        return;
    if (dialog.GetOpenState() == velmo::AWidget::CLOSING)
        dialog.FinishClosing();
    else
        dialog.FinishOpening();
}

bool file_exists(const std::string& file)
{
    return !file.empty() && velmo::kernel_file_system.is_available() &&
           velmo::kernel_file_system->IsFileExist(file.c_str());
}

} // namespace

CSplashDialog::CSplashDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialog(node, receiver, CLOSED), default_duration_(node.GetFloat("duration", 1.0f)),
      default_fade_time_(node.GetFloat("fade_time", 1.0f)),
      default_skip_time_(node.GetFloat("skippable_after_time", 0.0f))
{
    const std::string script = node.GetString("script", "");
    if (!script.empty()) {
        const velmo::CXmlFile file(script, false);
        pages_ = file.SelectNode("Splashes").SelectNodes("Splash");
    }
    fader_ = attach_fader(*this);
}

CSplashDialog::~CSplashDialog() = default;

unsigned CSplashDialog::GetPageCount() const
{
    return pages_ && pages_->IsValid() ? pages_->GetCount() : 0;
}

void CSplashDialog::ShowPage(unsigned index)
{
    CloseImmediately();
    if (index >= GetPageCount())
        return;
    const velmo::CXmlNode page = pages_->GetNode(index);
    duration_ = page.GetFloat("duration", default_duration_);
    fade_time_ = page.GetFloat("fade_time", default_fade_time_);
    skip_time_ = page.GetFloat("skippable_after_time", default_skip_time_);
    sound_file_ = page.SelectNode("Sound").GetString("file", "");
    sound_.reset(nullptr);
    sound_channel_.reset(nullptr);

    const bool picture = ShowPicture(page);
    const bool video = ShowVideo(page);
    if (picture || video)
        Open();
}

bool CSplashDialog::ShowPicture(const velmo::CXmlNode& page)
{
    auto image = std::dynamic_pointer_cast<velmo::CGuiImage>(FindWidget("ID_IMAGE"));
    if (!image)
        return false;
    image->CloseImmediately();
    const std::string file = page.SelectNode("Image").GetString("file", "");
    if (!file_exists(file) || !velmo::kernel_graphics.is_available())
        return false;
    const auto texture = velmo::kernel_graphics->LoadTexture(file.c_str(), 0, 0, file.c_str());
    if (!texture)
        return false;
    image->SetTexture(texture, velmo::core::rect2f(0.0f, 0.0f, static_cast<float>(texture->GetImgWidth()),
                                                   static_cast<float>(texture->GetImgHeight())));
    image->OpenImmediately();
    return true;
}

bool CSplashDialog::ShowVideo(const velmo::CXmlNode& page)
{
    auto video = std::dynamic_pointer_cast<velmo::CGuiVideo>(FindWidget("ID_VIDEO"));
    if (!video)
        return false;
    video->CloseImmediately();
    const std::string file = page.SelectNode("Video").GetString("file", "");
    if (!file_exists(file))
        return false;
    video->SetAnimation(new velmo::CSpriteVideoAnimation(file, 0));
    video->Play();
    video->OpenImmediately();
    return true;
}

void CSplashDialog::DoOpen()
{
    const bool opening = GetOpenState() == OPENING;
    fade_in(*fader_, opening, fade_time_);
    elapsed_ = 0.0f;
    if (sound_file_.empty() || !velmo::kernel_audio.is_available())
        return;
    sound_ = velmo::kernel_audio->LoadSound(sound_file_.c_str());
    if (!sound_ || sound_->GetMaxChannels() == 0) {
        sound_.reset(nullptr);
        sound_channel_.reset(nullptr);
        return;
    }
    sound_channel_ = sound_->PlayEx(sound_->GetDefaultVolume(), false, sound_->GetDefaultPan(), true,
                                    sound_->GetDefaultPitch());
    if (opening && sound_channel_) {
        sound_channel_->SetVolume(0);
        sound_channel_->Slide(full_volume, keep_pan, fade_time_ != 0.0f ? fade_time_ : quick_slide, keep_pitch);
    }
}

void CSplashDialog::DoClose()
{
    fade_out(*fader_, GetOpenState() == CLOSING, fade_time_, sound_channel_);
}

bool CSplashDialog::DoUpdateAfterWidgets(float dt)
{
    if (GetOpenState() == CLOSING || GetOpenState() == OPENING) {
        follow_fader(*this, *fader_);
        return true;
    }
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        Close();
        return false;
    }
    return true;
}

void CSplashDialog::OnControlClick(velmo::CGuiControl*)
{
    if (elapsed_ > skip_time_)
        Close();
}

CInitDialog::CInitDialog(const velmo::CXmlNode& node, IGameInit* init, velmo::IGuiEventReceiver* receiver)
    : CGuiDialog(node, receiver, CLOSED), sound_alias_(node.GetString("sound", "")),
      fade_time_(node.GetFloat("fade_time", 0.1f)), init_(init)
{
    fader_ = attach_fader(*this);
    progress_ = std::dynamic_pointer_cast<velmo::CGuiProgressBar>(FindWidget("ID_PROGRESS"));
    if (progress_ && init_ != nullptr) {
        progress_->SetRange(0.0f, static_cast<float>(init_->GetStagesCount() - 1));
        progress_->SetValue(0.0f, true);
    }
}

CInitDialog::~CInitDialog() = default;

void CInitDialog::DoOpen()
{
    const bool opening = GetOpenState() == OPENING;
    fade_in(*fader_, opening, fade_time_);
    if (!sound_alias_.empty() && velmo::engine_media.is_available()) {
        sound_channel_ = velmo::engine_media->PlaySound(sound_alias_, 0, true, velmo::audio::default_pan,
                                                        velmo::audio::default_pitch, nullptr, true);
        if (opening && sound_channel_)
            sound_channel_->Slide(full_volume, keep_pan, fade_time_ != 0.0f ? fade_time_ : quick_slide,
                                  keep_pitch);
    }
    stage_ = -1;
}

void CInitDialog::DoClose()
{
    fade_out(*fader_, GetOpenState() == CLOSING, fade_time_, sound_channel_);
}

bool CInitDialog::DoUpdateAfterWidgets(float)
{
    if (GetOpenState() == CLOSING || GetOpenState() == OPENING) {
        follow_fader(*this, *fader_);
        return true;
    }
    ++stage_;
    const int count = init_ != nullptr ? init_->GetStagesCount() : 0;
    if (static_cast<std::uint64_t>(stage_) < static_cast<std::uint64_t>(count)) {
        init_->InitStage(static_cast<int>(stage_));
        if (progress_)
            progress_->SetValue(static_cast<float>(stage_), true);
    } else {
        Close();
    }
    return true;
}
