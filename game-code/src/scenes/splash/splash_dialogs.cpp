/*
 * The splash scene's two dialogs over a shared fading base. CFadingDialog owns a fader child
 * widget and a sound channel: FadeIn and SwellSound run when a dialog opens, DoClose fades it to
 * black and lets the sound die away, and FollowFader, polled each frame, ends the opening or
 * closing once the fader rests. CSplashDialog reads its pages from a script; ShowPage loads one
 * page's timings, picture or video and sound, opens, and the update closes the dialog once the
 * page's duration has passed. CInitDialog builds its controls on opening and, once faded in, runs
 * one initialisation stage per frame, closing after the last.
 */
#include "scenes/splash/splash_dialogs.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "game_init.h"
#include "gui/gui_image.h"
#include "gui/gui_progress_bar.h"
#include "gui/gui_video.h"
#include "kernel/file_system.h"
#include "objects/sprite_animation.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "systems/media.h"

namespace {

constexpr int fader_order = 100;
constexpr int full_volume = 100;
// How long a sound swells or dies away when its dialog does not fade.
constexpr float quick_slide = 0.1f;
constexpr int keep_pan = -101;
constexpr float keep_pitch = -1.0f;

// An empty name or a missing file system counts as no file, so a page without an Image or Video
// element simply shows nothing of that kind.
bool file_exists(const std::string& file)
{
    return !file.empty() && velmo::kernel_file_system.is_available() &&
           velmo::kernel_file_system->IsFileExist(file.c_str());
}

} // namespace

CFadingDialog::CFadingDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver, float fade_time,
                             bool build_controls)
    : CGuiDialog(node, receiver, CLOSED, build_controls), fade_time_(fade_time),
      fader_(std::make_shared<CScreenFader>(fader_order, 255, 0))
{
    AddWidget(fader_);
}

CFadingDialog::~CFadingDialog() = default;

void CFadingDialog::FadeIn()
{
    // Speed is alpha per second: a fade time of 0.5 gives 510, taking the fader from 255 to 0 in
    // half a second; a zero fade time or an immediate open clears at once, so there is never a
    // division by zero.
    if (GetOpenState() == OPENING && fade_time_ != 0.0f) {
        fader_->SetSpeed(255.0f / fade_time_);
        fader_->FadeIn(255, 0);
    } else {
        fader_->SetAlpha(0);
    }
}

void CFadingDialog::SwellSound()
{
    // Only an animated opening swells; with no fade time the sound reaches full volume within
    // quick_slide.
    if (GetOpenState() == OPENING && sound_channel_)
        sound_channel_->Slide(full_volume, keep_pan, fade_time_ != 0.0f ? fade_time_ : quick_slide, keep_pitch);
}

// An animated close fades to black and lets the sound die away over the fade
// time; a close at once, or one without a fade time, silences it quickly.
void CFadingDialog::DoClose()
{
    const bool fades = GetOpenState() == CLOSING && fade_time_ != 0.0f;
    if (fades) {
        fader_->SetSpeed(255.0f / fade_time_);
        fader_->FadeOut(0, 255);
    }
    if (sound_channel_)
        sound_channel_->Slide(0, keep_pan, fades ? fade_time_ : quick_slide, keep_pitch);
}

bool CFadingDialog::FollowFader()
{
    // Outside a transition the caller's own update runs: the splash page's timer or the loading
    // stages.
    if (GetOpenState() != OPENING && GetOpenState() != CLOSING)
        return false;
    // This still returns true on the frame the transition finishes, so the caller's work begins on
    // the next frame.
    if (!fader_->IsFading()) {
        if (GetOpenState() == CLOSING)
            FinishClosing();
        else
            FinishOpening();
    }
    return true;
}

CSplashDialog::CSplashDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CFadingDialog(node, receiver, 1.0f, true), default_duration_(node.GetFloat("duration", 1.0f)),
      default_fade_time_(node.GetFloat("fade_time", 1.0f)),
      default_skip_time_(node.GetFloat("skippable_after_time", 0.0f))
{
    const std::string script = node.GetString("script", "");
    // Without a script pages_ stays empty and GetPageCount reports 0.
    if (!script.empty()) {
        const velmo::CXmlFile file(script, false);
        pages_ = file.SelectNode("Splashes").SelectNodes("Splash");
    }
}

CSplashDialog::~CSplashDialog() = default;

unsigned CSplashDialog::GetPageCount() const
{
    return pages_ && pages_->IsValid() ? pages_->GetCount() : 0;
}

