/*
 * Implements the sample, music and channel handles by forwarding each call to the shared mixer
 * under the handle the object was built with. Percents become float fractions for volume and pan,
 * and a pitch factor becomes an absolute frequency based on the rate the mixer or the sample
 * reports. The constructors drop the mixer whenever the handle is 0, and every method checks the
 * handle first, so a non-zero handle always comes with a live mixer. PlayEx on a sound or a music
 * wraps whatever handle the play returned in a new channel object.
 */
#include "kernel/audio/impl/audio_objects.h"

#include <algorithm>
#include <cmath>

namespace velmo::kernel_impl {

using audio::Attribute;
using audio::ChannelState;

namespace {

// Percent back from an attribute, truncated toward zero; the small bias keeps
// a value that was set from a whole percent on that percent despite float
// rounding (0.29f * 100 is 28.999998).
int ToPercent(float value)
{
    // The bias makes 0.29f give 29 rather than 28 (28.999998 + 0.001 truncates to 29), and -0.29f
    // gives -29.
    const float scaled = value * 100.0f;
    return int(scaled + (scaled >= 0.0f ? 1e-3f : -1e-3f));
}

// Inverse of ToPercent: 50 becomes 0.5f, and a pan of -100 becomes -1.0f.
float FromPercent(int percent) { return float(percent) / 100.0f; }

} // namespace

// ---- CSdlChannel ---------------------------------------------------------

CSdlChannel::CSdlChannel(std::shared_ptr<audio::CMixer> mixer, unsigned handle)
    : mixer_(handle != 0 ? std::move(mixer) : nullptr), handle_(mixer_ ? handle : 0)
{
    // The constructor leaves handle_ at 0 when either the handle or the mixer is missing, so this
    // test also guards against a null mixer_.
    if (handle_ != 0)
        mixer_->HoldChannel(handle_);
}

CSdlChannel::~CSdlChannel()
{
    if (handle_ != 0)
        mixer_->ReleaseChannel(handle_);
}

void CSdlChannel::SetVolume(int percent)
{
    if (handle_ != 0)
        mixer_->SetAttribute(handle_, Attribute::volume, FromPercent(percent));
}

void CSdlChannel::SetPan(int pan)
{
    if (handle_ != 0)
        mixer_->SetAttribute(handle_, Attribute::pan, FromPercent(pan));
}

void CSdlChannel::SetPitch(float factor)
{
    if (handle_ != 0)
        mixer_->SetAttribute(handle_, Attribute::frequency, mixer_->GetDefaultRate(handle_) * factor);
}

int CSdlChannel::GetVolume()
{
    float value = 0.0f;
    return handle_ != 0 && mixer_->GetAttribute(handle_, Attribute::volume, &value) ? ToPercent(value) : 0;
}

int CSdlChannel::GetPan()
{
    float value = 0.0f;
    return handle_ != 0 && mixer_->GetAttribute(handle_, Attribute::pan, &value) ? ToPercent(value) : 0;
}

float CSdlChannel::GetPitch()
{
    if (handle_ == 0)
        return 1.0f;
    const float rate = mixer_->GetDefaultRate(handle_);
    float frequency = 0.0f;
    // A non-positive default rate or a failed read answers 1, so there is never a division by
    // zero.
    if (rate <= 0.0f || !mixer_->GetAttribute(handle_, Attribute::frequency, &frequency))
        return 1.0f;
    return frequency / rate;
}

float CSdlChannel::GetPosition()
{
    // A negative position from the mixer is reported as 0.
    return handle_ != 0 ? float(std::max(0.0, mixer_->GetPosition(handle_))) : 0.0f;
}

void CSdlChannel::SetPosition(float seconds)
{
    if (handle_ != 0)
        mixer_->SetPosition(handle_, seconds);
}

void CSdlChannel::Pause()
{
    if (handle_ != 0)
        mixer_->Pause(handle_);
}

void CSdlChannel::Resume()
{
    // Play without restart, so the channel goes on from where it was paused.
    if (handle_ != 0)
        mixer_->Play(handle_, false);
}

void CSdlChannel::Stop()
{
    if (handle_ != 0)
        mixer_->Stop(handle_);
}

bool CSdlChannel::IsActive()
{
    return handle_ != 0 && mixer_->GetState(handle_) != ChannelState::stopped;
}

bool CSdlChannel::IsPlaying()
{
    return handle_ != 0 && mixer_->GetState(handle_) == ChannelState::playing;
}

void CSdlChannel::Slide(int volume, int pan, float seconds, float pitch)
{
    if (handle_ == 0)
        return;
    // Converts seconds to milliseconds, capped so the cast stays within int: 1.5 s gives 1500.
    // Zero, negative and NaN durations all give 0.
    const int milliseconds = seconds > 0.0f ? int(std::min(seconds * 1000.0f, 2.0e9f)) : 0;
    // Out-of-range values leave that attribute alone. Volume -100 is the one exception and slides
    // to -1.0f.
    if (volume >= 0 && volume <= 100)
        mixer_->SlideAttribute(handle_, Attribute::volume, FromPercent(volume), milliseconds);
    else if (volume == -100)
        mixer_->SlideAttribute(handle_, Attribute::volume, -1.0f, milliseconds);
    if (pitch > 0.0f)
        mixer_->SlideAttribute(handle_, Attribute::frequency, std::floor(mixer_->GetDefaultRate(handle_) * pitch), milliseconds);
    if (pan >= -100 && pan <= 100)
        mixer_->SlideAttribute(handle_, Attribute::pan, FromPercent(pan), milliseconds);
}

bool CSdlChannel::IsSliding()
{
    // True while any one of the three attributes is still sliding.
    return handle_ != 0 && (mixer_->IsSliding(handle_, Attribute::frequency) || mixer_->IsSliding(handle_, Attribute::volume) ||
                            mixer_->IsSliding(handle_, Attribute::pan));
}

// ---- CSdlSound -----------------------------------------------------------

CSdlSound::CSdlSound(std::shared_ptr<audio::CMixer> mixer, unsigned sample, int rate)
    : mixer_(sample != 0 ? std::move(mixer) : nullptr), sample_(mixer_ ? sample : 0), rate_(rate)
{
}

CSdlSound::~CSdlSound()
{
    if (sample_ != 0)
        mixer_->RemoveSample(sample_);
}

void CSdlSound::SetMaxChannels(int n)
{
    if (sample_ != 0)
        mixer_->SetSampleMaxChannels(sample_, n);
}

int CSdlSound::GetMaxChannels()
{
    return sample_ != 0 ? mixer_->GetSampleMaxChannels(sample_) : 0;
}

void CSdlSound::SetDefaults(int volume, int pan, float pitch)
{
    // Each sentinel picks the neutral value. Volume is only kept non-negative and has no upper
    // bound, pan is clamped to -100..100, and a pitch below 0.01 or NaN becomes 0.01.
    default_volume_ = volume == velmo::audio::default_volume ? 100 : std::max(0, volume);
    default_pan_ = pan == velmo::audio::default_pan ? 0 : std::clamp(pan, -100, 100);
    default_pitch_ = pitch == velmo::audio::default_pitch ? 1.0f : (pitch < 0.01f || std::isnan(pitch) ? 0.01f : pitch);
}

unsigned CSdlSound::PlayChannel(int volume, bool loop, int pan, bool override, float pitch)
{
    if (sample_ == 0)
        return 0;
    // Sentinel arguments take the stored defaults: with a default pitch of 1.5 and rate_ 22050,
    // the frequency is 33075.
    if (volume == velmo::audio::default_volume)
        volume = default_volume_;
    if (pan == velmo::audio::default_pan)
        pan = default_pan_;
    if (pitch == velmo::audio::default_pitch)
        pitch = default_pitch_;
    audio::SamplePlay play;
    play.volume = FromPercent(volume);
    play.pan = FromPercent(pan);
    play.frequency = float(rate_) * pitch;
    play.loop = loop;
    play.override = override;
    return mixer_->PlaySample(sample_, play);
}

unsigned CSdlSound::Play(int volume, int pan, bool override, float pitch)
{
    return PlayChannel(volume, false, pan, override, pitch);
}

core::dynamic_interface<IChannel> CSdlSound::PlayEx(int volume, bool loop, int pan, bool override, float pitch)
{
    // Even a failed play, with handle 0, is wrapped, which yields an empty channel.
    return new CSdlChannel(mixer_, PlayChannel(volume, loop, pan, override, pitch));
}

// ---- CSdlStream ----------------------------------------------------------

CSdlStream::CSdlStream(std::shared_ptr<audio::CMixer> mixer, unsigned handle)
    : mixer_(handle != 0 ? std::move(mixer) : nullptr), handle_(mixer_ ? handle : 0)
{
}

CSdlStream::~CSdlStream()
{
    // The decoder (and the file data it reads) is destroyed here, on the
    // caller's thread, after the mixer has let go of it.
    if (handle_ != 0)
        mixer_->RemoveStream(handle_);
}

void CSdlStream::SetDefaultVolume(int percent)
{
    // An empty music keeps no default, and GetDefaultVolume answers 100 for it.
    if (handle_ != 0)
        default_volume_ = percent == velmo::audio::default_volume ? 100 : std::max(0, percent);
}

int CSdlStream::GetDefaultVolume()
{
    return handle_ != 0 ? default_volume_ : 100;
}

unsigned CSdlStream::PlayChannel(int volume, bool loop, bool restart)
{
    if (handle_ == 0)
        return 0;
    // Setting the volume ends any slide on it, a fade-out towards a stop
    // included, so a music played again without restart goes on at the
    // volume asked for.
    mixer_->SetAttribute(handle_, Attribute::frequency, 0.0f);
    mixer_->SetAttribute(handle_, Attribute::volume, FromPercent(volume));
    mixer_->SetAttribute(handle_, Attribute::pan, 0.0f);
    // Looping is set on every play, so a music looped through PlayEx stops looping when Play is
    // called next.
    mixer_->SetLoop(handle_, loop);
    mixer_->Play(handle_, restart);
    return handle_;
}

void CSdlStream::Play(int volume, bool restart)
{
    // A music has one channel, its own handle, so playing it again replays that same channel
    // instead of adding another.
    PlayChannel(volume == velmo::audio::default_volume ? GetDefaultVolume() : volume, false, restart);
}

core::dynamic_interface<IChannel> CSdlStream::PlayEx(int volume, bool loop, bool restart)
{
    const unsigned handle = PlayChannel(volume == velmo::audio::default_volume ? GetDefaultVolume() : volume, loop, restart);
    // The returned channel wraps the stream's own handle, so its Pause, Stop and Slide act on the
    // music itself.
    return new CSdlChannel(mixer_, handle);
}

} // namespace velmo::kernel_impl