void CSplashDialog::ShowPage(unsigned index)
{
    // The previous page goes first, so its sound is silenced even when the new index is out of
    // range and the dialog stays closed.
    CloseImmediately();
    if (index >= GetPageCount())
        return;
    const velmo::CXmlNode page = pages_->GetNode(index);
    duration_ = page.GetFloat("duration", default_duration_);
    fade_time_ = page.GetFloat("fade_time", default_fade_time_);
    skip_time_ = page.GetFloat("skippable_after_time", default_skip_time_);
    sound_file_ = page.SelectNode("Sound").GetString("file", "");
    // The old sound is released here; DoOpen loads this page's own sound.
    sound_.reset(nullptr);
    sound_channel_.reset(nullptr);

    // Both are tried, so a page may show a picture and a video together; one of them is enough to
    // open.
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
    // Hidden first, so a page without a picture shows none from the page before.
    image->CloseImmediately();
    const std::string file = page.SelectNode("Image").GetString("file", "");
    if (!file_exists(file) || !velmo::rm_texture_cache.is_available())
        return false;
    // Through the cache: the title page and the loading dialog's background
    // are one picture, decoded once.
    const auto texture = velmo::rm_texture_cache->GetTexture(file.c_str(), 0);
    if (!texture)
        return false;
    image->SetTexture(texture, velmo::core::rect2f(0.0f, 0.0f, static_cast<float>(texture->GetImgWidth()),
                                                   static_cast<float>(texture->GetImgHeight())));
    // The page before lets its picture go.
    velmo::PurgeUnusedPictures();
    image->OpenImmediately();
    return true;
}

bool CSplashDialog::ShowVideo(const velmo::CXmlNode& page)
{
    auto video = std::dynamic_pointer_cast<velmo::CGuiVideo>(FindWidget("ID_VIDEO"));
    if (!video)
        return false;
    // Hidden first for the same reason as the picture.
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
    FadeIn();
    // Duration and skip time count from this opening.
    elapsed_ = 0.0f;
    if (sound_file_.empty() || !velmo::kernel_audio.is_available())
        return;
    sound_ = velmo::kernel_audio->LoadSound(sound_file_.c_str());
    // A sound without channels cannot play; it is dropped and the page opens silent.
    if (!sound_ || sound_->GetMaxChannels() == 0) {
        sound_.reset(nullptr);
        sound_channel_.reset(nullptr);
        return;
    }
    sound_channel_ = sound_->PlayEx(sound_->GetDefaultVolume(), false, sound_->GetDefaultPan(), true,
                                    sound_->GetDefaultPitch());
    // Starting silent only for an animated opening lets SwellSound raise it; an immediate opening
    // plays at the default volume.
    if (GetOpenState() == OPENING && sound_channel_)
        sound_channel_->SetVolume(0);
    SwellSound();
}

bool CSplashDialog::DoUpdateAfterWidgets(float dt)
{
    // Time counts only while fully open: duration 3 with fade 0.5 keeps the page about 4 seconds
    // in all.
    if (FollowFader())
        return true;
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        Close();
        return false;
    }
    return true;
}

void CSplashDialog::OnControlClick(velmo::CGuiControl*)
{
    // Strictly greater: with skip time 0 a click skips as soon as any time has passed.
    if (elapsed_ > skip_time_)
        Close();
}

CInitDialog::CInitDialog(const velmo::CXmlNode& node, IGameInit* init, velmo::IGuiEventReceiver* receiver)
    : CFadingDialog(node, receiver, node.GetFloat("fade_time", 0.1f), false),
      sound_alias_(node.GetString("sound", "")), init_(init)
{
}

CInitDialog::~CInitDialog() = default;

void CInitDialog::DoOpen()
{
    if (LoadControls()) {
        progress_ = std::dynamic_pointer_cast<velmo::CGuiProgressBar>(FindWidget("ID_PROGRESS"));
        if (progress_ && init_ != nullptr) {
            // Stages are numbered from 0, so five stages give a range of 0 to 4 and the last stage
            // fills the bar.
            progress_->SetRange(0.0f, static_cast<float>(init_->GetStagesCount() - 1));
            progress_->SetValue(0.0f, true);
        }
    }
    FadeIn();
    if (!sound_alias_.empty() && velmo::engine_media.is_available()) {
        sound_channel_ = velmo::engine_media->PlaySound(sound_alias_, 0, true, velmo::audio::default_pan,
                                                        velmo::audio::default_pitch, nullptr, true);
        // Swells from silence only while opening, like the splash sound.
        SwellSound();
    }
    // At -1 the first frame after the fade runs stage 0.
    stage_ = -1;
}

bool CInitDialog::DoUpdateAfterWidgets(float)
{
    if (FollowFader())
        return true;
    ++stage_;
    // Without an init object the count is 0 and the dialog closes on its first frame after fading
    // in.
    const int count = init_ != nullptr ? init_->GetStagesCount() : 0;
    if (static_cast<std::uint64_t>(stage_) < static_cast<std::uint64_t>(count)) {
        init_->InitStage(static_cast<int>(stage_));
        if (progress_)
            progress_->SetValue(static_cast<float>(stage_), true);
    } else {
        // Reached the frame after the last stage ran, when stage_ equals the count.
        Close();
    }
    return true;
}
